#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/menu/AdvancedNetworkTransform.h"
#include "game/menu/MenuNetTypes.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

namespace {

using namespace game;
using net::NetworkManager;
using net::NetworkObject;

constexpr float kDt = 1.0f / 60.0f;

using Configure = std::function<void(AdvancedNetworkTransform&)>;

// A host and N clients over one loopback network, stepped frame by frame.
struct Peers {
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<NetworkManager*> managers;
    Configure configure;

    explicit Peers(int clients, net::LinkConditions link = {}, Configure c = {})
        : network(net::LoopbackDesc{.link = link, .seed = 7}), configure(std::move(c)) {
        registerMenuNetTypes(reg);
        addPeer(true);
        for (int i = 0; i < clients; ++i) addPeer(false);
    }

    void addPeer(bool host) {
        auto w = std::make_unique<engine::World>(engine::WorldDesc{.registry = &reg, .echoLog = false});
        auto& m = w->addSystem<NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("Mover", [this](engine::World& world, const net::SpawnInfo& info) {
            return &makeMover(world, info.position, info.rotation);
        });
        m.registerTemplate("Carrier", [](engine::World& world, const net::SpawnInfo& info) {
            auto& go = world.createObject("Carrier");
            go.transform().setPositionAndRotation(info.position, info.rotation);
            go.addComponent<NetworkObject>();
            return &go;
        });
        if (host) EXPECT_TRUE(m.startHost({.address = "h", .port = 1}));
        else EXPECT_TRUE(m.startClient({.address = "h", .port = 1}));
        worlds.push_back(std::move(w));
        managers.push_back(&m);
    }

    engine::GameObject& makeMover(engine::World& world, glm::vec3 pos, glm::quat rot) {
        auto& go = world.createObject("Mover");
        go.setActive(false);  // settings are in place before the component wakes
        go.transform().setPositionAndRotation(pos, rot);
        go.addComponent<NetworkObject>();
        auto& t = go.addComponent<AdvancedNetworkTransform>();
        if (configure) configure(t);
        go.setActive(true);
        return go;
    }

    void step(int frames = 1, const std::function<void(float)>& beforeFrame = {}) {
        for (int i = 0; i < frames; ++i) {
            if (beforeFrame) beforeFrame(hostTime());
            for (auto& w : worlds) w->step(kDt);
            network.advance(kDt);
        }
    }
    int warnings(std::size_t peer, std::string_view text) const {
        int n = 0;
        for (const auto& l : worlds[peer]->log().lines())
            if (l.level == engine::LogLevel::Warning && l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    float hostTime() const { return static_cast<float>(managers[0]->session().serverTime()); }

    AdvancedNetworkTransform* spawn(net::ClientId owner = 0, glm::vec3 at = {}) {
        auto* no = managers[0]->spawnTemplate("Mover", {.owner = owner}, {.position = at});
        return no ? no->getComponent<AdvancedNetworkTransform>() : nullptr;
    }
    AdvancedNetworkTransform* copy(std::size_t peer, net::NetworkObjectId id) {
        auto* no = managers[peer]->networkObject(id);
        return no ? no->getComponent<AdvancedNetworkTransform>() : nullptr;
    }
};

TEST(NetworkTransform, CopiesFollowAMovingTurningOwnerUnderLatencyAndJitter) {
    for (int clients : {1, 2}) {
        SCOPED_TRACE(clients);
        Peers peers(clients, {.latency = 0.1, .jitter = 0.02});
        peers.step(60);
        auto* owner = peers.spawn(0, {20, 0, 0});
        ASSERT_NE(owner, nullptr);
        const auto id = owner->networkObjectId();
        // 10 m/s on a circle of 20 m, facing along the path.
        struct Pose {
            float t;
            glm::vec3 p;
            glm::quat q;
        };
        std::deque<Pose> history;
        const auto poseAt = [](float t) {
            const float a = 0.5f * t;
            return Pose{t, {20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a)},
                        engine::quat::angleAxis(-a * 57.29578f, {0, 1, 0})};
        };
        const auto move = [&](float now) {
            const float t = now + kDt;  // the time at the end of the frame that sends it
            const float a = 0.5f * t;
            const glm::vec3 p{20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a)};
            const glm::quat q = engine::quat::angleAxis(-a * 57.29578f, {0, 1, 0});
            owner->transform().setPositionAndRotation(p, q);
            history.push_back({t, p, q});
        };
        const float delay = 0.1f + owner->interpTime;
        float worstPos = 0, worstAngle = 0;
        for (int frame = 0; frame < 600; ++frame) {
            peers.step(1, move);
            if (frame < 120) continue;
            const Pose ref = poseAt(peers.hostTime() - delay);
            for (int peer = 1; peer <= clients; ++peer) {
                auto* c = peers.copy(static_cast<std::size_t>(peer), id);
                ASSERT_NE(c, nullptr);
                worstPos = std::max(worstPos, glm::length(c->transform().position() - ref.p));
                worstAngle = std::max(worstAngle, engine::quat::angle(c->transform().rotation(), ref.q));
            }
        }
        EXPECT_LT(worstPos, 0.1f);
        EXPECT_LT(worstAngle, 2.0f);
    }
}

}  // namespace
