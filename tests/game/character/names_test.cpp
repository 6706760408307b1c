// Calls by method name (animation events and delayed calls) reach the character's parts.
#include <filesystem>
#include <functional>

#include "CharacterFixture.h"
#include "game/character/Weapon.h"

namespace {

using character_test::CharacterWorld;
using character_test::kStep;
using game::character::RagdollState;

// One row of the table: before puts the character in a state the call has to change, and acted
// tells whether it did. Without that preparation a call that does nothing could pass, since
// several of the expected values may already hold at spawn.
struct ByName {
    const char* method;
    std::function<void(CharacterWorld&)> before;
    std::function<bool(CharacterWorld&)> acted;
};

// The emitBulletShell row has no result to read, so its acted returns true and the row checks only
// that the name resolves and the call comes back.
TEST(ByName, EveryNamedCallResolvesAndActs) {
    const std::vector<ByName> cases{
        {"enableMove", [](auto& f) { f.ch->DisableAllMove = true, f.ch->CanMove = false; },
         [](auto& f) { return !f.ch->DisableAllMove && f.ch->CanMove; }},
        {"disableMove", [](auto&) {}, [](auto& f) { return !f.ch->CanMove; }},
        {"startRolling", [](auto&) {}, [](auto& f) { return f.ch->IsRolling && !f.ch->FiringModeIK; }},
        {"stopRolling", [](auto& f) { f.ch->startRolling(); },
         [](auto& f) { return !f.ch->IsRolling && f.ch->CanMove && f.ch->FiringModeIK; }},
        {"reloadRightHandWeapon", [](auto& f) { f.ch->IsReloading = true; }, [](auto& f) { return !f.ch->IsReloading; }},
        {"reloadLeftHandWeapon", [](auto& f) { f.ch->IsReloading = true; }, [](auto& f) { return !f.ch->IsReloading; }},
        {"emitBulletShell", [](auto&) {}, [](auto&) { return true; }},
        {"_disablejump", [](auto& f) { f.ch->IsJumping = true; }, [](auto& f) { return !f.ch->IsJumping; }},
        {"_enableCanJump", [](auto& f) { f.ch->CanJump = false, f.ch->IsGrounded = false; },
         [](auto& f) { return f.ch->CanJump; }},
        {"DisableToPickUpItemBoolean", [](auto& f) { f.ch->ToPickupItem = true; },
         [](auto& f) { return !f.ch->ToPickupItem; }},
        {"EnableMove", [](auto& f) { f.ch->DisableAllMove = true; }, [](auto& f) { return !f.ch->DisableAllMove; }},
        {"EnablePhysicalDamage", [](auto& f) { f.ch->PhysicalDamage = false; }, [](auto& f) { return f.ch->PhysicalDamage; }},
    };
    for (const ByName& c : cases) {
        SCOPED_TRACE(c.method);
        CharacterWorld f;
        // Checked before the call, so a name that does not resolve is reported as such and not as
        // a wrong state afterwards.
        ASSERT_NE(f.ch->type().findMethod(c.method), nullptr);
        // Set ahead of c.before, so a row's own preparation has the last word on the flags.
        f.ch->DisableAllMove = true;  // no input step interferes
        c.before(f);
        f.ch->invoke(c.method, 0.0f);
        // The request has zero delay; this step gives it the chance to run before acted looks.
        f.w().step(kStep);
        EXPECT_TRUE(c.acted(f));
    }
}

TEST(ByName, TheRagdollSetUpAndWaitCallsResolve) {
    CharacterWorld f;
    auto* r = f.ragdoll();
    // Emptied first, so bones found after the step can only come from the set-up that was called
    // by name.
    r->RagdollBones.clear();
    r->invoke("StartAdvancedRagdollController", 0.0f);
    f.w().step(kStep);
    EXPECT_FALSE(r->RagdollBones.empty());
    // The state is forced and given a step of its own, so the controller is already handling a
    // ragdoll when the wait call arrives.
    r->State = RagdollState::Ragdolled;
    f.w().step(kStep);
    r->invoke("SetWaitStablePositionInvoked", 0.0f);
    f.w().step(kStep);
    f.w().step(kStep);
    EXPECT_EQ(r->State, RagdollState::BlendToAnim) << "waited, then blends back";
}

// Reads the event names from the clip files themselves, so a new clip event without a receiver
// fails here without any change to the test.
TEST(ByName, EveryCharacterClipEventHasAReceiver) {
    CharacterWorld f;
    // Every clip file of the content that the character can play.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GARUPA_CONTENT_DIR) + "/anim/clips")) {
        std::ifstream in(entry.path());
        const engine::Json clip = engine::Json::parse(in);
        if (!clip.contains("events")) continue;
        for (const auto& e : clip["events"]) {
            const std::string fn = e["function"];
            // A prefix test: rfind from position 0 can match only at the start. "EmoteWave" would
            // be skipped, "PlayEmote" would not.
            if (fn.rfind("Emote", 0) == 0) continue;
            bool found = false;
            // One component with the method is enough, but only those on the character's own
            // object are searched, not those on its children.
            for (const auto& c : f.ch->gameObject().components())
                found = found || c->type().findMethod(fn) != nullptr;
            EXPECT_TRUE(found) << entry.path().filename() << ": " << fn;
        }
    }
}

}  // namespace
