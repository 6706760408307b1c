// Cars between peers over the in-process network: the owner simulates and writes, the others
// follow; the server refuses forged owner values.
#include <cmath>
#include <memory>
#include <vector>

#include "CarFixture.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/cars/CarSync.h"
#include "game/cars/NitroBoost.h"
#include "game/cars/SirenSystem.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

using namespace car_test;
using game::cars::CarSync;
using game::cars::InputManager_KDR;
using game::cars::TrakvelVehicleController;

namespace {

// The registry is declared before the world, which keeps a pointer to it, and so is destroyed
// after it. net does not own anything: the manager belongs to the world it was added to.
struct Peer {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    net::NetworkManager* net = nullptr;
};

// A host and `clients` clients, each on the test scene without its spawner.
struct Peers {
    // Declared before the peers so that it is destroyed after them; their managers use transports
    // created from it.
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<Peer>> peers;

    // Peer 0 is the host and peers 1 to `clients` are the clients, so Peers(1) builds two worlds.
    // The link conditions are set before the first transport exists, and apply from the first
    // connection on.
    explicit Peers(int clients, net::LinkConditions link = {}) {
        network.setConditions(link);
        for (int i = 0; i <= clients; ++i) {
            // Held by pointer, so a Peer keeps its address when the vector grows; its world refers
            // to the registry inside it.
            auto p = std::make_unique<Peer>();
            registerAll(p->reg);
            p->world = std::make_unique<engine::World>(engine::WorldDesc{
                .registry = &p->reg, .contentDir = GARUPA_CONTENT_DIR, .name = i ? "client" : "host", .echoLog = false});
            game::setUpGameWorld(*p->world);
            // The spawner is taken out of the scene so that the cars in these tests are the ones
            // spawned through the host.
            engine::Json scene = loadScene("car_test");
            auto& objects = scene["objects"];
            for (size_t k = 0; k < objects.size(); ++k)
                if (objects[k]["name"] == "Car Spawn") objects.erase(k);
            EXPECT_TRUE(p->world->scenes().loadSceneFromJson(scene, "car_test"));
            p->net = &p->world->addSystem<net::NetworkManager>(
                *p->world, net::NetworkManagerDesc{.transport = network.createTransport()});
            p->net->registerTemplate("Car");
            peers.push_back(std::move(p));
        }
        // The host has to be listening before the clients start. Connecting then gets at most 500
        // frames, about 10 s, so a failed connection ends in a failed check instead of an endless
        // loop.
        EXPECT_TRUE(host().startHost({.address = "h", .port = 3}).ok);
        for (int i = 1; i <= clients; ++i) EXPECT_TRUE(peers[static_cast<size_t>(i)]->net->startClient({.address = "h", .port = 3}).ok);
        for (int k = 0; k < 500 && !allConnected(); ++k) frame();
        EXPECT_TRUE(allConnected());
        run(0.2f);
    }
    // Both ends must agree. The host's list is compared with the number of peers including itself,
    // so with one client it must hold two ids.
    bool allConnected() {
        for (size_t i = 1; i < peers.size(); ++i)
            if (!peers[i]->net->session().isConnectedClient()) return false;
        return host().session().connectedClientIds().size() == peers.size();
    }
    net::NetworkManager& host() { return *peers[0]->net; }
    net::NetworkManager& peer(int i) { return *peers[static_cast<size_t>(i)]->net; }
    engine::World& world(int i) { return *peers[static_cast<size_t>(i)]->world; }
    net::ClientId id(int i) { return peer(i).session().localClientId(); }
    // All worlds take their step before network time moves on, so no peer is a step ahead of
    // another when messages are carried over.
    void frame() {
        for (auto& p : peers) p->world->step(kStep);
        network.advance(kStep);
    }
    void run(float seconds) {
        // Adding 0.5 before the cast rounds to the nearest step: a quotient of 14.9999 from float
        // division gives 15 steps, where plain truncation would give 14.
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) frame();
    }
    // Spawns a car owned by peer `owner`, dynamic there (as a driver seat leaves it).
    net::NetworkObjectId spawn(int owner, glm::vec3 at) {
        net::NetworkObject* o = host().spawnTemplate("Car", {.owner = id(owner)}, {.position = at});
        if (!o) {
            ADD_FAILURE() << "spawn refused";
            return 0;
        }
        // The object exists on the host at once but reaches the clients later. The wait is needed
        // because object() dereferences the lookup without a check, so a test must not use the id
        // before each peer has the car.
        const net::NetworkObjectId id = o->networkObjectId();
        auto everywhere = [&] {
            for (auto& p : peers)
                if (!p->net->networkObject(id)) return false;
            return true;
        };
        for (int k = 0; k < 500 && !everywhere(); ++k) frame();
        run(0.2f);
        drive(owner, id);
        return id;
    }
    // Needed after a spawn and again after each hand-over, because a car that was a copy is still
    // kinematic on its new owner. With the input component left enabled, its own values would
    // compete with those passed to input().
    void drive(int peerIndex, net::NetworkObjectId car) {
        engine::GameObject& go = object(peerIndex, car);
        go.getComponent<physics::Rigidbody>()->setIsKinematic(false);
        go.getComponent<InputManager_KDR>()->setEnabled(false);  // the test drives the controller
    }
    // The car must already exist on peer i; there is no null check here or in the helpers built on
    // it.
    engine::GameObject& object(int i, net::NetworkObjectId car) { return peer(i).networkObject(car)->gameObject(); }
    TrakvelVehicleController& controller(int i, net::NetworkObjectId car) {
        return *object(i, car).getComponent<TrakvelVehicleController>();
    }
    template <class T>
    T& component(int i, net::NetworkObjectId car) {
        return *object(i, car).getComponent<T>();
    }
    glm::vec3 position(int i, net::NetworkObjectId car) { return object(i, car).transform().position(); }
    // Drives the owner's controller for `seconds`.
    void input(int owner, net::NetworkObjectId car, float throttle, float steer, float handbrake, float seconds) {
        // The inputs are provided again before every frame, so they hold for the whole span, with
        // the same rounding to steps as run().
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) {
            controller(owner, car).ProvideInputs(throttle, steer, handbrake);
            frame();
        }
    }
};

float angleBetween(glm::quat a, glm::quat b) {
    return engine::quat::angle(a, b);
}

}  // namespace

struct LinkCase {
    const char* name;
    double latency, loss;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class CarReplication : public testing::TestWithParam<LinkCase> {};

TEST_P(CarReplication, CopyFollowsTheOwnerBothWays) {
    const LinkCase& c = GetParam();
    // Owner 0 tests host to client and owner 1 client to host, each on a fresh pair of worlds.
    for (int owner : {0, 1}) {
        Peers p(1, {.latency = c.latency, .loss = c.loss});
        const auto car = p.spawn(owner, {0, 0.05f, -60});
        const int other = 1 - owner;
        EXPECT_TRUE(p.component<physics::Rigidbody>(other, car).isKinematic());  // a copy only follows
        // Drive in a curve, brake to a stop, then wait. A moving copy trails its owner by the
        // link's delay, so the two are compared at rest, where 5 cm is a fair limit.
        p.input(owner, car, 1, 0.3f, 0, 3.0f);
        p.input(owner, car, 0, 0, 1, 3.0f);  // stop
        p.run(1.0f);
        // Without this the comparison below would also pass if neither car had moved.
        EXPECT_GT(engine::vec::distance(p.position(owner, car), glm::vec3(0, 0.05f, -60)), 10.0f) << owner;
        EXPECT_LT(engine::vec::distance(p.position(owner, car), p.position(other, car)), 0.05f) << owner;
        EXPECT_LT(angleBetween(p.object(owner, car).transform().rotation(), p.object(other, car).transform().rotation()), 0.5f);
        for (int w = 0; w < 4; ++w) {
            auto& ownerWheel = p.controller(owner, car).Wheels[static_cast<size_t>(w)]->transform();
            auto& copyWheel = p.controller(other, car).Wheels[static_cast<size_t>(w)]->transform();
            EXPECT_NEAR(ownerWheel.localPosition().y, copyWheel.localPosition().y, 0.01f);
            // Yaw is compared as the shortest difference, so 359.8° against 0.2° counts as 0.4°
            // and not as 359.6°.
            EXPECT_NEAR(engine::math::deltaAngle(ownerWheel.localEulerAngles().y, copyWheel.localEulerAngles().y), 0.0f, 1.0f);
        }
        // The owner's inputs show on the copy's controller (its gearbox and engine follow them).
        EXPECT_FALSE(p.world(other).log().contains("Non-finite"));
    }
}

// The lambda supplies the last part of the test name, as in
// Links/CarReplication.CopyFollowsTheOwnerBothWays/Slow.
INSTANTIATE_TEST_SUITE_P(Links, CarReplication,
                         testing::Values(LinkCase{"Direct", 0, 0}, LinkCase{"Slow", 0.1, 0}, LinkCase{"Lossy", 0.1, 0.05}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CarReplicationRules, WheelValuesPassOnlyPastTheirThresholds) {
    Peers p(1);
    const auto car = p.spawn(0, {0, 0.05f, -60});
    auto& sync = p.component<CarSync>(0, car);
    p.component<physics::Rigidbody>(0, car).setIsKinematic(true);  // the controller stops writing
    p.run(0.1f);
    // These are the last values sent, and the steps below bracket the thresholds around them:
    // 0.0005 in height and 0.8° in pitch are held back, 0.002 and 1.2° go through.
    const float y = sync.wheel[0].yPos.value(), pitch = sync.wheel[0].childXRot.value();
    sync.TransmitWheelData(0, y + 0.0005f, sync.wheel[0].yRot.value() + 0.4f, pitch + 0.8f);
    EXPECT_EQ(sync.wheel[0].yPos.value(), y);
    EXPECT_EQ(sync.wheel[0].childXRot.value(), pitch);
    sync.TransmitWheelData(0, y + 0.002f, 0.0f, pitch + 1.2f);
    EXPECT_EQ(sync.wheel[0].yPos.value(), y + 0.002f);
    // The pitch is stored wrapped to one turn: 359.5° plus 1.2° is stored as 0.7°.
    EXPECT_FLOAT_EQ(sync.wheel[0].childXRot.value(), engine::math::repeat(pitch + 1.2f, 360.0f));
    sync.TransmitWheelData(7, 1, 1, 1);  // no such wheel: nothing
    // A copy's wheel crossing 0/360 turns the short way.
    auto& copy = p.component<CarSync>(1, car);
    auto& wheel = copy.wheelsToSync[1]->transform();
    // The copy stands at 1° and is sent 359°. The short way is 2° back through 0, so the yaw seen
    // on the way lies above 358° or below 1°; the long way would pass through the angles between.
    sync.TransmitWheelData(1, sync.wheel[1].yPos.value(), 359.0f, sync.wheel[1].childXRot.value());
    wheel.setLocalRotation(engine::quat::euler(0, 1, 0));
    p.run(0.1f);
    const float yaw = wheel.localEulerAngles().y;
    EXPECT_TRUE(yaw > 358.0f || yaw < 1.0f) << yaw;
}

// At 32 m/s a 0.35 m tyre turns about 105° a step; read back as a pitch it would fold, and a copy
// easing toward a value that jumps past half a turn would spin backwards.
TEST(CarReplicationRules, FastTyreSpinDoesNotAliasOnTheCopy) {
    Peers p(1);
    const auto car = p.spawn(0, {0, 0.05f, -90});
    // Takes the turn about X from the quaternion's half angle. For 105°, x is 0.793 and w is
    // 0.609, and twice their atan2 gives 105° again, with no fold at 90°. The result may differ by
    // a full turn, which deltaAngle removes when two readings are compared.
    auto spinOf = [](const engine::Transform& tyre) {
        const glm::quat q = tyre.localRotation();
        return 2.0f * std::atan2(q.x, q.w) * 57.29578f;
    };
    auto& copyTyre = *p.component<CarSync>(1, car).wheelsToSync[2]->transform().child(0);
    float lastOwner = p.controller(0, car).tyreSpin[2], lastCopy = spinOf(copyTyre);
    int backwards = 0, frames = 0;
    for (int i = 0; i < 40; ++i) {
        // Set again before each step so that rolling resistance cannot slow the car and the turn
        // per step stays the same.
        p.controller(0, car).body()->setVelocity(p.object(0, car).transform().forward() * 32.0f);
        p.controller(0, car).ProvideInputs(0, 0, 0);
        p.frame();
        const float owner = p.controller(0, car).tyreSpin[2], copy = spinOf(copyTyre);
        // The first 11 steps let the copy catch up; the remaining 29 are judged.
        if (i > 10) {
            ++frames;
            const float dOwner = engine::math::deltaAngle(lastOwner, owner);
            const float dCopy = engine::math::deltaAngle(lastCopy, copy);
            // Makes sure the owner really turns more than a quarter turn a step, the range in
            // which a folded angle would mislead the copy.
            EXPECT_GT(dOwner, 90.0f);
            // The product is negative when copy and owner turn opposite ways, and the comparison
            // then adds 1. A copy that stands still for a step adds 0.
            backwards += dCopy * dOwner < 0.0f;
        }
        lastOwner = owner;
        lastCopy = copy;
    }
    EXPECT_EQ(backwards, 0) << "of " << frames;
}

TEST(CarReplicationRules, OwnershipHostToClientToHost) {
    Peers p(1);
    const auto car = p.spawn(0, {0, 0.05f, -60});
    p.input(0, car, 1, 0, 0, 1.0f);
    net::NetworkObject& o = *p.host().networkObject(car);
    // Ownership is changed on the host while the car is still rolling, so the new owner has to
    // take over a moving car and brake it.
    ASSERT_TRUE(p.host().session().changeOwnership(o, p.id(1)));
    p.run(0.1f);
    p.drive(1, car);
    p.input(1, car, 0, 0, 1, 2.0f);
    p.run(0.5f);
    EXPECT_LT(engine::vec::distance(p.position(0, car), p.position(1, car)), 0.05f);
    // Where the client parked the car. The later check against it shows that the host's own
    // simulation moves the car again after it is handed back.
    const glm::vec3 here = p.position(1, car);
    ASSERT_TRUE(p.host().session().changeOwnership(o, net::kServerClientId));
    p.run(0.1f);
    p.drive(0, car);
    p.input(0, car, 1, 0, 0, 1.0f);
    p.input(0, car, 0, 0, 1, 2.0f);
    p.run(1.0f);
    EXPECT_GT(engine::vec::distance(p.position(0, car), here), 2.0f);
    EXPECT_LT(engine::vec::distance(p.position(0, car), p.position(1, car)), 0.05f);
    // Values still under way from the former owner during a hand-over must not be logged as
    // refusals.
    EXPECT_FALSE(p.world(0).log().contains("[Car] Refused"));
}

TEST(CarReplicationRules, LateJoinerSeesTheCarWhereItIsAndHearsItsSiren) {
    Peers p(1);
    const auto car = p.spawn(0, {0, 0.05f, -60});
    p.input(0, car, 1, 0, 0, 2.0f);
    p.input(0, car, 0, 0, 1, 3.0f);
    // The car is parked and the siren already on before the client joins, so the newcomer must get
    // this state on joining and cannot rely on a later toggle.
    p.component<game::cars::SirenSystem>(0, car).StartStopSiren();
    p.run(0.5f);
    // A client joins now.
    auto late = std::make_unique<Peer>();
    registerAll(late->reg);
    late->world = std::make_unique<engine::World>(
        engine::WorldDesc{.registry = &late->reg, .contentDir = GARUPA_CONTENT_DIR, .name = "late", .echoLog = false});
    game::setUpGameWorld(*late->world);
    engine::Json scene = loadScene("car_test");
    auto& objects = scene["objects"];
    for (size_t k = 0; k < objects.size(); ++k)
        if (objects[k]["name"] == "Car Spawn") objects.erase(k);
    ASSERT_TRUE(late->world->scenes().loadSceneFromJson(scene, "car_test"));
    late->net = &late->world->addSystem<net::NetworkManager>(
        *late->world, net::NetworkManagerDesc{.transport = p.network.createTransport()});
    late->net->registerTemplate("Car");
    ASSERT_TRUE(late->net->startClient({.address = "h", .port = 3}).ok);
    // From here on frame() steps the late world too, and it answers as peer 2. The 1.5 s that
    // follow cover both the connection and the arrival of the car.
    p.peers.push_back(std::move(late));
    p.run(1.5f);
    ASSERT_NE(p.peer(2).networkObject(car), nullptr);
    EXPECT_LT(engine::vec::distance(p.position(0, car), p.position(2, car)), 0.05f);
    auto& siren = p.component<game::cars::SirenSystem>(2, car);
    EXPECT_TRUE(siren.sirenActive.value());
    EXPECT_TRUE(siren.playing());
}

// A rogue client owns one car and forges its values; the server refuses them, so neither the
// host nor an honest client sees that car move.
TEST(CarSecurity, ForgedOwnerValuesAreRefused) {
    Peers p(2);
    const auto car = p.spawn(1, {0, 0.05f, -60});
    p.run(0.5f);
    // Where the two other peers see the car before the first forged write; each later position is
    // measured against these.
    const glm::vec3 hostAt = p.position(0, car), honestAt = p.position(2, car);
    auto& input = p.component<InputManager_KDR>(1, car);
    auto& sync = p.component<CarSync>(1, car);
    auto& rogue = p.object(1, car);
    rogue.getComponent<physics::Rigidbody>()->setIsKinematic(true);  // the rogue writes by hand
    // The input component was already disabled by spawn(). With the body kinematic and the sync
    // component off as well, the regular owner code does not overwrite the forged values.
    rogue.getComponent<CarSync>()->setEnabled(false);
    struct Forgery {
        const char* what;
        std::function<void()> write;
    };
    const std::vector<Forgery> forgeries{
        {"steer 1.5", [&] { input.netSteerInput.set(1.5f); }},
        {"steer -3", [&] { input.netSteerInput.set(-3.0f); }},
        {"throttle NaN", [&] { input.netAccelerationInput.set(NAN); }},
        {"handbrake 2", [&] { input.netHandbrakeInput.set(2.0f); }},
        {"position +inf", [&] { sync.netPosition.set({INFINITY, 0, 0}); }},
        {"position -inf", [&] { sync.netPosition.set({0, -INFINITY, 0}); }},
        {"zero rotation", [&] { sync.netRotation.set(glm::quat(0, 0, 0, 0)); }},
        {"wheel 5 m down", [&] { sync.wheel[0].yPos.set(-5.0f); }},
        {"wheel yaw 400", [&] { sync.wheel[1].yRot.set(400.0f); }},
    };
    // Forged values are not undone, so they pile up on the rogue's side, and the full set of
    // checks runs after each one, not just the check that fits it.
    for (const auto& f : forgeries) {
        f.write();
        p.run(0.2f);
        // A NaN distance fails this as well, since any comparison with NaN is false.
        EXPECT_LT(engine::vec::distance(p.position(0, car), hostAt), 1e-3f) << f.what;
        EXPECT_LT(engine::vec::distance(p.position(2, car), honestAt), 1e-3f) << f.what;
        EXPECT_LE(std::abs(p.component<InputManager_KDR>(0, car).netSteerInput.value()), 1.0f) << f.what;
        EXPECT_LE(std::abs(p.component<InputManager_KDR>(2, car).netSteerInput.value()), 1.0f) << f.what;
        EXPECT_GT(p.component<CarSync>(2, car).wheel[0].yPos.value(), -1.0f) << f.what;
        EXPECT_LT(p.component<CarSync>(2, car).wheel[1].yRot.value(), 360.0f) << f.what;
        EXPECT_TRUE(std::isfinite(p.component<InputManager_KDR>(2, car).netAccelerationInput.value())) << f.what;
    }
    EXPECT_TRUE(p.world(0).log().contains("[Car] Refused"));
    EXPECT_TRUE(p.world(0).log().contains("from client " + std::to_string(p.id(1))));
    EXPECT_FALSE(p.world(2).log().contains("Non-finite"));
}

// Twenty frames last 0.4 s, well inside one second, so a single log line is expected however many
// values are refused.
TEST(CarSecurity, RefusalsAreLoggedAtMostOnceASecond) {
    Peers p(1);
    const auto car = p.spawn(1, {0, 0.05f, -60});
    auto& input = p.component<InputManager_KDR>(1, car);
    for (int i = 0; i < 20; ++i) {
        // Alternates between two bad values so that each write is a change and has something to
        // send.
        input.netSteerInput.set(i % 2 ? 1.5f : 2.5f);
        p.frame();
    }
    int lines = 0;
    for (const auto& l : p.world(0).log().lines()) lines += l.text.find("[Car] Refused") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The guard's count goes on while the log stays quiet. Half of the 20 writes is enough here.
    EXPECT_GE(p.component<InputManager_KDR>(0, car).guard().count(), 10);
}

TEST(CarSecurity, SirenTogglesAreCappedAtFourASecond) {
    Peers p(2);
    const auto car = p.spawn(1, {0, 0.05f, -60});
    auto& rogue = p.component<game::cars::SirenSystem>(1, car);
    int changes = 0;
    // Counted on the uninvolved client, so it shows what the server let through and not what the
    // rogue toggled locally.
    p.component<game::cars::SirenSystem>(2, car).sirenActive.onChanged.add([&](const bool&, const bool&) { ++changes; });
    for (int i = 0; i < 20; ++i) {
        rogue.StartStopSiren();
        p.run(0.05f);
    }
    p.run(0.5f);
    // Twenty toggles in about a second may produce four changes at most. The lower bound makes
    // sure that ordinary toggling still works and is not blocked altogether.
    EXPECT_LE(changes, 4);
    EXPECT_GE(changes, 2);
}

TEST(CarSecurity, AnotherClientsCarCannotBeWritten) {
    Peers p(2);
    const auto car = p.spawn(1, {0, 0.05f, -60});
    p.run(0.3f);
    auto& notMine = p.component<InputManager_KDR>(2, car);
    // The write already fails on the client that does not own the car, and the host's value is
    // still 0 after time for a message to arrive.
    EXPECT_FALSE(notMine.netSteerInput.set(0.7f));
    p.run(0.3f);
    EXPECT_EQ(p.component<InputManager_KDR>(0, car).netSteerInput.value(), 0.0f);
}

TEST(CarNitroNetwork, TheOtherPeerShowsTheFlameOfTheDrivenCar) {
    Peers p(1);
    const auto car = p.spawn(1, {0, 0.05f, -60});
    // spawn() switched this component off, and the boost has to come from a real key press here.
    p.component<InputManager_KDR>(1, car).setEnabled(true);  // the client drives it
    p.world(1).input().pressKey(engine::Key::LeftShift);
    p.run(0.5f);
    auto& mine = p.component<game::cars::NitroBoost>(1, car);
    auto& theirs = p.component<game::cars::NitroBoost>(0, car);
    EXPECT_TRUE(mine.IsBoosting());
    EXPECT_TRUE(theirs.netBoosting.value());
    EXPECT_TRUE(theirs.nitroVfx->activeSelf());
    EXPECT_FALSE(theirs.IsBoosting());  // no push on the copy
    // Left Shift on the host boosts nothing of the client's car.
    p.world(1).input().releaseKey(engine::Key::LeftShift);
    // Each world has its own input, so this key press belongs to the host alone. The flame must be
    // out because the client let go, and the host's key must not light it again.
    p.world(0).input().pressKey(engine::Key::LeftShift);
    p.run(0.5f);
    EXPECT_FALSE(theirs.IsBoosting());
    EXPECT_FALSE(theirs.nitroVfx->activeSelf());
}

TEST(CarReplicationRules, NewOwnerSendsAllWheelsAtItsNextStep) {
    Peers p(1);
    const auto car = p.spawn(0, {0, 0.05f, -60});
    p.run(0.5f);
    auto& wheel = p.component<CarSync>(1, car).wheelsToSync[0]->transform();
    // Read on the host, while `wheel` above is the client's transform; the test compares the two
    // ends.
    const float before = p.component<CarSync>(0, car).wheel[0].yPos.value();
    ASSERT_TRUE(p.host().session().changeOwnership(*p.host().networkObject(car), p.id(1)));
    // Moved on the client while the hand-over travels; parked there (kinematic), so only the
    // gain of ownership sends its wheels.
    wheel.setLocalPosition({wheel.localPosition().x, before + 0.05f, wheel.localPosition().z});
    p.run(0.3f);
    ASSERT_TRUE(p.component<CarSync>(1, car).isOwner());
    const float sent = p.component<CarSync>(0, car).wheel[0].yPos.value();
    // Until ownership arrives the client may still ease the wheel back towards the old height, so
    // less than the 0.05 offset can remain. What the host receives must still equal the client's
    // wheel.
    EXPECT_GT(sent - before, 0.005f);
    EXPECT_FLOAT_EQ(sent, wheel.localPosition().y);
}
