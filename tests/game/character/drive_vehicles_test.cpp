// The kit's enter/exit-vehicle ability on the kit vehicle test scene.
#include <gtest/gtest.h>

#include "CharacterFixture.h"
#include "NetFixture.h"
#include "game/cars/Vehicle.h"
#include "game/character/DriveVehicles.h"
#include "game/character/KQVehicleCharacterIK.h"

namespace character_test {
namespace {

using game::cars::Vehicle;
using game::character::DriveVehicles;
using game::character::KQVehicleCharacterIK;

// The kit vehicle scene: the player at the origin, the kit car 2.5 m to its right.
struct KitWorld {
    // The registry is declared before the world, which is given a pointer to it. Members are
    // destroyed in reverse order, so the registry outlives the world; swapping the two would break
    // that.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    KQCharacterController* ch = nullptr;
    DriveVehicles* drive = nullptr;
    Vehicle* car = nullptr;

    KitWorld() {
        registerAll(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        EXPECT_TRUE(world->scenes().loadSceneNow("kit_vehicle_test"));
        // The spawner needs a step before it has spawned the player. If it is missing or has
        // spawned nothing, ch and drive stay null, which is why the first test asserts the
        // pointers.
        world->step(kStep);
        auto* spawner = world->findFirstObjectOfType<game::bike::LocalBikeSpawner>();
        if (spawner && spawner->spawned()) {
            ch = spawner->spawned()->getComponent<KQCharacterController>();
            drive = spawner->spawned()->getComponent<DriveVehicles>();
        }
        if (auto* go = world->find("Kit Car")) car = go->getComponent<Vehicle>();
        run(0.6f);  // settle; the area search has run
    }
    engine::World& w() { return *world; }
    void run(float seconds) {
        // Adding 0.5 before the cast rounds to the nearest whole step. A quotient that comes out
        // slightly below a whole number would otherwise lose one.
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) world->step(kStep);
    }
    void setCarSpeed(float v) { car->RigidBody->setVelocity(glm::vec3(0.0f, 0.0f, v)); }
    engine::GameObject& block(glm::vec3 at) {
        auto& wall = world->createObject("Obstacle");
        wall.transform().setPosition(at);
        // The block is only 0.4 m thick along x but 2 m high and deep, so it closes one side of
        // the car or the way toward it without touching the other side.
        wall.addComponent<physics::BoxCollider>().setSize(glm::vec3(0.4f, 2.0f, 2.0f));
        return wall;
    }
};

// The speed limit is exclusive: at 2.9 the entry starts, at exactly 3.0 it does not, and every
// later check follows from that first answer.
TEST(DriveVehicles, TheNearestAreaIsFoundAndTheCarEnteredBelowThreeMetresASecond) {
    for (float speed : {2.9f, 3.0f}) {
        SCOPED_TRACE(speed);
        KitWorld k;
        ASSERT_NE(k.drive, nullptr);
        ASSERT_NE(k.car, nullptr);
        EXPECT_EQ(k.drive->NearestVehicle.get(), k.car);
        EXPECT_EQ(k.drive->NearestVehicleCharacterIK.get(), k.car->getComponent<KQVehicleCharacterIK>());
        k.setCarSpeed(speed);
        k.drive->OnInteract();
        EXPECT_EQ(k.drive->IsCharacterEntering, speed < 3.0f);
        // The car is stopped only after OnInteract has decided, so the speed was judged as set,
        // and the car does not roll away while the character gets in.
        k.setCarSpeed(0.0f);
        k.run(0.3f);
        EXPECT_EQ(k.drive->IsDriving, speed < 3.0f);
        EXPECT_EQ(k.car->IsOn, speed < 3.0f);
        if (speed < 3.0f) {
            EXPECT_TRUE(k.ch->IsDriving) << "the brain mirrors the ability";
            const glm::vec3 seat = k.w().find("Kit Car/Seat")->transform().position();
            EXPECT_LT(glm::length(k.ch->transform().position() - seat), 1e-3f);
        }
    }
}

TEST(DriveVehicles, MovingWhileEnteringCancelsIt) {
    KitWorld k;
    int cancelled = 0;
    k.drive->OnCancelEnterVehicle.subscribe([&] { ++cancelled; });
    k.drive->OnInteract();
    ASSERT_TRUE(k.drive->IsCharacterEntering);
    k.ch->getComponent<physics::Rigidbody>()->setVelocity(glm::vec3(2.0f, 0.0f, 0.0f));
    // The ability is updated directly, without a world step, so it sees exactly the 2 m/s just
    // set, before physics or the controller can change it.
    k.drive->update();
    EXPECT_FALSE(k.drive->IsCharacterEntering);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(k.drive->CurrentVehicle.get(), nullptr);
    // The wait is longer than the 0.3 s in which an undisturbed entry completes, so an end of the
    // entry that was still scheduled would show here.
    k.run(0.5f);
    EXPECT_FALSE(k.drive->IsDriving) << "the pending end of the entry was cancelled";
}

// Exit sides: the side e.x points to unless blocked within |e.x|, else the other; both blocked:
// the character stays seated (never dropped at the world's origin).
TEST(DriveVehicles, ExitSidesFollowTheExitPositionAndItsObstacles) {
    struct Case {
        const char* what;
        float ex;
        bool blockLeft, blockRight;
        float expectedSide;  // local x; 0: stays seated
    };
    const Case cases[] = {
        {"default: the left at 1 m", -1.0f, false, false, -1.0f},
        {"left blocked: the right", -1.0f, true, false, 1.0f},
        {"a designer's right side", 1.0f, false, false, 1.0f},
        {"a designer's right side blocked: the left", 1.0f, false, true, -1.0f},
        {"both blocked", -1.0f, true, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KitWorld k;
        auto* ik = k.car->getComponent<KQVehicleCharacterIK>();
        // The sign of x picks the preferred side, negative for the car's left, and its size sets
        // how far out the character is put and how far the obstacle check reaches.
        ik->CharacterExitingPosition = {c.ex, 0.0f, 0.0f};
        // With true as the last argument the character is seated at once, without the entering
        // phase, as the assertion right after it requires.
        k.drive->DriveVehicle(k.car, ik, true);
        ASSERT_TRUE(k.drive->IsDriving);
        const engine::Transform& car = k.car->transform();
        // The block's centre is 0.7 m from the car's centre and it is 0.4 m thick, so it covers
        // 0.5 m to 0.9 m and lies within the 1 m exit distance.
        if (c.blockLeft) k.block(car.position() - car.right() * 0.7f);
        if (c.blockRight) k.block(car.position() + car.right() * 0.7f);
        k.drive->ExitVehicle();
        if (c.expectedSide == 0.0f) {
            EXPECT_TRUE(k.drive->IsDriving);
            // With both sides blocked the query returns no position at all. ExitVehicle must take
            // that as a refusal and leave the character driving.
            EXPECT_FALSE(ik->GetExitPosition(k.drive->GroundLayer).has_value());
            continue;
        }
        EXPECT_FALSE(k.drive->IsDriving);
        // The position is compared in the car's own space, so x gives the side directly, whatever
        // the car's place in the world.
        const glm::vec3 local = car.inverseTransformPoint(k.ch->transform().position());
        EXPECT_NEAR(local.x, c.expectedSide, 1e-3f);
        EXPECT_NEAR(local.z, 0.0f, 1e-3f);
    }
}

// The search settles on the nearest area first and only then checks the way to it. If that way is
// blocked the result is empty, even though the second car on the left could be reached.
TEST(DriveVehicles, AnObstacleBeforeTheNearestAreaClearsTheSearch) {
    KitWorld k;
    // A second car farther away, on the player's left.
    engine::GameObject* second = k.w().instantiate(*k.w().find("Kit Car"), {.position = glm::vec3(-3.5f, 0.6f, 0.0f)});
    ASSERT_NE(second, nullptr);
    k.drive->FindNearVehicles();
    EXPECT_EQ(k.drive->NearestVehicle.get(), k.car) << "the nearer area's vehicle";
    k.block(glm::vec3(0.6f, 0.9f, 0.0f));
    k.drive->FindNearVehicles();
    EXPECT_EQ(k.drive->NearestVehicle.get(), nullptr) << "no fall back to the farther one";
    EXPECT_EQ(k.drive->NearestVehicleCharacterIK.get(), nullptr);
}

TEST(DriveVehicles, TheSeatedSetUpHoldsTheBodyAndLeavingUndoesIt) {
    KitWorld k;
    auto* rb = k.ch->getComponent<physics::Rigidbody>();
    auto* col = k.ch->getComponent<physics::CapsuleCollider>();
    auto* a = k.ch->getComponent<engine::anim::Animator>();
    ASSERT_TRUE(rb && col && a);
    auto* ik = k.car->getComponent<KQVehicleCharacterIK>();
    k.drive->DriveVehicle(k.car, ik, true);
    ASSERT_TRUE(k.drive->IsDriving);
    EXPECT_TRUE(a->getBool("Driving"));
    EXPECT_FALSE(rb->useGravity());
    EXPECT_TRUE(col->isTrigger());
    EXPECT_FALSE(k.ch->IsGrounded);
    EXPECT_TRUE(k.ch->DisableAllMove) << "locomotion off while seated";
    // A second boarding while seated changes nothing.
    engine::GameObject* other = k.w().instantiate(*k.w().find("Kit Car"), {.position = glm::vec3(-3.5f, 0.6f, 0.0f)});
    // The second car comes with no seat component, but the call must end before that matters: the
    // character is already driving, so CurrentVehicle stays the first car.
    k.drive->DriveVehicle(other->getComponent<Vehicle>(), nullptr, true);
    EXPECT_EQ(k.drive->CurrentVehicle.get(), k.car);
    k.drive->ExitVehicle();
    // Leaving has a short phase of its own, so the checks that everything is undone wait until
    // IsCharacterExiting has cleared.
    k.run(0.3f);
    EXPECT_FALSE(k.drive->IsCharacterExiting);
    EXPECT_FALSE(a->getBool("Driving"));
    EXPECT_TRUE(rb->useGravity());
    EXPECT_FALSE(col->isTrigger());
    EXPECT_FALSE(k.car->IsOn);
    EXPECT_EQ(k.drive->CurrentVehicle.get(), nullptr);
    EXPECT_EQ(k.drive->CurrentVehicleCharacterIK.get(), nullptr);
    EXPECT_FALSE(k.ch->IsDriving);
}

// A kit car with its area beside `at`, in one peer's world.
Vehicle* kitCarBeside(engine::World& w, glm::vec3 at) {
    auto& car = w.createObject("Kit Car");
    car.transform().setPosition(at + glm::vec3(2.5f, 0.6f, 0.0f));
    // The body is kinematic, so the car stays where it was put and does not fall or get pushed
    // while the test runs.
    car.addComponent<physics::Rigidbody>().setIsKinematic(true);
    auto* v = &car.addComponent<Vehicle>();
    auto& area = w.createObject("Area", &car.transform());
    area.setTag("VehicleArea");
    auto& box = area.addComponent<physics::BoxCollider>();
    box.setIsTrigger(true);
    // With its centre 2.5 m along x and a width of 3.6 m, the area spans 0.7 m to 4.3 m from the
    // character, close beside it but not around it.
    box.setSize(glm::vec3(3.6f, 2.0f, 4.6f));
    return v;
}

TEST(DriveVehicles, InteractCountsOnlyOnThePeerThatOwnsTheCharacter) {
    NetPeers net(1);
    KQCharacterController* mine = net.spawn(0);
    ASSERT_NE(mine, nullptr);
    // These steps give the client time to create its copy of the host's character, which is looked
    // up by network id right after.
    net.step(10);
    KQCharacterController* copy = net.copy(1, mine->networkObjectId());
    ASSERT_NE(copy, nullptr);
    for (KQCharacterController* c : {mine, copy}) {
        // Each peer gets its own local car, and the search must succeed on both. Ownership of the
        // character is then the only difference that can explain why the copy does not start to
        // enter.
        kitCarBeside(c->world(), c->transform().position());
        auto* d = c->getComponent<DriveVehicles>();
        d->FindNearVehicles();
        ASSERT_NE(d->NearestVehicle.get(), nullptr);
        d->OnInteract();
    }
    EXPECT_TRUE(mine->getComponent<DriveVehicles>()->IsCharacterEntering);
    EXPECT_FALSE(copy->getComponent<DriveVehicles>()->IsCharacterEntering) << "another peer's character";
}

}  // namespace
}  // namespace character_test
