#pragma once

// A network session driven by a script of transport events instead of a link, for the session
// fuzz targets and the tool that records their seeds.
//
// Script: records of [head u8][length u16 LE][data]. head bits 0-1 pick the connection
// (server: connection 1 + bits; a client has only the server's, 0), bits 2-3 the event (0, 1:
// data; 2: connect; 3: disconnect), bits 4-7 the frames to run after it (0: the next record
// arrives in the same frame). A frame is receive(), flush(), then the clock moves on one frame.

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "net/NetworkSession.h"
#include "net/Replicated.h"

namespace fuzz {

using namespace net;

inline constexpr TemplateId kTemplate = 7;
inline constexpr double kFrame = 1.0 / 60.0;

enum class Event : std::uint8_t { Data = 0, Connect = 2, Disconnect = 3 };

inline std::uint8_t head(std::uint32_t connection, Event event, int frames = 1) {
    return static_cast<std::uint8_t>((connection & 3u) | (static_cast<unsigned>(event) << 2) | (frames << 4));
}

inline void appendRecord(Bytes& script, std::uint8_t h, std::span<const std::uint8_t> data) {
    const std::size_t n = data.size() > 0xFFFF ? 0xFFFF : data.size();
    script.push_back(h);
    script.push_back(static_cast<std::uint8_t>(n & 0xFF));
    script.push_back(static_cast<std::uint8_t>(n >> 8));
    script.insert(script.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
}

// Takes received events from a queue the script fills; sends go nowhere.
class ScriptTransport : public Transport {
public:
    std::deque<TransportEvent> inbox;
    std::set<ConnectionId> open;
    std::size_t sentBytes = 0;

    void push(TransportEventType type, ConnectionId c, Bytes data = {}) {
        if (type == TransportEventType::Connect) {
            if (!open.insert(c).second) return;
        } else if (type == TransportEventType::Disconnect) {
            if (open.erase(c) == 0) return;
        } else if (!open.contains(c)) {
            return;
        }
        inbox.push_back({.type = type, .connection = c, .data = std::move(data)});
    }

    bool listen(const Endpoint&, std::string&) override { return true; }
    bool connect(const Endpoint&, std::string&) override {
        push(TransportEventType::Connect, 0);
        return true;
    }
    bool send(ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data, Delivery) override {
        if (!open.contains(to) || channel >= channelCount()) return false;
        sentBytes += data.size();
        return true;
    }
    bool poll(TransportEvent& out) override {
        if (inbox.empty()) return false;
        out = std::move(inbox.front());
        inbox.pop_front();
        return true;
    }
    void disconnect(ConnectionId which) override { push(TransportEventType::Disconnect, which); }
    void flush() override {}
    void shutdown() override {
        inbox.clear();
        open.clear();
    }
    std::size_t channelCount() const override { return 2; }
};

// One behaviour with a member of each kind and calls both ways.
class Rider : public NetworkBehaviourBase {
public:
    std::string networkTypeName() const override { return "Rider"; }

    Replicated<float> lean{*this, 0.0f, {.write = WritePermission::Owner}};
    Replicated<std::int32_t> health{*this, 100};
    Replicated<FixedText64> name{*this};
    ReplicatedList<std::int32_t> items{*this};
    Replicated<float> steer{*this, 0.0f, {.write = WritePermission::Owner, .everyWrite = true}};
    ServerRpc<std::int32_t> hitServerRpc{*this, "Rider.HitServerRpc", {.requireOwnership = true},
                                         [this](const RpcContext&, std::int32_t d) { health = health.value() - d; }};
    ServerRpc<> hornServerRpc{*this, "Rider.HornServerRpc", {.requireOwnership = false, .maxPerSecond = 4},
                              [](const RpcContext&) {}};
    ClientRpc<std::string> sayClientRpc{*this, "Rider.SayClientRpc", [](const RpcContext&, std::string) {}};
};

struct Thing : NetworkObjectBase {
    Thing() : NetworkObjectBase(kTemplate) {
        addBehaviour(rider);
        addBehaviour(second);
    }
    Rider rider;
    Rider second;
};

// A session with its objects and a script transport. Server: one server-owned object at start
// and a player object for each approved client. Client: objects the server spawns.
struct ScriptedPeer {
    double now = 0.0;
    ScriptTransport* transport = nullptr;
    std::unique_ptr<NetworkSession> session;
    std::vector<std::unique_ptr<Thing>> things;

    // Without a transport of its own, the peer reads a script (run()).
    explicit ScriptedPeer(bool server, std::unique_ptr<Transport> link = nullptr) {
        std::unique_ptr<Transport> t = std::move(link);
        if (!t) {
            auto scripted = std::make_unique<ScriptTransport>();
            transport = scripted.get();
            t = std::move(scripted);
        }
        session = std::make_unique<NetworkSession>(SessionDesc{
            .transport = std::move(t),
            .clock = [this] { return now; },
            .log = [](LogLevel, std::string_view) {},
            .connectionPayload = {'h', 'i'},
        });
        session->registerTemplate(kTemplate, "Thing");
        session->setSpawnHooks({
            .instantiate = [this](const SpawnInfo&) -> NetworkObjectBase* { return &make(); },
            .destroy = [this](NetworkObjectBase& o) { std::erase_if(things, [&](auto& u) { return u.get() == &o; }); },
        });
        session->approval = [](ClientId, std::span<const std::uint8_t> data) {
            return ApprovalResult{.approved = data.size() != 1, .reason = "no"};
        };
        if (server) {
            session->startServer({});
            session->spawn(make());
            session->onClientConnected.add([this](ClientId c) {
                Thing& t = make();
                session->spawnAsPlayerObject(t, c);
                t.rider.sayClientRpc("oi");
            });
        } else {
            session->startClient({});
        }
    }

    ~ScriptedPeer() {
        session->shutdown(false);
        session.reset();
    }

    Thing& make() {
        things.push_back(std::make_unique<Thing>());
        return *things.back();
    }

    void frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            session->receive();
            session->flush();
            now += kFrame;
        }
    }

    // Feeds the script to the script transport; a short last record is cut to what is there.
    void run(std::span<const std::uint8_t> script) {
        std::size_t at = 0;
        while (at < script.size()) {
            const std::uint8_t h = script[at];
            std::size_t n = 0;
            if (at + 3 <= script.size()) n = script[at + 1] | (script[at + 2] << 8);
            at = std::min(at + 3, script.size());
            n = std::min(n, script.size() - at);
            const ConnectionId c = session->isServer() ? (h & 3u) + 1 : 0;
            switch ((h >> 2) & 3u) {
            case 2: transport->push(TransportEventType::Connect, c); break;
            case 3: transport->push(TransportEventType::Disconnect, c); break;
            default:
                transport->push(TransportEventType::Data, c, Bytes(script.begin() + at, script.begin() + at + n));
            }
            at += n;
            frame(h >> 4);
        }
        frame();
    }
};

}  // namespace fuzz
