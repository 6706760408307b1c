// A rogue client's combat calls with any payload. One loopback match (a host and the rogue, each
// with its player character) lives across inputs. Input: records [call u8][length u8][payload];
// the call byte picks a remote call of the health or the networked weapon and whose character
// receives it. The rogue holds no weapon, so the host's character never loses health, and every
// character's health stays finite within 0 .. MaxHealth.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "game/Register.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQHealth.h"
#include "game/character/NetworkWeapon.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "platform/SceneComponents.h"

namespace {

using game::character::KQCharacterController;
using game::character::KQHealth;
using game::character::NetworkWeapon;

// The position in this list is what an input byte selects, so reordering or adding entries changes
// which call a stored input makes. One slot past the end stands for kShoot.
constexpr net::RpcId kHealthCalls[] = {4039980031u, 4087767351u, 2863980102u, 3951894826u,
                                       2895271988u, 2987630258u, 1877530703u, 3689790135u};
constexpr net::RpcId kShoot = 4007896461u;
constexpr float kStep = 0.02f;

// Members are destroyed in reverse order, so reg and network outlive the worlds, which hold a
// pointer to the registry and transports made by the network.
struct Match {
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    // Not owned here. Index 0 is the host and 1 the rogue client, in step with worlds.
    std::vector<net::NetworkManager*> managers;
    net::NetworkObjectId ids[2] = {};

    Match() {
        game::registerAllTypes(reg);
        platform::registerPlatformTypes(reg);
        for (int i = 0; i < 2; ++i) addPeer(i == 0);
        // Ten steps, 0.2 s of match time, let the client join before a player is spawned for
        // client 1.
        step(10);
        for (net::ClientId owner = 0; owner < 2; ++owner) {
            auto* no = managers[0]->spawnTemplate("Player", {.owner = owner, .playerObject = true},
                                                  {.position = glm::vec3(3.0f * float(owner), 0.02f, 0.0f)});
            if (!no) std::abort();
            ids[owner] = no->networkObjectId();
        }
        // The spawns must also reach the client's world, because the calls are sent from its
        // copies of the characters.
        step(25);
    }
    void addPeer(bool host) {
        auto w = std::make_unique<engine::World>(engine::WorldDesc{
            .registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .name = "peer", .echoLog = false});
        game::setUpGameWorld(*w);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/character_test.json");
        engine::Json scene = engine::Json::parse(in);
        // Only the parsed copy loses this object; the scene file stays as it is.
        auto& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Player Spawn") objects.erase(i);
        w->scenes().loadSceneFromJson(scene, "character_test");
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("Player");
        m.registerTemplate("BulletNetworked");
        if (host)
            m.startHost({.address = "h", .port = 1});
        else
            m.startClient({.address = "h", .port = 1});
        worlds.push_back(std::move(w));
        managers.push_back(&m);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (auto& w : worlds) w->step(kStep);
            // The network clock moves after both worlds have stepped, so the two peers run a frame
            // at the same network time.
            network.advance(kStep);
        }
    }
    // Null when that peer has no such object or it has no controller. Callers abort on it.
    KQCharacterController* character(std::size_t peer, std::size_t owner) const {
        auto* no = managers[peer]->networkObject(ids[owner]);
        return no ? no->getComponent<KQCharacterController>() : nullptr;
    }
};

// Builds the call entry by hand instead of using a declared call, so the payload goes out as raw
// bytes that need not match the arguments. With requireOwnership false, this entry does not tie
// the call to the sender's own character.
void sendRaw(net::NetworkBehaviour& from, net::RpcId id, std::span<const std::uint8_t> payload) {
    net::RpcEntry entry;
    entry.id = id;
    entry.kind = net::RpcKind::Server;
    entry.desc.requireOwnership = false;
    entry.name = "forged";
    from.sendServerRpc(entry, net::Bytes(payload.begin(), payload.end()));
}

void checkHealth(const Match& m) {
    for (std::size_t peer = 0; peer < 2; ++peer)
        for (std::size_t owner = 0; owner < 2; ++owner) {
            const KQCharacterController* c = m.character(peer, owner);
            if (!c) std::abort();
            const KQHealth* h = c->getComponent<KQHealth>();
            // The finite test cannot be folded into the range tests: NaN compares false with both
            // bounds and would pass them.
            if (!h || !std::isfinite(h->Health()) || h->Health() < 0.0f || h->Health() > h->MaxHealth) std::abort();
            if (owner == 0 && (h->Health() != h->MaxHealth || h->IsDead())) std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept, so health and other match state carry over and a failure
    // can depend on earlier inputs.
    static Match match;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t call = data[at];
        // A length beyond the input is cut: bytes 03 05 AA give a one-byte payload. A lone last
        // byte is not a record and ends the loop.
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::span<const std::uint8_t> payload(data + at + 2, n);
        at += 2 + n;
        const std::size_t target = call & 1u;  // the host's character or the rogue's own
        KQCharacterController* copy = match.character(1, target);
        if (!copy) std::abort();
        // Nine choices, 0 to 7 for health and 8 for the weapon. Call 0x11 gives target 1 and pick
        // 8, a shot from the rogue's own character. Bit 7 counts here too: 0x80 gives target 0,
        // pick 64 % 9 = 1, and a step afterwards.
        const std::size_t pick = (call >> 1) % (std::size(kHealthCalls) + 1);
        if (pick < std::size(kHealthCalls)) {
            sendRaw(*copy->getComponent<KQHealth>(), kHealthCalls[pick], payload);
        } else if (auto* w = copy->getComponentInChildren<NetworkWeapon>(true)) {
            sendRaw(*w, kShoot, payload);
        }
        if (call & 0x80u) match.step(1);
    }
    // Runs even if no record asked for a step, so calls still queued get frames to travel before
    // the check.
    match.step(2);
    checkHealth(match);
    return 0;
}
