// Records the seed scripts of the session fuzz targets from real sessions over the loopback
// transport: what a server and a client receive while two clients join, play and leave.
// Usage: fuzz_session_seeds <corpus dir>  (writes <dir>/session_server and <dir>/session_client)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "SessionFixture.h"
#include "net/LoopbackTransport.h"

namespace {

using namespace fuzz;

// Passes everything to the loopback transport and writes each received event as a script record.
class Recorder : public Transport {
public:
    Recorder(std::unique_ptr<Transport> inner, bool server) : inner_(std::move(inner)), server_(server) {}

    Bytes script;
    // Called by the scenario at each frame end: the last record runs the frame.
    void endFrame() {
        // Records are written with a frame count of 0, and only the last one of a frame is changed
        // to 1, keeping its connection and event bits. Two data records from connection index 0
        // end up with heads 0x00 and 0x10, so replay delivers both in one frame. A frame without
        // records adds nothing to the script.
        if (last_ != SIZE_MAX) script[last_] = static_cast<std::uint8_t>((script[last_] & 0x0F) | 0x10);
        last_ = SIZE_MAX;
    }

    bool listen(const Endpoint& at, std::string& e) override { return inner_->listen(at, e); }
    bool connect(const Endpoint& to, std::string& e) override { return inner_->connect(to, e); }
    bool send(ConnectionId to, std::uint8_t ch, std::span<const std::uint8_t> d, Delivery del) override {
        return inner_->send(to, ch, d, del);
    }
    bool poll(TransportEvent& out) override {
        if (!inner_->poll(out)) return false;
        const Event kind = out.type == TransportEventType::Data      ? Event::Data
                           : out.type == TransportEventType::Connect ? Event::Connect
                                                                     : Event::Disconnect;
        // A client's own connect is left out because ScriptTransport::connect() queues that event
        // itself when the replayed client starts.
        if (server_ || kind != Event::Connect) {
            std::uint32_t index = 0;
            // A new connection takes the next free index; for a known one emplace changes nothing
            // and returns the old index. Replay adds 1, so the first two connections become 1 and
            // 2 whatever ids the loopback gave them. The head has two bits for this, enough for
            // four connections per script.
            if (server_) index = slots_.emplace(out.connection, slots_.size()).first->second;
            last_ = script.size();
            appendRecord(script, head(index, kind, 0), out.data);
        }
        return true;
    }
    void disconnect(ConnectionId which) override { inner_->disconnect(which); }
    void flush() override { inner_->flush(); }
    void shutdown() override { inner_->shutdown(); }
    std::size_t channelCount() const override { return inner_->channelCount(); }

private:
    std::unique_ptr<Transport> inner_;
    bool server_;
    std::map<ConnectionId, std::uint32_t> slots_;
    // An offset rather than a pointer, since script may reallocate as it grows. SIZE_MAX means
    // nothing was recorded in this frame.
    std::size_t last_ = SIZE_MAX;
};

struct Match {
    // The latency is longer than one frame (0.02 s against about 0.0167 s), so scenarios must step
    // several frames for each exchange.
    LoopbackNetwork network{LoopbackDesc{.link = {.latency = 0.02}}};
    std::vector<std::unique_ptr<ScriptedPeer>> peers;  // [0] the server
    std::vector<Recorder*> recorders;

    // The server must be added first: main() names the output by index and takes recorder 0 for
    // the server. The raw pointer is taken before the recorder moves into the peer's session, so
    // it is valid only while that peer lives.
    ScriptedPeer& add(bool server) {
        auto r = std::make_unique<Recorder>(network.createTransport(), server);
        recorders.push_back(r.get());
        peers.push_back(std::make_unique<ScriptedPeer>(server, std::move(r)));
        return *peers.back();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (auto& p : peers) p->frame();
            // Must follow the peers' frames, whose receive() polls the events being marked.
            for (auto* r : recorders) r->endFrame();
            network.advance(kFrame);
        }
    }
    Thing* own(ScriptedPeer& p) {
        // Null until the player object has arrived. The cast holds because every object a
        // ScriptedPeer creates is a Thing.
        return static_cast<Thing*>(p.session->localPlayerObject());
    }
};

// One scenario per seed; each writes what it wants and leaves.
const std::vector<std::pair<const char*, std::function<void(Match&)>>> kScenarios = {
    {"join", [](Match& m) {
         m.add(true);
         m.add(false);
         m.step(15);
     }},
    {"play", [](Match& m) {
         ScriptedPeer& server = m.add(true);
         ScriptedPeer& a = m.add(false);
         m.step(15);
         Thing* mine = m.own(a);
         if (!mine) return;
         // lean and steer are writable by the owner, so the client sets them on its own player.
         // The hit call then takes 3 from that player's health on the server, 100 to 97.
         mine->rider.lean = 12.5f;
         mine->rider.steer = -0.5f;
         mine->rider.hitServerRpc(3);
         mine->rider.hornServerRpc();
         m.step(8);
         // The server-owned object spawned at start, ahead of any player object.
         Thing& first = *server.things.front();
         first.rider.health = 42;
         first.rider.name = "Ana";
         first.rider.items.add(7);
         first.second.items.add(9);
         first.rider.sayClientRpc("bom dia");
         m.step(8);
         server.session->changeOwnership(first, 1);
         m.step(8);
         // The destroy hook erases the Thing from things, after which first dangles, so this is
         // its last use.
         server.session->despawn(first);
         m.step(8);
     }},
    {"two_clients", [](Match& m) {
         m.add(true);
         ScriptedPeer& a = m.add(false);
         ScriptedPeer& b = m.add(false);
         m.step(15);
         if (Thing* t = m.own(a)) t->rider.steer = 1.0f;
         if (Thing* t = m.own(b)) t->rider.lean = 2.0f;
         m.step(10);
         // Only this client leaves; the server and the other client keep running and record what
         // follows.
         a.session->shutdown();
         m.step(10);
     }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const auto& [name, scenario] : kScenarios) {
        // A fresh match for each scenario, so connection indexes and clocks start over and no seed
        // depends on another.
        Match m;
        scenario(m);
        for (std::size_t i = 0; i < m.recorders.size(); ++i) {
            const bool server = i == 0;
            const auto dir = root / (server ? "session_server" : "session_client");
            std::filesystem::create_directories(dir);
            // The two_clients scenario writes session_server/two_clients,
            // session_client/two_clients_1 and session_client/two_clients_2.
            const auto file = dir / (std::string(name) + (server ? "" : "_" + std::to_string(i)));
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(m.recorders[i]->script.data()),
                       static_cast<std::streamsize>(m.recorders[i]->script.size()));
        }
    }
    return 0;
}
