// A server session reading a script of client connections and their packets.

#include "SessionFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScriptedPeer server(true);
    server.run({data, size});
    return 0;
}
