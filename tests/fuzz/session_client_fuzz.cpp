// A client session reading a script of the server's packets.

#include "SessionFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScriptedPeer client(false);
    client.run({data, size});
    return 0;
}
