// The character core's set-up, health hooks and guards.
#include <cmath>

#include "CharacterFixture.h"
#include "engine/core/Camera.h"
#include "game/character/KQGameManager.h"
#include "game/character/TPSCameraController.h"
#include "game/character/Weapon.h"
#include "physics/Physics.h"

namespace {

using namespace game::character;
using character_test::CharacterWorld;
using character_test::kStep;

TEST(Core, GroundAndWallMasksAreFilledOnlyWhenEmpty) {
    CharacterWorld f;
    const uint32_t defaults = physics::layerMask(f.w(), {"Default", "Terrain", "Walls", "VehicleMeshCollider", "Vehicle"});
    EXPECT_EQ(static_cast<uint32_t>(f.ch->WhatIsGround), defaults);
    EXPECT_EQ(static_cast<uint32_t>(f.ch->WhatIsWall), defaults);
    auto* go = f.w().instantiate("Player");
    auto& bare = f.w().createObject("Custom");
    // The object is switched off while it is put together, so the controller's set-up does not run
    // until line by line assignment is done and WhatIsGround already holds 256. WhatIsWall is left
    // empty on purpose to show that each mask is judged separately.
    bare.setActive(false);
    bare.addComponent<physics::Rigidbody>();
    auto& c = bare.addComponent<KQCharacterController>();
    c.WhatIsGround = 256;
    bare.setActive(true);
    EXPECT_EQ(c.WhatIsGround, 256) << "a set mask stays";
    EXPECT_EQ(static_cast<uint32_t>(c.WhatIsWall), defaults);
    // These helper transforms are looked up on a freshly instantiated Player, which has to have
    // them as soon as it exists, without any step of the world.
    for (const char* helper : {"Direction Transform", "Left Hand Target", "Right Hand Target", "Left Hand IK Position",
                               "Right Hand IK Position"})
        EXPECT_NE(go->transform().find(helper), nullptr) << helper;
}

TEST(Core, WithoutHealthTheCharacterNeverDiesAndAKillLogsTheError) {
    CharacterWorld f;
    f.w().destroyImmediate(*f.health());
    // The component is destroyed and the controller's reference to it cleared as well, so every
    // later health query meets a character with no health at all.
    f.ch->CharacterHealth.reset();
    f.run(0.1f);
    EXPECT_FALSE(f.ch->IsDead);
    f.ch->KillCharacter();
    EXPECT_FALSE(f.ch->IsDead);
    EXPECT_TRUE(f.w().log().contains("Unable to kill the character as there is no KQ Health component attached to it."));
    // There is no expectation after this call: it passes by returning normally although there is
    // no health component to take the damage.
    f.ch->TakeDamage(50.0f, {});  // nothing to ask
}

TEST(Core, DeathByHealthAndRevival) {
    CharacterWorld f;
    auto* r = f.ragdoll();
    // The layer is stored before the damage, because death moves the character to layer 2 and
    // revival has to bring back the earlier one.
    const int layer = f.ch->gameObject().layer();
    f.health()->DoDamage(150.0f, {});
    f.run(0.1f);
    EXPECT_TRUE(f.ch->IsDead);
    EXPECT_EQ(r->State, RagdollState::Animated) << "RagdollWhenDie off leaves the ragdoll alone";
    EXPECT_TRUE(f.animator()->getBool("Die"));
    EXPECT_EQ(f.ch->gameObject().layer(), 2);
    EXPECT_TRUE(f.ch->coll->isTrigger());
    EXPECT_TRUE(f.rb->isKinematic());
    f.run(5.0f);  // the server's respawn timer
    EXPECT_TRUE(f.ch->IsDead) << "the game manager revives 1 s into its sequence";
    // The times add up: at 5.1 s after the hit the 5 s timer has run out but the character is
    // still dead, and at 6.2 s the further second of the sequence has passed too and it lives.
    f.run(1.1f);
    EXPECT_FALSE(f.ch->IsDead);
    EXPECT_EQ(f.ch->gameObject().layer(), layer);
    EXPECT_FALSE(f.ch->coll->isTrigger());
    EXPECT_FALSE(f.rb->isKinematic());
    EXPECT_FLOAT_EQ(f.health()->Health(), 100.0f);
    EXPECT_EQ(f.animator()->getCurrentStateInfo(0).name, "WalkingBlend");
    EXPECT_TRUE(f.w().log().contains("Player has respawned"));
}

// CanMove serves as the marker. It is false on a living character, and a revival that went through
// would give movement back, so it must still be false afterwards.
TEST(Core, RevivingALivingCharacterChangesNothing) {
    CharacterWorld f;
    f.ch->CanMove = false;
    f.ch->RessurectCharacter();
    EXPECT_FALSE(f.ch->CanMove);
    EXPECT_FALSE(f.w().log().contains("Player has respawned"));
}

TEST(Core, RevivalResetsOnlyTheCameraThatFollowsTheCharacter) {
    CharacterWorld f;
    auto* cam = f.w().findFirstObjectOfType<TPSCameraController>(true);
    auto* other = f.w().instantiate("Player", {.position = glm::vec3(6, 0.02f, 0)})->getComponent<KQCharacterController>();
    f.run(0.2f);
    engine::Transform& camTransform = cam->mCamera->transform();
    const auto tilt = engine::quat::euler(10, 20, 0);
    // The flag is set directly because reviving a living character does nothing. This reaches the
    // revival code without waiting for damage and respawn timers.
    other->IsDead = true;
    // The tilt gives the camera a rotation that a reset would visibly remove. Reviving the other
    // character must keep it; reviving the followed one must return the local rotation to
    // identity.
    camTransform.setLocalRotation(tilt);
    other->RessurectCharacter();
    EXPECT_TRUE(engine::quat::approxEqual(camTransform.localRotation(), tilt)) << "not the followed character";
    f.ch->IsDead = true;
    f.ch->RessurectCharacter();
    EXPECT_TRUE(engine::quat::approxEqual(camTransform.localRotation(), glm::quat(1, 0, 0, 0)));
}

TEST(Core, NonFiniteInputsAndAimPointsNeverReachTheBody) {
    CharacterWorld f;
    // The default input is switched off so that it cannot overwrite the values passed in by hand
    // before they are checked.
    f.ch->UseDefaultControllerInput = false;
    f.ch->_Move(std::nanf(""), INFINITY, true);
    EXPECT_EQ(f.ch->HorizontalX, 0.0f);
    EXPECT_EQ(f.ch->VerticalY, 0.0f);
    f.ch->SetMoveInput(std::nanf(""), 1.0f, 0.0f);
    EXPECT_EQ(f.ch->HorizontalX, 0.0f);
    f.ch->SwitchToItem(0, true);
    f.ch->FiringMode = true;
    // One NaN component is enough to spoil any direction computed from the look point, and from
    // there it could spread into the body's rotation, velocity and position.
    f.ch->LookAtPosition = {std::nanf(""), 0.0f, 0.0f};
    f.ch->IsMoving = true;
    // Fire mode is set again on each callback so that the character keeps turning toward the bad
    // look point for the whole run, even if something in between ends the mode.
    f.run(0.3f, [&] { f.ch->FiringMode = true; });
    const glm::vec3 v = f.rb->velocity();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    const glm::vec3 p = f.position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// The wielding id is 3 with an item in each hand and 0 with none. Emptying the right hand with -1
// must clear the left one too, so no state remains in which only the left hand still holds its
// item.
TEST(Items, SwitchingTheRightHandToNothingEmptiesBothAndBothFullNeverAims) {
    CharacterWorld f;
    f.ch->SwitchToItem(0, true);
    f.ch->SwitchToItem(0, false);
    EXPECT_EQ(f.ch->GetWieldingID(), 3);
    f.ch->FiringMode = true;
    f.ch->UseWeaponRightHand(false, false, true, true);
    EXPECT_FALSE(f.ch->IsAiming);
    f.ch->SwitchToItem(-1, true);
    EXPECT_EQ(f.ch->CurrentItemIDLeftHand, -1);
    EXPECT_EQ(f.ch->GetWieldingID(), 0);
    EXPECT_EQ(f.ch->GetCurrentWeaponLookDirection(true), glm::vec3(0, 1, 0)) << "an empty hand looks up";
}

// The last argument marks the press and the one before it the held button. Aiming must follow the
// press alone, so a second press is needed to leave it.
TEST(Items, MobileAimTogglesOnThePressNotEveryHeldFrame) {
    CharacterWorld f;
    auto& w = f.w().createObject("Gun").addComponent<Weapon>();
    f.ch->Inventory->AddItem(w);
    f.ch->SwitchToItem(f.ch->Inventory->lastId(), true);
    KQGameManager::SetMobileControls(f.w(), true);
    f.ch->FiringMode = true;
    // The same press is first offered to the empty left hand. If that call toggled as well, the
    // two toggles would cancel out and the character would not be aiming below.
    f.ch->UseWeaponLeftHand(false, false, true, true);
    f.ch->UseWeaponRightHand(false, false, true, true);
    EXPECT_TRUE(f.ch->IsAiming) << "one press, one toggle";
    f.ch->UseWeaponRightHand(false, false, true, false);
    f.ch->UseWeaponRightHand(false, false, true, false);
    EXPECT_TRUE(f.ch->IsAiming) << "holding does not toggle";
    f.ch->UseWeaponRightHand(false, false, true, true);
    EXPECT_FALSE(f.ch->IsAiming);
}

TEST(Items, AWeaponWithoutAnAimModeNeverAimsAndLowRightHandWeightNeverFires) {
    CharacterWorld f;
    auto& w = f.w().createObject("Gun").addComponent<Weapon>();
    w.AimMode = WeaponAimMode::None;
    f.ch->Inventory->AddItem(w);
    f.ch->SwitchToItem(f.ch->Inventory->lastId(), true);
    f.ch->FiringMode = true;
    // The arms' weight is full and the fire rate timer is filled below, so the right hand's weight
    // of 0.4 is the only thing left that can hold back the shot.
    f.ch->ArmsWeightIK = 1.0f;
    f.ch->RightHandWeightIK = 0.4f;
    w.CurrentFireRateToShoot = 1.0f;
    f.ch->DefaultUseOfAllItems(true, true, false, true, true, false);
    EXPECT_FALSE(f.ch->IsAiming);
    EXPECT_EQ(w.BulletsAmounts, 30) << "no shot while the right hand's weight is low";
    // Only the weight is raised, and the next call takes one round, from 30 to 29. The limit
    // therefore lies somewhere between 0.4 and 0.9.
    f.ch->RightHandWeightIK = 0.9f;
    f.ch->DefaultUseOfAllItems(true, true, false, false, false, false);
    EXPECT_EQ(w.BulletsAmounts, 29);
}

}  // namespace
