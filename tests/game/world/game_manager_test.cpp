// The game manager: single instance, the local bike copy, money, the HUD and camera, the vehicle
// controls, and the respawn sequence on one peer and on a host with a client.
#include <gtest/gtest.h>

#include <climits>

#include "../character/NetFixture.h"
#include "engine/render/Render.h"
#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/ui/Controls.h"
#include "game/bike/BikeInputProvider.h"
#include "game/character/TPSCameraController.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/world/GameManager_Tevro.h"
#include "game/world/VehicleMobileUi.h"
#include "physics/Components.h"
#include "physics/Physics.h"
#include <fstream>

namespace {

using game::world::GameManager_Tevro;
using game::world::VehicleMobileUi;

// A single world without a network, for rules that one peer decides alone. The registry is
// declared before the world because the world keeps a pointer to it and must be destroyed first.
struct Solo {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> w;
    Solo() {
        character_test::registerAll(reg);
        w = std::make_unique<engine::World>(engine::WorldDesc{
            .registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .name = "solo", .echoLog = false});
        game::setUpGameWorld(*w);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) w->step(character_test::kStep);
    }
    // Rounds to the nearest whole frame, so a float division that lands just under a whole number
    // does not lose a frame.
    void run(float s) { step(int(s / character_test::kStep + 0.5f)); }
    int count(std::string_view text) const {
        int n = 0;
        // The comparison adds 1 or 0, so this is the number of lines holding the text, however
        // often a line repeats it.
        for (const auto& l : w->log().lines()) n += l.text.find(text) != std::string::npos;
        return n;
    }
    // A manager whose fields are set before it wakes.
    GameManager_Tevro& manager(const std::function<void(GameManager_Tevro&)>& setUp = {}) {
        auto& go = w->createObject("Game Manager");
        // The object is off while the component is added and setUp fills the fields. Turning it on
        // afterwards is what wakes the manager, so its wake code sees the finished set-up. Adding
        // the component to an active object would wake it with default fields.
        go.setActive(false);
        auto& gm = go.addComponent<GameManager_Tevro>();
        if (setUp) setUp(gm);
        go.setActive(true);
        return gm;
    }
    engine::GameObject& point(const char* name, glm::vec3 at) {
        auto& p = w->createObject(name);
        p.transform().setPosition(at);
        return p;
    }
    // Takes the height of the walkable surface, not of the box centre. With the default thickness
    // of 0.2 and a top at y = 0, the centre goes to y = -0.1.
    engine::GameObject& ground(glm::vec3 top, glm::vec3 size = {4.0f, 0.2f, 4.0f}) {
        auto& g = w->createObject("Ground");
        g.transform().setPosition(top - glm::vec3(0.0f, size.y * 0.5f, 0.0f));
        g.addComponent<physics::BoxCollider>().setSize(size);
        return g;
    }
};

TEST(GameManager, ASecondManagerDestroysItselfAndDoesNothingMore) {
    Solo s;
    auto& first = s.manager();
    // Held as a Ref because the object is about to be destroyed: the Ref then reads null, where a
    // plain C++ reference would dangle.
    engine::Ref<engine::GameObject> second = s.manager([&](GameManager_Tevro& gm) {
        gm.bikeSpawnPoint = s.point("Bike Spawn", {}).ref();
        gm.Bikes = {"PlayerCapsule"};
    }).gameObject().ref();
    // The duplicate is looked at only after frames have run, which gives its destruction time to
    // take effect.
    s.step(2);
    EXPECT_EQ(GameManager_Tevro::Instance(*s.w), &first);
    EXPECT_EQ(second.get(), nullptr);
    // Waking logs this line once, so a total of 1 means the first manager logged it and the second
    // returned before reaching that step.
    EXPECT_EQ(s.count("HideEnterVehicleButton"), 1) << "the duplicate stops at once";
    EXPECT_EQ(s.count("Using bikeSpawnPoint for bike spawn"), 0) << "and loads no bike";
}

// One stored choice and the template it must lead to. An empty `selected` leaves the preference
// unwritten, which is a different case from storing 0.
struct SelectedCase {
    const char* name;
    std::optional<int> selected;
    bool loadsBike;  // index 0 is the bike, index 1 the capsule
};
// Lets the test framework print the case name in failures instead of raw bytes.
void PrintTo(const SelectedCase& c, std::ostream* os) { *os << c.name; }

class LoadBike : public ::testing::TestWithParam<SelectedCase> {};

TEST_P(LoadBike, LoadsTheSelectedBikeAsAPlainCopyWithTheOnScreenControls) {
    Solo s;
    if (GetParam().selected) s.w->prefs().setInt("selected", *GetParam().selected);
    // Each control sits on an object of its own, so the pointer comparisons below also catch two
    // controls wired the wrong way round.
    auto button = [&](const char* name) { return &s.w->createObject(name).addComponent<game::bike::UiButton_RFT_Pro>(); };
    GameManager_Tevro::MobileInputButtons controls{
        .AccelerateButton = button("A"), .ReverseButton = button("R"), .HandBrakeButton = button("H"),
        .SteeringLeftButton = button("L"), .SteeringRightButton = button("Rt"), .WheelieButton = button("W"),
        .joystick = &s.w->createObject("J").addComponent<engine::ui::FloatingJoystick>()};
    auto& gm = s.manager([&](GameManager_Tevro& gm) {
        gm.bikeSpawnPoint = s.point("Bike Spawn", {3.0f, 0.5f, 4.0f}).ref();
        gm.Bikes = {"Bike", "PlayerCapsule"};
        gm.mobileInputButtons = controls;
    });
    s.step(2);
    engine::GameObject* bike = gm.loadedBike();
    ASSERT_NE(bike, nullptr);
    // The tolerance leaves room for what physics may do to the copy during the two frames already
    // run.
    EXPECT_NEAR(glm::distance(bike->transform().position(), glm::vec3(3.0f, 0.5f, 4.0f)), 0.0f, 0.2f);
    auto* provider = bike->getComponentInChildren<game::bike::BikeInputProvider>(true);
    // The input provider tells the two templates apart: the bike has one and the capsule does not.
    // Its presence therefore shows which index was loaded.
    EXPECT_EQ(provider != nullptr, GetParam().loadsBike);
    if (provider) {
        EXPECT_EQ(provider->AccelerateButton.get(), controls.AccelerateButton.get());
        EXPECT_EQ(provider->ReverseButton.get(), controls.ReverseButton.get());
        EXPECT_EQ(provider->HandBrakeButton.get(), controls.HandBrakeButton.get());
        EXPECT_EQ(provider->SteeringLeftButton.get(), controls.SteeringLeftButton.get());
        EXPECT_EQ(provider->SteeringRightButton.get(), controls.SteeringRightButton.get());
        EXPECT_EQ(provider->WheelieButton.get(), controls.WheelieButton.get());
        EXPECT_EQ(provider->joystick.get(), controls.joystick.get());
        EXPECT_FALSE(game::world::vehicleIsSpawned(*provider)) << "never spawned: its seats offer nothing";
    }
    EXPECT_EQ(s.w->time().targetFrameRate, 60);
    EXPECT_EQ(s.count("GameManager: Camera viewport set to full screen"), 0) << "no main camera here";
}

// With two templates the valid indices are 0 and 1. An unwritten preference, 2 and -1 all end at
// index 0, so a stale or broken stored value still gives the player a bike.
INSTANTIATE_TEST_SUITE_P(Selected, LoadBike,
                         ::testing::Values(SelectedCase{"NeverWritten", std::nullopt, true},
                                           SelectedCase{"Second", 1, false},
                                           SelectedCase{"PastTheEnd", 2, true},
                                           SelectedCase{"Negative", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameManager, WithoutABikeSpawnPointNoBikeIsLoaded) {
    Solo s;
    // A template is listed, so the missing spawn point is the only reason for not loading.
    auto& gm = s.manager([](GameManager_Tevro& gm) { gm.Bikes = {"PlayerCapsule"}; });
    s.step(2);
    EXPECT_EQ(gm.loadedBike(), nullptr);
    EXPECT_EQ(s.count("[GameManager_Tevro] bikeSpawnPoint is null! Bike spawn may fail."), 1);
    EXPECT_EQ(s.count("[GameManager_Tevro] Cannot load bike - no valid bike spawn point found!"), 1);
}

TEST(GameManager, RewardsAddToTheBalanceAndHoldAtTheIntegerBounds) {
    // The cases cover an unwritten balance counting as 0 (0 + 50 = 50), a balance allowed to go
    // negative (10 - 30 = -20), and both ends of the range. INT_MAX - 5 + 10 would pass the top by
    // 5 and INT_MIN + 1 - 5 would pass the bottom by 4, so each must stop at its bound instead of
    // wrapping.
    const struct {
        std::optional<int> before;
        int amount, after;
    } cases[] = {{std::nullopt, 50, 50}, {10, -30, -20}, {INT_MAX - 5, 10, INT_MAX}, {INT_MIN + 1, -5, INT_MIN}};
    for (const auto& c : cases) {
        // A new world for each case, so the stored balance and the log count start from nothing.
        Solo s;
        if (c.before) s.w->prefs().setInt("Money", *c.before);
        s.manager().RewardPlayer(c.amount);
        EXPECT_EQ(s.w->prefs().getInt("Money", 0), c.after) << c.amount;
        // The logged total is the held value, not the raw sum.
        EXPECT_EQ(s.count(engine::format("Player rewarded {0} money. Total: {1}", c.amount, c.after)), 1);
    }
}

TEST(GameManager, SwitchesTheHudTheContextButtonsAndTheCamera) {
    Solo s;
    auto& onFoot = s.w->createObject("PlayerUI");
    auto& vehicle = s.w->createObject("VehicleUI");
    auto& enter = s.w->createObject("Enter");
    auto& passenger = s.w->createObject("Passenger");
    auto& cam = s.w->createObject("TPS Camera");
    auto& tps = cam.addComponent<game::character::TPSCameraController>();
    auto& gm = s.manager([&](GameManager_Tevro& gm) {
        gm.playerUi = onFoot.ref();
        gm.vehicleUi = vehicle.ref();
        gm.EnterVehicleButton = enter.ref();
        gm.PassengerEnterVehicleButton = passenger.ref();
    });
    // No frame has been stepped yet: the button is hidden during the wake itself.
    EXPECT_FALSE(enter.activeSelf()) << "hidden when the manager wakes";
    gm.ShowVehicleUI();
    EXPECT_FALSE(onFoot.activeSelf());
    EXPECT_TRUE(vehicle.activeSelf());
    gm.ShowPlayerUI();
    EXPECT_TRUE(onFoot.activeSelf());
    EXPECT_FALSE(vehicle.activeSelf());
    gm.ShowPassengerEnterVehicleButton();
    EXPECT_TRUE(passenger.activeSelf());
    EXPECT_EQ(s.count("ShowPassengerEnterVehicleButton"), 1);
    gm.HidePassengerEnterVehicleButton();
    EXPECT_FALSE(passenger.activeSelf());
    gm.ShowEnterVehicleButton();
    EXPECT_TRUE(enter.activeSelf());
    // Called with an empty reference, both methods must skip the object yet still log. That is why
    // the counts further down are 2 for a single visible switch each way.
    gm.ShowNpcPickupButton();  // no button set: only the logs
    gm.HideNpcPickupButton();
    auto& pickup = s.w->createObject("Pickup");
    gm.npcPickupButton = pickup.ref();
    gm.HideNpcPickupButton();
    EXPECT_FALSE(pickup.activeSelf());
    gm.ShowNpcPickupButton();
    EXPECT_TRUE(pickup.activeSelf());
    // The log search matches substrings, but these names do not overlap:
    // "ShowPassengerEnterVehicleButton" does not contain "ShowEnterVehicleButton", so each count
    // belongs to one method.
    for (const char* line : {"ShowEnterVehicleButton", "HidePassengerEnterVehicleButton"})
        EXPECT_EQ(s.count(line), 1) << line;
    EXPECT_EQ(s.count("ShowNpcPickupButton"), 2);
    EXPECT_EQ(s.count("HideNpcPickupButton"), 2);
    gm.disablePlayerCamera();
    EXPECT_TRUE(cam.activeSelf()) << "no camera set: nothing";
    // The same call is made before and after the field is set, which separates the empty-reference
    // path from the one that switches the camera's whole object off.
    gm.tPSCameraController = &tps;
    gm.disablePlayerCamera();
    EXPECT_FALSE(cam.activeSelf());
    gm.enablePlayerCamera();
    EXPECT_TRUE(cam.activeSelf());
}

TEST(VehicleControls, TheSettingChoosesButtonsOrJoystickAndASecondCopyGoes) {
    // Here -1 stands for a preference that was never written. It must act like 0 and show the
    // buttons, while 2 checks that any positive value, not only 1, picks the joystick.
    for (int setting : {-1, 0, 2}) {
        Solo s;
        if (setting >= 0) s.w->prefs().setInt("ControllerSettings", setting);
        auto& stick = s.w->createObject("Floating Joystick");
        auto& left = s.w->createObject("Steer Left");
        auto& right = s.w->createObject("Steer Right");
        auto& wheelie = s.w->createObject("Wheelie");
        auto& go = s.w->createObject("VehicleUI");
        // Kept off until the references are in place, since the component reads the setting and
        // switches these objects when it comes on.
        go.setActive(false);
        auto& ui = go.addComponent<VehicleMobileUi>();
        ui.foatingJoyStick = stick.ref();
        ui.steerButtons = {left.ref(), right.ref()};
        ui.wheelieButton = wheelie.ref();
        go.setActive(true);
        s.step(1);
        const bool joystick = setting > 0;
        EXPECT_EQ(stick.activeSelf(), joystick) << setting;
        EXPECT_EQ(left.activeSelf(), !joystick) << setting;
        EXPECT_EQ(right.activeSelf(), !joystick) << setting;
        ui.HideWheelieButton();
        EXPECT_FALSE(wheelie.activeSelf());
        ui.ShowWheelieButton();
        EXPECT_TRUE(wheelie.activeSelf());
        // Shown again with the setting changed: the other steering.
        s.w->prefs().setInt("ControllerSettings", joystick ? 0 : 1);
        // No frame is stepped between the toggle and the check, so the setting has to be read
        // again as the object is enabled, not only the first time it starts.
        go.setActive(false);
        go.setActive(true);
        EXPECT_EQ(stick.activeSelf(), !joystick) << setting;

        // The copy has no references set, and it must remove itself without replacing the first
        // instance.
        auto& copy = s.w->createObject("VehicleUI copy");
        copy.addComponent<VehicleMobileUi>();
        s.step(1);
        EXPECT_EQ(VehicleMobileUi::Instance(*s.w), &ui);
        EXPECT_EQ(s.w->find("VehicleUI copy"), nullptr);
    }
}

// ---- Respawn sequence on one peer (a plain character: this peer decides)

struct Respawn : ::testing::Test {
    Solo s;
    // These pointers are not owned. They refer to objects in the fixture's world and stay null
    // until makeCharacter runs.
    engine::GameObject* character = nullptr;
    physics::CapsuleCollider* capsule = nullptr;
    physics::BoxCollider* limb = nullptr;      // on while alive
    physics::BoxCollider* disabled = nullptr;  // off before the death, must stay off
    engine::MeshRenderer* mesh = nullptr;
    physics::Rigidbody* body = nullptr;
    engine::anim::Animator* animator = nullptr;

    GameManager_Tevro& gm(const std::function<void(GameManager_Tevro&)>& setUp = {}) { return s.manager(setUp); }

    // Builds the state a dead character is in when the sequence starts: body kinematic and
    // animator off. The release has to reverse both, so a test can tell that it ran.
    void makeCharacter(glm::vec3 at) {
        character = &s.w->createObject("Hero");
        character->transform().setPosition(at);
        body = &character->addComponent<physics::Rigidbody>();
        body->setIsKinematic(true);
        capsule = &character->addComponent<physics::CapsuleCollider>();
        // Two colliders on the same child, one on and one off, so that restoring the saved states
        // can be told apart from simply enabling everything.
        auto& child = s.w->createObject("Limb", &character->transform());
        limb = &child.addComponent<physics::BoxCollider>();
        disabled = &child.addComponent<physics::BoxCollider>();
        disabled->setEnabled(false);
        mesh = &child.addComponent<engine::MeshRenderer>();
        animator = &character->addComponent<engine::anim::Animator>();
        animator->setEnabled(false);
        // Covers the limb as well. If its colliders counted as ground, the placement probes could
        // meet the character itself and settle it on its own body.
        character->setLayerRecursively(9);  // "Character": not ground
    }
};

TEST_F(Respawn, HidesForASecondKeepingOnlyTheCapsuleThenRestoresWhatWasOn) {
    auto& point = s.point("Spawn A", {20.0f, 0.0f, 0.0f});
    s.ground({20.0f, 0.0f, 0.0f});
    auto& m = gm([&](GameManager_Tevro& g) { g.playerSpawnPoints = {point.ref()}; });
    makeCharacter({0.0f, 5.0f, 0.0f});
    m.StartPlayerRespawnSequence(character);
    // 0.9 s falls inside the one-second hidden phase, and the next 1.0 s runs past its end and
    // through placement and release.
    s.run(0.9f);
    EXPECT_FALSE(mesh->enabled());
    EXPECT_FALSE(limb->enabled());
    EXPECT_TRUE(capsule->enabled()) << "the character's own capsule stays";
    s.run(1.0f);
    EXPECT_TRUE(mesh->enabled());
    EXPECT_TRUE(limb->enabled());
    EXPECT_FALSE(disabled->enabled()) << "what was off before stays off";
    EXPECT_FALSE(body->isKinematic()) << "released";
    EXPECT_TRUE(animator->enabled());
    const glm::vec3 at = character->transform().position();
    EXPECT_NEAR(glm::distance(glm::vec2(at.x, at.z), glm::vec2(20.0f, 0.0f)), 0.0f, 0.05f) << "at the spawn point";
    // A range rather than an exact height, because the body is no longer kinematic and physics has
    // been moving it since the release.
    EXPECT_GT(at.y, 0.4f) << "on the ground";
    EXPECT_LT(at.y, 1.1f);
    EXPECT_EQ(s.count("[GameManager_Tevro] Player respawn finalization complete: Hero"), 1);
    // A finished sequence must also leave the running list, not just complete its steps.
    EXPECT_EQ(m.runningRespawns(), 0u);
}

// A layout of surfaces around one spawn point and the height it must produce. Distances are
// relative to the point, so expectedHeight is the met surface plus half a metre: a surface 1.5 m
// below gives -1.0.
struct PlacementCase {
    const char* name;
    float groundBelow;    // metres under the spawn point; <0: no ground
    float roofAbove;      // a ledge this far above the point; 0: none
    bool holeUnder;       // ground only 0.2 m forward
    float expectedHeight; // the character's height over the spawn point before it falls
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placement : public Respawn, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, SettlesHalfAMetreOverTheFirstSurfaceTheProbesMeet) {
    const PlacementCase& c = GetParam();
    const glm::vec3 spawn{30.0f, 10.0f, 0.0f};
    auto& point = s.point("Spawn", spawn);
    if (c.groundBelow >= 0.0f && !c.holeUnder) s.ground(spawn - glm::vec3(0.0f, c.groundBelow, 0.0f));
    // The block is 1 m deep and centred 0.6 m forward, so it covers 0.1 m to 1.1 m. A probe
    // straight down from the point misses it, while one 0.2 m forward meets it.
    if (c.holeUnder) s.ground(spawn + glm::vec3(0.0f, 0.0f, 0.6f), {1.0f, 0.2f, 1.0f});
    // Added on top of the ground, so the ledge case has two surfaces and shows which of them wins.
    if (c.roofAbove > 0.0f) s.ground(spawn + glm::vec3(0.0f, c.roofAbove, 0.0f));
    auto& m = gm([&](GameManager_Tevro& g) { g.playerSpawnPoints = {point.ref()}; });
    makeCharacter({0.0f, 2.0f, 0.0f});
    // Watch the height the placement leaves before the release lets it fall.
    float placedY = 0.0f;
    m.StartPlayerRespawnSequence(character);
    // Height is read after each frame and the loop ends with the frame that logs the placement, so
    // the last reading is the placed height. The limit of 200 frames ends the loop if that line
    // never appears, and the height check then fails instead of hanging.
    for (int i = 0; i < 200 && s.count("Enhanced ground placement complete for: Hero") == 0; ++i) {
        s.step(1);
        placedY = character->transform().position().y;
    }
    EXPECT_NEAR(placedY - spawn.y, c.expectedHeight, 0.02f);
}

// Together the cases bound the probe. It starts more than 2.5 m above the point, as the ledge is
// met first (2.5 + 0.5 = 3.0), and it ends between 1.5 m and 2.5 m below. When nothing is met the
// character is left 1.5 m above the point. In the hole case the forward surface is level with the
// point, hence 0.5.
INSTANTIATE_TEST_SUITE_P(
    Probes, Placement,
    ::testing::Values(PlacementCase{"GroundOneAndAHalfBelow", 1.5f, 0.0f, false, -1.0f},
                      PlacementCase{"GroundTwoAndAHalfBelowIsMissed", 2.5f, 0.0f, false, 1.5f},
                      PlacementCase{"LedgeAboveIsMetFirst", 0.0f, 2.5f, false, 3.0f},
                      PlacementCase{"HoleUnderGroundForward", 0.0f, 0.0f, true, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Respawn, ChoosesASpawnPointTheFallbackOrStaysInPlace) {
    {
        auto& bikeSpawn = s.point("Bike Spawn", {-20.0f, 0.0f, 5.0f});
        s.ground({-20.0f, 0.0f, 5.0f});
        auto& m = gm([&](GameManager_Tevro& g) {
            // Two empty references, not an empty list: the fallback must depend on how many
            // entries are usable, not on the list's size.
            g.playerSpawnPoints = {engine::Ref<engine::GameObject>(), engine::Ref<engine::GameObject>()};
            g.bikeSpawnPoint = bikeSpawn.ref();
        });
        makeCharacter({0.0f, 3.0f, 0.0f});
        m.StartPlayerRespawnSequence(character);
        // Long enough to pass the one-second wait and the move to the chosen point.
        s.run(1.3f);
        EXPECT_NEAR(character->transform().position().x, -20.0f, 1e-3f) << "every point none: the bike spawn";
        EXPECT_EQ(s.count("[GameManager_Tevro] Using bikeSpawnPoint as fallback for player respawn"), 1);
    }
    {
        // A separate world, because the manager is a single instance: a second one in the
        // fixture's world would destroy itself.
        Solo quiet;
        auto& m = quiet.manager([](GameManager_Tevro& g) {
            g.useBikeSpawnAsFallback = false;
            g.enableRespawnDebug = false;
        });
        quiet.ground({5.0f, 0.0f, 5.0f});
        auto& hero = quiet.w->createObject("Hero");
        // Starts level with the surface, so ending at 0.5 proves that placement still ran although
        // no spawn point was found.
        hero.transform().setPosition({5.0f, 0.0f, 5.0f});
        // There is no rigidbody, so nothing pulls the character down after the release and the
        // settled height can be checked closely.
        hero.addComponent<physics::CapsuleCollider>();
        hero.setLayer(9);
        quiet.step(1);
        // Marks where the log stood before the sequence, so that messages from the manager's own
        // start are not compared.
        const std::size_t before = quiet.w->log().lines().size();
        m.StartPlayerRespawnSequence(&hero);
        quiet.run(1.3f);
        EXPECT_NEAR(hero.transform().position().x, 5.0f, 1e-3f) << "in place";
        EXPECT_NEAR(hero.transform().position().y, 0.5f, 0.02f) << "still settled on the ground";
        std::vector<std::string> lines;
        for (std::size_t i = before; i < quiet.w->log().lines().size(); ++i)
            if (quiet.w->log().lines()[i].text.find("GameManager_Tevro") != std::string::npos)
                lines.push_back(quiet.w->log().lines()[i].text);
        // Compares the whole filtered list, so an extra line or a changed order fails too.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "[GameManager_Tevro] No valid player spawn points found! Player respawn may fail.",
                             "[GameManager_Tevro] No spawn point found! Re-enabling player at current position."}))
            << "without the debug flag only the warning and the error";
    }
}

TEST_F(Respawn, AnInactiveManagerStartsNothing) {
    auto& m = gm();
    makeCharacter({0.0f, 5.0f, 0.0f});
    // Switched off after it has woken, so the call reaches a fully set-up manager that may not run
    // sequences. The character must stay visible, since nothing would bring it back.
    m.gameObject().setActive(false);
    m.StartPlayerRespawnSequence(character);
    EXPECT_EQ(m.runningRespawns(), 0u);
    EXPECT_TRUE(mesh->enabled());
}

TEST_F(Respawn, ASecondRevivalCancelsTheFirst) {
    auto& point = s.point("Spawn A", {20.0f, 0.0f, 0.0f});
    s.ground({20.0f, 0.0f, 0.0f});
    auto& m = gm([&](GameManager_Tevro& g) { g.playerSpawnPoints = {point.ref()}; });
    makeCharacter({0.0f, 5.0f, 0.0f});
    m.StartPlayerRespawnSequence(character);
    // Restarts at 0.6 s, while the first chain is still waiting and the character is already
    // hidden.
    s.run(0.6f);
    m.StartPlayerRespawnSequence(character);
    // One and not two: the new chain replaces the old one for the same character.
    EXPECT_EQ(m.runningRespawns(), 1u);
    // Now 1.2 s after the first start but only 0.6 s after the second. Had the first chain lived
    // on, it would have moved and shown the character at 1.0 s.
    s.run(0.6f);
    EXPECT_FALSE(mesh->enabled()) << "the second chain's wait runs";
    EXPECT_NEAR(character->transform().position().x, 0.0f, 1e-3f) << "the first chain moved nothing";
    s.run(1.0f);
    // The second start found the mesh already hidden. Had it recorded the states afresh, it would
    // have saved "off" and the mesh would never return, so the states saved by the first start
    // must be kept.
    EXPECT_TRUE(mesh->enabled());
    EXPECT_FALSE(disabled->enabled()) << "the first chain's saved states survive the cancel";
    // A single line each for enabling and finishing shows that the cancelled chain did not run its
    // later steps.
    EXPECT_EQ(s.count("[GameManager_Tevro] Enabling player after respawn at"), 1);
    EXPECT_EQ(s.count("[GameManager_Tevro] Player respawn finalization complete: Hero"), 1);
}

// ---- A host and a client run the sequence for the client's character

TEST(RespawnOnline, EveryPeerEndsAtThePointTheOwnerDrew) {
    // One client, so peer 0 is the host and peer 1 the client that owns the character.
    character_test::NetPeers peers(1);
    auto* onHost = peers.spawn(1, {0.0f, 0.02f, 0.0f});
    ASSERT_NE(onHost, nullptr);
    // Lets the spawn reach the client before its copy is looked up.
    peers.run(0.3f);
    auto* onClient = peers.copy(1, onHost->networkObjectId());
    ASSERT_NE(onClient, nullptr);
    // Far-apart points, listed in opposite orders: peers that each drew would disagree.
    const glm::vec3 at[] = {{-40.0f, 0.0f, 20.0f}, {-20.0f, 0.0f, 20.0f}, {20.0f, 0.0f, 20.0f}, {40.0f, 0.0f, 20.0f}};
    for (std::size_t p = 0; p < 2; ++p) {
        auto* gm = GameManager_Tevro::Instance(*peers.worlds[p]);
        ASSERT_NE(gm, nullptr);
        gm->playerSpawnPoints.clear();
        for (int i = 0; i < 4; ++i) {
            auto& pt = peers.worlds[p]->createObject("Point");
            // The host's list is reversed: index 0 is x = 40 there and x = -40 on the client. Even
            // drawing the same index on both would give different places.
            pt.transform().setPosition(at[p == 0 ? 3 - i : i]);
            gm->playerSpawnPoints.push_back(pt.ref());
        }
    }
    // Each peer starts the sequence on its own copy, and the two runs have to agree through the
    // owner's choice.
    GameManager_Tevro::Instance(*peers.worlds[0])->StartPlayerRespawnSequence(&onHost->gameObject());
    GameManager_Tevro::Instance(*peers.worlds[1])->StartPlayerRespawnSequence(&onClient->gameObject());
    peers.run(0.5f);
    EXPECT_FALSE(onClient->enabled()) << "the controller is off while hidden";
    EXPECT_FALSE(onHost->enabled());
    // Movement is blocked by hand while the character is hidden, so the checks after the respawn
    // prove that the sequence resets both flags instead of finding them untouched.
    onClient->DisableAllMove = true;
    onClient->CanMove = false;
    peers.run(2.0f);
    EXPECT_TRUE(onClient->enabled());
    if (auto* ragdoll = onClient->getComponent<game::character::AdvancedRagdollController>()) {
        EXPECT_FALSE(ragdoll->RagdollBones.empty());
        EXPECT_FALSE(ragdoll->RagdollEnabled);
        // After a respawn the bones must follow the animation again: kinematic, and without
        // collisions that could push against the character's own capsule.
        for (const auto& bone : ragdoll->RagdollBones)
            if (auto* b = bone.get()) {
                EXPECT_TRUE(b->isKinematic());
                EXPECT_FALSE(b->detectCollisions());
            }
    }
    EXPECT_FALSE(onClient->DisableAllMove);
    EXPECT_TRUE(onClient->CanMove);
    const glm::vec3 mine = onClient->transform().position();
    bool atAPoint = false;
    // Height is left out because the character stands above the point. The points are at least 20
    // m apart, so a 0.3 m radius cannot match two of them.
    for (const glm::vec3& p : at) atAPoint = atAPoint || glm::distance(glm::vec2(mine.x, mine.z), glm::vec2(p.x, p.z)) < 0.3f;
    EXPECT_TRUE(atAPoint) << "the owner is at a spawn point";
    // Height is included here: the host's copy must match the owner's full position, not just the
    // chosen point.
    EXPECT_LT(glm::distance(onHost->transform().position(), mine), 0.3f) << "the host shows the owner's point";
    // The log line comes from the drawing step, so its absence on the host shows that the host
    // took the position from the owner and did not happen to draw the same point.
    EXPECT_FALSE(peers.logged(0, "Using player spawn point")) << "only the owner draws";
    EXPECT_TRUE(peers.logged(1, "Using player spawn point"));
}

}  // namespace

// ---- The gameplay scene's content

TEST(GameplayScene, WiresTheManagerTheHudsTheMenuAndTheCrashWall) {
    Solo s;
    std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/gameplay.json");
    ASSERT_TRUE(s.w->scenes().loadSceneFromJson(engine::Json::parse(in), "gameplay", 3));
    s.step(2);
    auto* gm = GameManager_Tevro::Instance(*s.w);
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->playerSpawnPoints.size(), 4u);
    // Checks each reference as well as the count, since an entry whose object is missing from the
    // scene would still add to the size.
    for (const auto& p : gm->playerSpawnPoints) EXPECT_NE(p.get(), nullptr);
    ASSERT_NE(gm->bikeSpawnPoint.get(), nullptr);
    EXPECT_EQ(gm->Bikes, (std::vector<std::string>{"Bike"}));
    EXPECT_NE(gm->loadedBike(), nullptr);
    const auto& b = gm->mobileInputButtons;
    for (const auto* r : {&b.AccelerateButton, &b.ReverseButton, &b.HandBrakeButton, &b.SteeringLeftButton,
                          &b.SteeringRightButton, &b.WheelieButton})
        EXPECT_NE(r->get(), nullptr);
    EXPECT_NE(b.joystick.get(), nullptr);
    for (const auto* r : {&gm->playerUi, &gm->vehicleUi, &gm->EnterVehicleButton, &gm->PassengerEnterVehicleButton,
                          &gm->npcPickupButton})
        EXPECT_NE(r->get(), nullptr);
    EXPECT_NE(gm->tPSCameraController.get(), nullptr);
    // The line appears once here because the scene has a main camera; the solo worlds above have
    // none and log nothing.
    EXPECT_EQ(s.count("GameManager: Camera viewport set to full screen"), 1);
    EXPECT_EQ(engine::Camera::main(*s.w)->rect, (engine::Rect{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_NE(VehicleMobileUi::Instance(*s.w), nullptr);
    EXPECT_FALSE(gm->vehicleUi->activeSelf()) << "the vehicle HUD waits for a seat";
    std::vector<std::string> names;
    // Collects direct children only, so a control moved deeper in the hierarchy would fail the
    // check below.
    for (engine::Transform* t : gm->vehicleUi->transform().children()) names.push_back(t->gameObject().name());
    for (const char* name : {"Accelerate", "Brake", "Handbrake", "Steer Left", "Steer Right", "Wheelie", "Cut",
                             "Floating Joystick", "NpcPickupButton"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // The HUD child checked above is named "Brake", but this control is bound to an object named
    // "Reverse". They are separate names, and renaming one does not satisfy the check on the
    // other.
    EXPECT_EQ(b.ReverseButton->gameObject().name(), "Reverse");
    EXPECT_NE(s.w->find("ModMenuSpawner/OpenMenuButton"), nullptr);
    // The host's menu bike: 5 m ahead of the first player spawner; the wall 20 to 30 m beyond it.
    engine::GameObject* wall = s.w->find("Crash Wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->layer(), physics::nameToLayer(*s.w, "Walls"));
    engine::GameObject* first = s.w->findAllWithTag("Spawner").front();
    const glm::vec3 bike = first->transform().position() + first->transform().forward() * 5.0f;
    // Projects the offset onto the spawner's forward direction, so only the distance ahead counts
    // and a sideways shift is ignored. A wall 30 m in front of the spawner is 25 m beyond the
    // bike.
    const float ahead = glm::dot(wall->transform().position() - bike, first->transform().forward());
    EXPECT_GE(ahead, 20.0f);
    EXPECT_LE(ahead, 30.0f);
}

TEST(GameManager, ReportsTheSpawnPoints) {
    const struct {
        bool bikePoint, secondPoint, fallback;
        std::vector<std::string> lines;
    } cases[] = {
        {true, true, true, {"✅ Bike Spawn Point: Bike Spawn at (1.00, 2.00, 3.00)", "✅ Player Spawn Point 0: P at (0.00, 0.00, 0.00)",
                            "✅ Player Spawn Point 1: Q at (0.00, 0.00, 0.00)", "📊 Valid Player Spawn Points: 2/2"}},
        {false, false, true, {"❌ Bike Spawn Point is not assigned!", "✅ Player Spawn Point 0: P at (0.00, 0.00, 0.00)",
                              "⚠️ Player Spawn Point 1 is null", "📊 Valid Player Spawn Points: 1/2"}},
    };
    for (const auto& c : cases) {
        Solo s;
        auto& gm = s.manager();
        if (c.bikePoint) gm.bikeSpawnPoint = s.point("Bike Spawn", {1.0f, 2.0f, 3.0f}).ref();
        // An empty reference keeps its place in the list: it is reported by index and counted in
        // the total but not among the valid ones, which gives 1/2.
        gm.playerSpawnPoints = {s.point("P", {}).ref(),
                                c.secondPoint ? s.point("Q", {}).ref() : engine::Ref<engine::GameObject>()};
        gm.ValidateSpawnPointSetup();
        EXPECT_EQ(s.count("=== GameManager_Tevro Spawn Point Validation ==="), 1);
        for (const auto& l : c.lines) EXPECT_EQ(s.count(l), 1) << l;
        // The header holds only short runs of equals signs, so this long run can match nothing but
        // the closing line.
        EXPECT_EQ(s.count("====================================="), 1);
    }
    // An empty list takes a different path from a list with empty entries. No bike point is
    // assigned in either run, so the announced outcome follows the flag alone.
    for (bool fallback : {true, false}) {
        Solo s;
        auto& gm = s.manager([&](GameManager_Tevro& g) { g.useBikeSpawnAsFallback = fallback; });
        gm.ValidateSpawnPointSetup();
        EXPECT_EQ(s.count("⚠️ No Player Spawn Points assigned!"), 1);
        EXPECT_EQ(s.count("ℹ️ Will use bike spawn point as fallback for player respawn"), fallback ? 1 : 0);
        EXPECT_EQ(s.count("❌ No fallback enabled - player respawn will fail!"), fallback ? 0 : 1);
    }
}
