/*
 * Switches the HUD, loads the player's bike, keeps the money and, above all, brings a dead
 * character back. A revival is a record in respawns_ plus a chain of routines: the character's
 * parts are switched off, a second passes, the owner moves it to a spawn point, the parts return,
 * and after some physics steps it is reset, set on the ground and made dynamic again. Records and
 * objects can vanish during a wait, so the routines look them up again afterwards. Peers that do
 * not own the character leave its position and rigidbody alone.
 */
#include "game/world/GameManager_Tevro.h"

#include <limits>

#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/Singleton.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Widgets.h"
#include "engine/util/Format.h"
#include "game/bike/BikeInputProvider.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQHealth.h"
#include "game/character/TPSCameraController.h"
#include "game/menu/AdvancedNetworkTransform.h"
#include "net/NetworkManager.h"
#include "physics/Physics.h"

namespace game::world {

namespace {

std::string vecText(glm::vec3 v) { return engine::format("({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z); }

// Ground for a respawn is whatever lies on these five layers; the rays in VerifyGroundDetection
// and EnsureSafeGroundPlacement miss a surface on another layer. Vehicles count, so a character
// can be set down on one.
uint32_t groundMask(engine::World& w) {
    return physics::layerMask(w, {"Default", "Walls", "Terrain", "VehicleMeshCollider", "Vehicle"});
}

// Tolerates an empty reference, so HUD parts that a scene does not use can stay unassigned.
void setActive(const engine::Ref<engine::GameObject>& r, bool on) {
    if (engine::GameObject* g = r.get()) g->setActive(on);
}

// Renderers and colliders of the object and its active descendants.
template <class Fn>
void forEachPart(engine::GameObject& root, Fn&& fn) {
    // Only these two kinds are visited. Scripts and rigidbodies are not, which is why the
    // character controller is switched separately.
    for (auto* r : root.getComponentsInChildren<engine::Renderer>(false)) fn(static_cast<engine::Component&>(*r));
    for (auto* c : root.getComponentsInChildren<physics::Collider>(false)) fn(static_cast<engine::Component&>(*c));
}

// The capsule collider of the object itself (not of a descendant).
physics::CapsuleCollider* ownCapsule(engine::GameObject& go) { return go.getComponent<physics::CapsuleCollider>(); }

}  // namespace

// A character without a network object, or with one that is not spawned, counts as owned, so
// offline play takes the owner's path. Once it is spawned, only the owning peer gets true.
bool ownsCharacter(const engine::GameObject& character) {
    auto* no = character.getComponentInParent<net::NetworkObject>(true);
    return !no || !no->isSpawned() || no->isOwner();
}

// Unlike in ownsCharacter, a missing network object gives false here.
bool vehicleIsSpawned(const engine::Component& part) {
    auto* no = net::networkObjectOf(part);
    return no && no->isSpawned();
}

GameManager_Tevro* GameManager_Tevro::Instance(engine::World& world) { return world.instance<GameManager_Tevro>(); }

void GameManager_Tevro::awake() {
    if (!engine::claimSingleton(*this, true)) return;  // a duplicate: its object is gone
    claimed_ = true;
    HideEnterVehicleButton();
}

void GameManager_Tevro::start() {
    // A duplicate left awake() before claimed_ was set; without this test it could load a second
    // bike.
    if (!claimed_) return;
    LoadBike();
    world().time().targetFrameRate = 60;
    EnsureProperMobileResolution();
}

void GameManager_Tevro::onDestroy() { engine::releaseSingleton(*this); }

// ---- HUD

void GameManager_Tevro::ShowPlayerUI() {
    // The player and vehicle panels exclude each other: each of the two Show calls turns one on
    // and the other off.
    setActive(playerUi, true);
    setActive(vehicleUi, false);
}

void GameManager_Tevro::ShowVehicleUI() {
    setActive(playerUi, false);
    setActive(vehicleUi, true);
}

void GameManager_Tevro::ShowEnterVehicleButton() {
    setActive(EnterVehicleButton, true);
    world().log().info("ShowEnterVehicleButton");
}
void GameManager_Tevro::HideEnterVehicleButton() {
    setActive(EnterVehicleButton, false);
    world().log().info("HideEnterVehicleButton");
}
void GameManager_Tevro::ShowPassengerEnterVehicleButton() {
    setActive(PassengerEnterVehicleButton, true);
    world().log().info("ShowPassengerEnterVehicleButton");
}
void GameManager_Tevro::HidePassengerEnterVehicleButton() {
    setActive(PassengerEnterVehicleButton, false);
    world().log().info("HidePassengerEnterVehicleButton");
}
void GameManager_Tevro::ShowNpcPickupButton() {
    setActive(npcPickupButton, true);
    world().log().info("ShowNpcPickupButton");
}
void GameManager_Tevro::HideNpcPickupButton() {
    setActive(npcPickupButton, false);
    world().log().info("HideNpcPickupButton");
}

void GameManager_Tevro::disablePlayerCamera() {
    // Switches off the camera's whole object and not just the controller, so other components on
    // it stop as well.
    if (auto* cam = tPSCameraController.get()) cam->gameObject().setActive(false);
}

void GameManager_Tevro::enablePlayerCamera() {
    if (auto* cam = tPSCameraController.get()) cam->gameObject().setActive(true);
}

void GameManager_Tevro::RewardPlayer(std::int32_t amount) {
    auto& prefs = world().prefs();
    // Summed in 64 bits and then clamped, so the balance stops at the limit instead of wrapping:
    // 2147483647 plus 100 stays 2147483647. A negative amount is taken off and may bring the total
    // below zero.
    const std::int64_t sum = std::int64_t(prefs.getInt("Money", 0)) + amount;
    const auto total = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    prefs.setInt("Money", total);
    world().log().info("Player rewarded {0} money. Total: {1}", amount, total);
}

void GameManager_Tevro::RestartGame() { world().scenes().loadScene(world().scenes().activeScene().buildIndex); }

// ---- Bike loading

engine::GameObject* GameManager_Tevro::GetBikeSpawnPoint() {
    engine::GameObject* point = bikeSpawnPoint.get();
    if (!point) {
        world().log().warning("[GameManager_Tevro] bikeSpawnPoint is null! Bike spawn may fail.");
        return nullptr;
    }
    if (enableRespawnDebug)
        world().log().info("[GameManager_Tevro] Using bikeSpawnPoint for bike spawn: {0}",
                           vecText(point->transform().position()));
    return point;
}

void GameManager_Tevro::LoadBike() {
    // selectedBike keeps the stored number even if it does not fit; only the local index falls
    // back. With three bikes, a stored 7 loads bike 0.
    selectedBike = world().prefs().getInt("selected", 0);
    engine::GameObject* point = GetBikeSpawnPoint();
    if (!point) {
        world().log().error("[GameManager_Tevro] Cannot load bike - no valid bike spawn point found!");
        return;
    }
    // A stored index this build does not have loads the first bike.
    const int index = selectedBike >= 0 && selectedBike < int(Bikes.size()) ? selectedBike : 0;
    // Tested before Bikes is indexed, since with an empty list the fallback 0 would be out of
    // bounds too.
    if (Bikes.empty()) return;
    // A plain copy of this peer: never spawned on the network.
    engine::GameObject* bike = world().instantiate(
        Bikes[std::size_t(index)], {.position = point->transform().position(), .rotation = point->transform().rotation()});
    if (!bike) return;
    loadedBike_ = bike->ref();
    // Hands the manager's on-screen controls to the new bike. A bike without a provider is kept
    // and simply gets none.
    if (auto* provider = bike->getComponentInChildren<bike::BikeInputProvider>(true)) {
        provider->AccelerateButton = mobileInputButtons.AccelerateButton;
        provider->ReverseButton = mobileInputButtons.ReverseButton;
        provider->HandBrakeButton = mobileInputButtons.HandBrakeButton;
        provider->SteeringLeftButton = mobileInputButtons.SteeringLeftButton;
        provider->SteeringRightButton = mobileInputButtons.SteeringRightButton;
        provider->WheelieButton = mobileInputButtons.WheelieButton;
        provider->joystick = mobileInputButtons.joystick;
    }
}

// The screen size is only logged; what changes is the viewport of the main camera and of the
// follow camera, each set to the whole screen. If both are the same camera, it is merely set
// twice.
void GameManager_Tevro::EnsureProperMobileResolution() {
    auto& log = world().log();
    const int w = world().device().screenWidth(), h = world().device().screenHeight();
    log.info("GameManager: Mobile device detected. Screen Resolution: {0}x{1}", w, h);
    // A height of zero is logged as a ratio of 0.00, which avoids the division.
    log.info("GameManager: Aspect Ratio: {0:F2}", h != 0 ? float(w) / float(h) : 0.0f);
    if (auto* main = engine::Camera::main(world())) {
        main->rect = {0.0f, 0.0f, 1.0f, 1.0f};
        log.info("GameManager: Camera viewport set to full screen");
    }
    if (auto* tps = tPSCameraController.get())
        if (auto* cam = tps->getComponent<engine::Camera>()) {
            cam->rect = {0.0f, 0.0f, 1.0f, 1.0f};
            log.info("GameManager: TPS Camera viewport set to full screen");
        }
}

// ---- Death and respawn hooks

void GameManager_Tevro::OnPlayerDeath(engine::GameObject* playerObject) {
    // A log line is the sole effect of this hook; the revival itself begins in
    // StartPlayerRespawnSequence.
    if (enableRespawnDebug && playerObject) world().log().info("[GameManager_Tevro] Player died: " + playerObject->name());
}

void GameManager_Tevro::OnPlayerRespawn(engine::GameObject* playerObject) {
    if (enableRespawnDebug && playerObject)
        world().log().info("[GameManager_Tevro] Player respawned: " + playerObject->name());
}

void GameManager_Tevro::diag(std::string_view text) {
    // Callers build the text before the switch is tested, so messages with several formatted
    // values test enableRespawnDebug at the call instead.
    if (enableRespawnDebug) world().log().info(text);
}

GameManager_Tevro::RespawnRun* GameManager_Tevro::findRun(const engine::GameObject& playerObject) {
    // The result points into respawns_ and is valid only until that vector changes.
    // StartPlayerRespawnSequence removes an old record before it adds one, so a player has at most
    // one.
    for (auto& r : respawns_)
        if (r.player.get() == &playerObject) return &r;
    return nullptr;
}

void GameManager_Tevro::endRun(const engine::GameObject* playerObject) {
    // Also sweeps out records whose player is gone; calling it with null does that sweep alone.
    std::erase_if(respawns_, [&](const RespawnRun& r) { return !r.player.get() || r.player.get() == playerObject; });
}

void GameManager_Tevro::restoreSaved(RespawnRun& run) {
    // Each part gets back the state it had, not simply "on": a renderer that was already off stays
    // off. Parts destroyed in the meantime are skipped.
    for (auto& s : run.saved)
        if (engine::Component* c = s.part.get()) c->setEnabled(s.enabled);
    run.saved.clear();
    run.hidden = false;
}

void GameManager_Tevro::StartPlayerRespawnSequence(engine::GameObject* playerObject) {
    if (!playerObject) return;
    diag("[GameManager_Tevro] Starting respawn sequence for: " + playerObject->name());
    if (RespawnRun* old = findRun(*playerObject)) {
        // A newer revival replaces the running one; what it hid is shown again first.
        stopRoutine(old->routine);
        // Has to precede the new run: DisablePlayerForRespawn would otherwise record the hidden
        // parts as off and later restore them as off. Once the old run is past its one-second
        // wait, hidden is false and there is nothing to undo.
        if (old->hidden) restoreSaved(*old);
        // `old` points at the record erased here and must not be used after this call.
        endRun(playerObject);
    }
    // The record goes in before the routine starts, because the routine finds it with findRun and
    // hides nothing without it.
    respawns_.push_back({.player = playerObject->ref()});
    engine::RoutineHandle h = startRoutine(HandlePlayerRespawnSequence(playerObject->ref()));
    if (!h) {
        // Refused (the manager's object is inactive): nothing was hidden, nothing runs.
        endRun(playerObject);
        return;
    }
    // Looked up afresh because a pointer into the vector may not outlive a change to it. A later
    // call uses this handle to stop the run.
    if (RespawnRun* run = findRun(*playerObject)) run->routine = h;
}

engine::GameObject* GameManager_Tevro::GetPlayerSpawnPoint() {
    std::vector<engine::GameObject*> points;
    // Empty references are dropped first, so the draw cannot land on one.
    for (const auto& r : playerSpawnPoints)
        if (engine::GameObject* g = r.get()) points.push_back(g);
    if (!points.empty()) {
        // The upper bound is taken as exclusive: three points give an index from 0 to 2.
        engine::GameObject* p = points[std::size_t(world().random().range(0, int(points.size())))];
        if (enableRespawnDebug)
            world().log().info("[GameManager_Tevro] Using player spawn point {0} for respawn: {1}", p->name(),
                               vecText(p->transform().position()));
        return p;
    }
    if (useBikeSpawnAsFallback && bikeSpawnPoint.get()) {
        if (enableRespawnDebug)
            world().log().info("[GameManager_Tevro] Using bikeSpawnPoint as fallback for player respawn: {0}",
                               vecText(bikeSpawnPoint->transform().position()));
        return bikeSpawnPoint.get();
    }
    // On null, HandlePlayerRespawnSequence still finishes the revival, at the character's present
    // position.
    world().log().warning("[GameManager_Tevro] No valid player spawn points found! Player respawn may fail.");
    return nullptr;
}

engine::Routine GameManager_Tevro::HandlePlayerRespawnSequence(engine::Ref<engine::GameObject> player) {
    {
        engine::GameObject& go = *player.get();
        diag("[GameManager_Tevro] Beginning respawn sequence for " + go.name());
        if (RespawnRun* run = findRun(go)) DisablePlayerForRespawn(*run, go);
    }
    co_await engine::WaitSeconds{1.0f};
    // During the second the object may be destroyed and its record erased or moved within the
    // vector, so both are fetched again. Pointers taken before a co_await must not be used after
    // it.
    engine::GameObject* go = player.get();
    RespawnRun* run = go ? findRun(*go) : nullptr;
    if (!run) {
        endRun(nullptr);
        co_return;
    }
    // These values stand when the owner finds no spawn point; on other peers they are passed along
    // but move nothing.
    glm::vec3 pos = go->transform().position();
    glm::quat rot = go->transform().rotation();
    // Only the owner draws the point; the others' copies follow its replicated transform.
    if (ownsCharacter(*go)) {
        if (engine::GameObject* point = GetPlayerSpawnPoint()) {
            pos = point->transform().position();
            rot = point->transform().rotation();
        } else {
            world().log().error("[GameManager_Tevro] No spawn point found! Re-enabling player at current position.");
        }
    }
    EnablePlayerAfterRespawn(*run, *go, pos, rot);
    // The handle of the next stage replaces this one's in the record, so a newer revival stops
    // whichever stage is running.
    run->routine = startRoutine(FinalizePlayerRespawn(player));
}

void GameManager_Tevro::DisablePlayerForRespawn(RespawnRun& run, engine::GameObject& go) {
    diag("[GameManager_Tevro] Disabling player for respawn: " + go.name());
    // The controller is neither a renderer nor a collider, so `saved` does not hold it;
    // EnablePlayerAfterRespawn turns it back on by itself.
    if (auto* controller = go.getComponent<character::KQCharacterController>()) controller->setEnabled(false);
    physics::CapsuleCollider* capsule = ownCapsule(go);
    run.saved.clear();
    forEachPart(go, [&](engine::Component& c) {
        // The character's own capsule is left as it is through the wait; capsules on its
        // descendants are switched off like the rest.
        if (&c == capsule) return;
        run.saved.push_back({c.ref(), c.enabled()});
        c.setEnabled(false);
    });
    run.hidden = true;
    diag("[GameManager_Tevro] Player disabled for respawn: " + go.name());
}

namespace {

// Places the character: through its network transform where it has one (a teleport), else
// directly. Callers run this on the owner only.
void placeCharacter(engine::GameObject& go, glm::vec3 pos, glm::quat rot) {
    // The teleport takes a scale too, so the present one is passed to leave it unchanged. An
    // unspawned network transform is bypassed and the transform is set directly.
    if (auto* ant = go.getComponent<game::AdvancedNetworkTransform>(); ant && ant->isSpawned()) {
        ant->teleport(pos, rot, go.transform().localScale());
    } else {
        go.transform().setPosition(pos);
        go.transform().setRotation(rot);
    }
}

}  // namespace

void GameManager_Tevro::EnablePlayerAfterRespawn(RespawnRun& run, engine::GameObject& go, glm::vec3 position,
                                                 glm::quat rotation) {
    if (enableRespawnDebug)
        world().log().info("[GameManager_Tevro] Enabling player after respawn at {0}: {1}", vecText(position), go.name());
    const bool mine = ownsCharacter(go);
    auto* body = go.getComponent<physics::Rigidbody>();
    // Made kinematic first, so gravity and contacts do not move the body between this jump and the
    // ground placement. FinalizePlayerRespawn makes it dynamic again.
    if (body && mine) {
        body->setIsKinematic(true);
        body->setVelocity(glm::vec3(0.0f));
        body->setAngularVelocity(glm::vec3(0.0f));
        diag("[GameManager_Tevro] Set rigidbody kinematic for safe positioning: " + go.name());
    }
    if (mine) {
        // A spawn point at height 3 puts the character at 4; EnsureSafeGroundPlacement corrects
        // the height later. The move comes before restoreSaved, so on the owner the hidden parts
        // do not reappear at the old place.
        const glm::vec3 safe = position + glm::vec3(0.0f, 1.0f, 0.0f);
        placeCharacter(go, safe, rotation);
        if (enableRespawnDebug)
            world().log().info("[GameManager_Tevro] Moved player to initial safe spawn position: {0}", vecText(safe));
    }
    // Every part hidden for the wait comes back as it was; the capsule is always on.
    restoreSaved(run);
    if (auto* capsule = ownCapsule(go)) capsule->setEnabled(true);
    if (auto* controller = go.getComponent<character::KQCharacterController>()) {
        // Enabling the controller does not clear its death flags; ResetPlayerRagdollState does
        // that after two more fixed steps.
        controller->setEnabled(true);
        if (enableRespawnDebug)
            world().log().info(
                "[GameManager_Tevro] Post-enable movement validation - IsDead: {0}, CanMove: {1}, DisableAllMove: {2}, "
                "IsGrounded: {3}",
                controller->IsDead, controller->CanMove, controller->DisableAllMove, controller->IsGrounded);
    }
    diag("[GameManager_Tevro] Player components re-enabled, starting physics stabilization: " + go.name());
}

engine::Routine GameManager_Tevro::FinalizePlayerRespawn(engine::Ref<engine::GameObject> player) {
    if (engine::GameObject* go = player.get())
        diag("[GameManager_Tevro] Starting physics stabilization for: " + go->name());
    // Lets physics step twice with the character in its new place and its colliders back on before
    // the ground is queried.
    co_await engine::WaitFixedStep{};
    co_await engine::WaitFixedStep{};
    if (engine::GameObject* go = player.get()) {
        // The ground check only logs. The reset after it leaves an owner's body kinematic, which
        // holds it still for the placement that follows.
        VerifyGroundDetection(*go);
        ResetPlayerRagdollState(*go);
    }
    co_await engine::WaitFixedStep{};
    // Awaited, so the body is not released until the placement, with its own fixed step, is done.
    if (player.get()) co_await EnsureSafeGroundPlacement(player);
    engine::GameObject* go = player.get();
    if (!go) {
        endRun(nullptr);
        co_return;
    }
    auto* body = go->getComponent<physics::Rigidbody>();
    if (body && ownsCharacter(*go)) {
        body->setIsKinematic(false);
        body->setVelocity(glm::vec3(0.0f));
        body->setAngularVelocity(glm::vec3(0.0f));
        // Replaces the zero velocity set above, so the body sets off with a slight downward speed
        // of 0.1 toward the ground.
        body->setVelocity({0.0f, -0.1f, 0.0f});
        if (enableRespawnDebug)
            world().log().info("[GameManager_Tevro] Final rigidbody state - isKinematic: {0}, constraints: {1}, position: {2}",
                               body->isKinematic(), body->constraints(), vecText(go->transform().position()));
    }
    if (auto* capsule = ownCapsule(*go); capsule && enableRespawnDebug)
        world().log().info("[GameManager_Tevro] Final collider state - enabled: {0}, isTrigger: {1}", capsule->enabled(),
                           capsule->isTrigger());
    // The record stays through this last step, so a revival begun meanwhile still finds this
    // routine and stops it.
    co_await engine::WaitFixedStep{};
    if (engine::GameObject* g = player.get()) {
        diag("[GameManager_Tevro] Player respawn finalization complete: " + g->name());
        endRun(g);
    } else {
        endRun(nullptr);
    }
}

void GameManager_Tevro::VerifyGroundDetection(engine::GameObject& go) {
    // The ray starts 0.1 above the position and is 1.0 long, so it finds ground down to 0.9 below.
    // The answer goes to the log and nowhere else; a miss does not halt the revival.
    physics::Hit hit;
    const bool hasGround = physics::raycast(world(), go.transform().position() + glm::vec3(0.0f, 0.1f, 0.0f),
                                            {0.0f, -1.0f, 0.0f}, &hit, 1.0f, groundMask(world()));
    if (!enableRespawnDebug) return;
    world().log().info("[GameManager_Tevro] Ground detection raycast - hasGround: {0}, hit distance: {1}", hasGround,
                       hasGround ? engine::format("{0:F2}", hit.distance) : std::string("N/A"));
    if (!hasGround)
        world().log().warning("[GameManager_Tevro] Ground not detected properly for " + go.name() +
                              ", but proceeding with respawn");
}

void GameManager_Tevro::ResetPlayerRagdollState(engine::GameObject& go) {
    diag("[GameManager_Tevro] Starting manual ragdoll reset for: " + go.name());
    if (auto* ragdoll = go.getComponent<character::AdvancedRagdollController>()) {
        // Kinematic bones without collisions leave the pose to the animator and do not push
        // against the main capsule.
        for (auto& bone : ragdoll->RagdollBones)
            if (physics::Rigidbody* b = bone.get()) {
                b->setIsKinematic(true);
                b->setDetectCollisions(false);
            }
        // State and flag are written directly to match the bones; no method of the ragdoll
        // controller is called here.
        ragdoll->State = character::RagdollState::Animated;
        ragdoll->RagdollEnabled = false;
        if (enableRespawnDebug)
            world().log().info("[GameManager_Tevro] Manually disabled {0} ragdoll bones for {1}",
                               int(ragdoll->RagdollBones.size()), go.name());
    }
    // The capsule must be on and solid before the body is released, or the character would drop
    // through the ground.
    if (auto* capsule = ownCapsule(go)) {
        capsule->setEnabled(true);
        capsule->setIsTrigger(false);
        diag("[GameManager_Tevro] Main capsule collider enabled, solid and not a trigger for: " + go.name());
    }
    if (auto* animator = go.getComponent<engine::anim::Animator>()) {
        animator->setEnabled(true);
        diag("[GameManager_Tevro] Animation controller enabled for: " + go.name());
    }
    if (auto* controller = go.getComponent<character::KQCharacterController>()) {
        // The brain's own revival first (layer, collider, animation and health of the living); the
        // flags alone would leave the death's layer and pose behind.
        controller->RessurectCharacter();
        // Set after RessurectCharacter, so these values stand whatever that call leaves in the
        // flags.
        controller->IsDead = false;
        controller->DisableAllMove = false;
        controller->CanMove = true;
        if (enableRespawnDebug)
            world().log().info(
                "[GameManager_Tevro] Movement states reset manually - IsDead: {0}, CanMove: {1}, DisableAllMove: {2}",
                controller->IsDead, controller->CanMove, controller->DisableAllMove);
    }
    // Owner only, as with the other changes to the body. Freezing rotation keeps the capsule
    // upright, and the body stays kinematic on leaving this method; in a full respawn
    // FinalizePlayerRespawn releases it after the ground placement.
    if (auto* body = go.getComponent<physics::Rigidbody>(); body && ownsCharacter(go)) {
        body->setConstraints(physics::FreezeRotation);
        body->setIsKinematic(true);
        body->setCollisionDetectionMode(physics::CollisionDetection::ContinuousSpeculative);
        diag("[GameManager_Tevro] Rigidbody constraints reset to freeze rotation only for: " + go.name());
    }
    diag("[GameManager_Tevro] Manual ragdoll reset complete for: " + go.name());
}

engine::Routine GameManager_Tevro::EnsureSafeGroundPlacement(engine::Ref<engine::GameObject> player) {
    engine::GameObject* go = player.get();
    if (!go) co_return;
    diag("[GameManager_Tevro] Starting enhanced ground placement for: " + go->name());
    // Other peers skip the search and go straight to the wait; moving the character is the owner's
    // task.
    if (ownsCharacter(*go)) {
        const glm::vec3 start = go->transform().position();
        // Rays start 2 above the character and run 5 down, so they cover from 2 above to 3 below
        // it. At height 4 they span 6 down to 1, and ground at 3 puts the character at 3.5.
        const glm::vec3 base = start + glm::vec3(0.0f, 2.0f, 0.0f);
        // The centre comes first, then 0.2 to each of four sides, which helps over a narrow gap.
        // The first hit wins, and the character moves to that ray's own point, not back to the
        // centre.
        const glm::vec3 offsets[] = {
            {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.2f}, {0.0f, 0.0f, -0.2f}, {-0.2f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}};
        bool placed = false;
        for (const glm::vec3& offset : offsets) {
            physics::Hit hit;
            if (!physics::raycast(world(), base + offset, {0.0f, -1.0f, 0.0f}, &hit, 5.0f, groundMask(world())))
                continue;
            const glm::vec3 at = hit.point + glm::vec3(0.0f, 0.5f, 0.0f);
            placeCharacter(*go, at, go->transform().rotation());
            if (enableRespawnDebug) {
                world().log().info("[GameManager_Tevro] Ground found at: {0} with offset: {1}", vecText(hit.point),
                                   vecText(offset));
                world().log().info("[GameManager_Tevro] Player positioned safely at: {0} (ground at: {1})", vecText(at),
                                   vecText(hit.point));
            }
            placed = true;
            break;
        }
        // With no ground under the five rays, the character is raised by 0.5 from where it stood,
        // so height 4 becomes 4.5, and the revival goes on.
        if (!placed) {
            const glm::vec3 at = start + glm::vec3(0.0f, 0.5f, 0.0f);
            placeCharacter(*go, at, go->transform().rotation());
            if (enableRespawnDebug)
                world().log().warning("[GameManager_Tevro] No ground detected, using fallback position: {0}", vecText(at));
        }
    }
    // This step passes on every peer, whether or not the character was moved, and the object is
    // looked up again after it.
    co_await engine::WaitFixedStep{};
    if (engine::GameObject* g = player.get()) diag("[GameManager_Tevro] Enhanced ground placement complete for: " + g->name());
}

void GameManager_Tevro::TriggerPlayerRessurection(engine::GameObject* playerObject) {
    if (!playerObject) return;
    diag("[GameManager_Tevro] Triggering player ressurection: " + playerObject->name());
    // Revives at once and on the spot: no hiding, no spawn point and no record in respawns_. The
    // reset comes before OnRessurect, so listeners find the movement flags already cleared.
    ResetPlayerRagdollState(*playerObject);
    // Without a health component the event is skipped with a warning, and the remaining steps
    // still run.
    if (auto* health = playerObject->getComponent<character::KQHealth>())
        health->OnRessurect.invoke();
    else
        world().log().warning("[GameManager_Tevro] No KQHealth component found on " + playerObject->name());
    OnPlayerRespawn(playerObject);
    diag("[GameManager_Tevro] Player ressurection complete: " + playerObject->name());
}

void GameManager_Tevro::ValidateSpawnPointSetup() {
    auto& log = world().log();
    log.info("=== GameManager_Tevro Spawn Point Validation ===");
    if (engine::GameObject* b = bikeSpawnPoint.get())
        log.info("✅ Bike Spawn Point: {0} at {1}", b->name(), vecText(b->transform().position()));
    else
        log.error("❌ Bike Spawn Point is not assigned!");
    if (!playerSpawnPoints.empty()) {
        // Empty slots are listed but not counted, as GetPlayerSpawnPoint ignores them too: two
        // filled slots of three are logged as 2/3.
        int valid = 0;
        for (std::size_t i = 0; i < playerSpawnPoints.size(); ++i) {
            if (engine::GameObject* p = playerSpawnPoints[i].get()) {
                ++valid;
                log.info("✅ Player Spawn Point {0}: {1} at {2}", int(i), p->name(), vecText(p->transform().position()));
            } else {
                log.warning("⚠️ Player Spawn Point {0} is null", int(i));
            }
        }
        log.info("📊 Valid Player Spawn Points: {0}/{1}", valid, int(playerSpawnPoints.size()));
    } else {
        log.warning("⚠️ No Player Spawn Points assigned!");
        if (useBikeSpawnAsFallback)
            log.info("ℹ️ Will use bike spawn point as fallback for player respawn");
        else
            log.error("❌ No fallback enabled - player respawn will fail!");
    }
    log.info("=====================================");
}

void registerGameManagerTypes(engine::TypeRegistry& reg) {
    using G = GameManager_Tevro;
    using T = G::Trickbutons;
    // The strings are the names the registry is given, written out apart from the C++ members, so
    // renaming a member does not rename its entry.
    reg.record<T>("GameManager_Tevro.Trickbutons")
        .field("Trick1_Button", &T::Trick1_Button)
        .field("Trick2_Button", &T::Trick2_Button)
        .field("Trick3_Button", &T::Trick3_Button)
        .field("Trick4_Button", &T::Trick4_Button)
        .field("Trick5_Button", &T::Trick5_Button)
        .field("Trick6_Button", &T::Trick6_Button);
    using M = G::MobileInputButtons;
    reg.record<M>("GameManager_Tevro.MobileInputButtons")
        .field("AccelerateButton", &M::AccelerateButton)
        .field("ReverseButton", &M::ReverseButton)
        .field("HandBrakeButton", &M::HandBrakeButton)
        .field("SteeringLeftButton", &M::SteeringLeftButton)
        .field("SteeringRightButton", &M::SteeringRightButton)
        .field("WheelieButton", &M::WheelieButton)
        .field("joystick", &M::joystick);
    // Only settings and callable methods are listed; run-time state such as respawns_, loadedBike_
    // and claimed_ stays out of the registry.
    reg.add<G>("GameManager_Tevro")
        .field("player", &G::player)
        .field("tPSCameraController", &G::tPSCameraController)
        .field("bikeSpawnPoint", &G::bikeSpawnPoint)
        .field("Bikes", &G::Bikes)
        .field("playerSpawnPoints", &G::playerSpawnPoints)
        .field("useBikeSpawnAsFallback", &G::useBikeSpawnAsFallback)
        .field("playerUi", &G::playerUi)
        .field("vehicleUi", &G::vehicleUi)
        .field("EnterVehicleButton", &G::EnterVehicleButton)
        .field("PassengerEnterVehicleButton", &G::PassengerEnterVehicleButton)
        .field("npcPickupButton", &G::npcPickupButton)
        .field("selectedBike", &G::selectedBike)
        .field("playerIsCaptured", &G::playerIsCaptured)
        .field("trickButtons", &G::trickButtons)
        .field("mobileInputButtons", &G::mobileInputButtons)
        .field("enableRespawnDebug", &G::enableRespawnDebug)
        .method("ShowPlayerUI", &G::ShowPlayerUI)
        .method("ShowVehicleUI", &G::ShowVehicleUI)
        .method("ShowEnterVehicleButton", &G::ShowEnterVehicleButton)
        .method("HideEnterVehicleButton", &G::HideEnterVehicleButton)
        .method("ShowPassengerEnterVehicleButton", &G::ShowPassengerEnterVehicleButton)
        .method("HidePassengerEnterVehicleButton", &G::HidePassengerEnterVehicleButton)
        .method("ShowNpcPickupButton", &G::ShowNpcPickupButton)
        .method("HideNpcPickupButton", &G::HideNpcPickupButton)
        .method("disablePlayerCamera", &G::disablePlayerCamera)
        .method("enablePlayerCamera", &G::enablePlayerCamera)
        .method("RecklessDrivingDetected", &G::RecklessDrivingDetected)
        .method("PlayerIsCapturedByPolice", &G::PlayerIsCapturedByPolice)
        .method("RestartGame", &G::RestartGame)
        .method("LoadBike", &G::LoadBike)
        .method("ValidateSpawnPointSetup", &G::ValidateSpawnPointSetup);
}

}  // namespace game::world
