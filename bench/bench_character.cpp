// Cost per character per frame (one physics step) of N on-foot characters walking and stopping on
// the character test scene: owned ones on the host, and their remote copies on a client, timed
// apart (us_per_owned, us_per_remote). Both should grow linearly with N.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/GameWorld.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/camera/Register.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/UiTypes.h"
#include "game/Register.h"
#include "game/character/KQCharacterController.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "net/Register.h"
#include "net/anim/NetworkAnimator.h"
#include "physics/Physics.h"
#include "physics/ragdoll/Ragdoll.h"

namespace {

// One step is 0.02 s, and the step counts below build on it: 50 steps make a second, so the 100
// walking steps of a cycle last 2 s.
constexpr float kStep = 0.02f;
using game::character::KQCharacterController;

// Keeps both peers in one process and steps them in turn. The registry and the network are
// declared before the worlds, so they are destroyed after them; each world is given a pointer to
// the registry and a transport made by the network.
struct Rig {
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::unique_ptr<engine::World> host, client;
    std::vector<KQCharacterController*> owned;
    std::vector<glm::vec3> homes;

    std::unique_ptr<engine::World> makeWorld(bool asHost) {
        auto w = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*w);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/character_test.json");
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Player Spawn") objects.erase(i);
        w->scenes().loadSceneFromJson(scene, "character_test");
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        // Both peers register the template before they start, under the same name the host later
        // spawns by.
        m.registerTemplate("Player");
        if (asHost)
            m.startHost({.address = "h", .port = 1});
        else
            m.startClient({.address = "h", .port = 1});
        return w;
    }

    // The types must be in the registry before a world loads a scene from it, and the host starts
    // before the client. Ten frames then run before the first spawn.
    explicit Rig(int count) {
        game::registerAllTypes(reg);
        host = makeWorld(true);
        client = makeWorld(false);
        for (int i = 0; i < 10; ++i) frame();
        auto* m = host->system<net::NetworkManager>();
        for (int i = 0; i < count; ++i) {
            // Rows of eight, 3 m apart: i = 9 gives column 1 and row 1, so x and z are both -57.
            // The row relies on integer division of i by 8.
            const glm::vec3 at{(i % 8) * 3.0f - 60.0f, 0.02f, (i / 8) * 3.0f - 60.0f};
            // The owner is the host's own client id, which is why remoteCount() expects the client
            // to own none of these.
            auto* no = m->spawnTemplate("Player", {.owner = m->session().localClientId()}, {.position = at});
            owned.push_back(no->getComponent<KQCharacterController>());
            homes.push_back(at);
        }
        for (int i = 0; i < 50; ++i) frame();  // settle
    }

    int remoteCount() const {
        int n = 0;
        for (auto* c : client->findObjectsOfType<KQCharacterController>()) n += c->isOwner() ? 0 : 1;
        return n;
    }

    double hostUs = 0, clientUs = 0;
    // Each world's step has its own interval, and the network advances after the last clock
    // reading, so its cost lands in neither total.
    void frame() {
        const auto t0 = std::chrono::steady_clock::now();
        host->step(kStep);
        const auto t1 = std::chrono::steady_clock::now();
        client->step(kStep);
        const auto t2 = std::chrono::steady_clock::now();
        network.advance(kStep);
        hostUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        clientUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    // Walk for 2 s, stand for 1 s, back home every 6 s.
    void step(long n) {
        // The key goes to the host world's input, not to one character. Steps 0 and 150 press it,
        // 100 and 250 release it, and step 299 moves the bodies home while the key is up.
        const long phase = n % 150;
        if (phase == 0) host->input().pressKey(engine::Key::W);
        if (phase == 100) host->input().releaseKey(engine::Key::W);
        if (n % 300 == 299)
            for (size_t i = 0; i < owned.size(); ++i) owned[i]->rb->setPosition(homes[i]);
        frame();
    }
};

void CharacterStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Rig rig(count);
    // A skip raised before the loop leaves it with no iterations, so n stays 0; the counters below
    // guard their division for that case.
    if (rig.remoteCount() != count) state.SkipWithError("the client does not hold every remote copy");
    // Drops the time that the connecting and settling frames added through frame().
    rig.hostUs = rig.clientUs = 0;
    long n = 0, moving = 0;
    for (auto _ : state) {
        rig.step(n++);
        moving += rig.owned.front()->IsMoving ? 1 : 0;
    }
    // Only the first character is sampled. Runs of 200 steps or fewer are not judged, as the
    // library also calls this function with small iteration counts.
    if (n > 200 && moving == 0) state.SkipWithError("the characters never moved");
    state.counters["characters"] = count;
    state.counters["us_per_owned"] = n > 0 ? rig.hostUs / (static_cast<double>(n) * count) : 0.0;
    state.counters["us_per_remote"] = n > 0 ? rig.clientUs / (static_cast<double>(n) * count) : 0.0;
}
BENCHMARK(CharacterStep)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
