#pragma once
// The networked player character (ExecOrder::Controller). Adds to the brain the owner's input,
// the per-frame order of the brain's steps on every peer, 22 owner-written replicated values
// that other peers animate from, and the remote calls that repeat the owner's item switches.
//
// Lifecycle (nothing while KQPauseGame is set or the component is disabled):
//   update       every peer: foot IK switches, ground and health checks, animator parameters and
//                layer weights; then, unless dead: driving and wall checks, owner input, steps,
//                turning, item pivot and weights, run-time events; the owner compares and
//                writes its values every 0.1 s, other peers copy them.
//   fixedUpdate  owner only, alive and not locked: movement, slope slide, step climbing.
//   onAnimatorMove  owner only: root motion.
//   onAnimatorIK every peer: hands and look-at.
//   contacts     the owner alone judges contact damage and "DeadZone"; "RagdollZone" on every peer.
// The owner's body is dynamic; every copy's body is kinematic (moved by the transform sync).
// Received values are checked before they are applied (and by the server before relaying).
#include <array>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "game/character/KQCharacterBrain.h"
#include "net/Replicated.h"

namespace game::character {

class KQCharacterController : public KQCharacterBrain,
                              public engine::anim::AnimatorIKReceiver,
                              public engine::anim::AnimatorMoveReceiver {
public:
    KQCharacterController();
    std::string networkTypeName() const override { return "KQCharacterController"; }

    // Settings.
    bool UseDefaultControllerInput = true, AutoRun = true, WalkOnRunButton = true, DecreaseSpeedOnJump = false,
         BlockVerticalInput = false, BlockHorizontalInput = false, BlockFireModeOnCursorVisible = false,
         BlockFireModeOnPunching = true, EnablePunchAttacks = true, EnableRoll = true, PhysicalDamage = true,
         DoRagdollPhysicalDamage = true;
    float PhysicalDamageStartAt = 25.0f, PhysicalDamageMultiplier = 0.8f, RagdollStartAtDamage = 10.0f;
    std::vector<std::string> PhysicalDamageIgnoreTags{"Player", "Enemy", "Bones", "Wall", "Bullet"};

    // Replicated values, in wire order.
    using WP = net::WritePermission;
    net::Replicated<glm::vec3> netLookPosition{*this, glm::vec3(0.0f), {.write = WP::Owner}};
    net::Replicated<float> netLeftHandWeight{*this, 0.0f, {.write = WP::Owner}};
    net::Replicated<float> netRightHandWeight{*this, 0.0f, {.write = WP::Owner}};
    net::Replicated<float> netLookWeight{*this, 0.0f, {.write = WP::Owner}};
    net::Replicated<float> netArmsWeight{*this, 0.0f, {.write = WP::Owner}};
    net::Replicated<float> netIsArmedWeight{*this, 0.0f, {.write = WP::Owner}};
    net::Replicated<bool> netIsItemEquiped{*this, false, {.write = WP::Owner}};
    net::Replicated<bool> netFiringMode{*this, false, {.write = WP::Owner}};
    net::Replicated<bool> netFiringModeIK{*this, false, {.write = WP::Owner}};
    net::Replicated<bool> netIsAiming{*this, false, {.write = WP::Owner}};
    net::Replicated<std::int32_t> netCurrentItemIDRightHand{*this, -1, {.write = WP::Owner}};
    net::Replicated<std::int32_t> netCurrentItemIDLeftHand{*this, -1, {.write = WP::Owner}};
    net::Replicated<bool> netIsWeaponSwitching{*this, false, {.write = WP::Owner}};
    net::Replicated<float> netVerticalInput{*this, 0.0f, {.write = WP::Owner}};
    net::Replicated<float> netHorizontalInput{*this, 0.0f, {.write = WP::Owner}};
    net::Replicated<bool> netIsMoving{*this, false, {.write = WP::Owner}};
    net::Replicated<bool> netIsRunning{*this, false, {.write = WP::Owner}};
    net::Replicated<bool> netIsGrounded{*this, false, {.write = WP::Owner}};
    net::Replicated<bool> netIsJumping{*this, false, {.write = WP::Owner}};
    net::Replicated<float> netVelocityMultiplier{*this, 0.0f, {.write = WP::Owner}};
    net::Replicated<bool> netIsCrouched{*this, false, {.write = WP::Owner}};
    net::Replicated<bool> netIsProne{*this, false, {.write = WP::Owner}};

    static constexpr float IK_UPDATE_RATE = 0.1f;
    static constexpr float kMaxFactor = 16.0f;        // |speed factor| and |blend input| accepted
    static constexpr float kMaxLookDistance = 1000.0f;  // look point from the character
    static constexpr float kSwitchesPerSecond = 10.0f;
    float ikUpdateTimer = 0.0f;
    float currentVerticalAnimValue = 0.0f, currentHorizontalAnimValue = 0.0f;

    // Overrides of the brain's switching (owner only; repeated through the server).
    void SwitchToNextItem(bool rightHand) override;
    void SwitchToPreviousItem(bool rightHand) override;
    void SwitchToItem(std::int32_t id, bool rightHand) override;

    virtual void ControllerInputs();
    virtual void SetupDefaultLayersWeights();
    virtual void SetAnimatorParameters();
    virtual void Movement();
    virtual void LocomotionModeController();

    void DisableLocomotion(float duration);
    void EnableMove() { DisableAllMove = false; }
    void EnablePhysicalDamage() { PhysicalDamage = true; }
    void DisablePhysicalDamage() { PhysicalDamage = false; }
    void DisablePhysicalDamageForSeconds(float seconds);
    void HandleShootingInput();

    // Whether this peer simulates the character (the owner, or an unspawned character).
    bool simulates() const;

    void awake() override;
    void update() override;
    void fixedUpdate() override;
    void onNetworkSpawn() override;
    void onOwnershipChanged(net::ClientId previous, net::ClientId current) override;
    void onAnimatorIK(engine::anim::Animator& a, int layer) override;
    void onAnimatorMove(engine::anim::Animator& a) override;
    void onTriggerEnter(engine::Component& other) override;
    void onCollisionEnter(const engine::Collision& c) override;

    // Values written by the owner since spawn (bytes are the layer's business).
    int groupWrites = 0;

private:
    void FootPlacementIKController();
    void RefreshItemAimRotationPivot();
    void WieldingIKWeightController();
    void WeaponOrientator();
    void UpdateNetworkedIKData();
    void ApplyNetworkedStates();
    void followReplicatedItems();
    // The owner's switch report (whether it now holds a weapon).
    void reportSwitch();
    void installAcceptChecks();
    void applyBodyAuthority();
    bool switchAllowedOnServer(const net::RpcContext& c, std::int32_t id) const;

    net::ServerRpc<std::int32_t, bool> switchWeaponServerRpc_;
    net::ServerRpc<bool> switchToNextWeaponServerRpc_;
    net::ServerRpc<bool> switchToPreviousWeaponServerRpc_;
    net::ClientRpc<std::int32_t, bool> switchWeaponClientRpc_;
    net::ClientRpc<bool> switchToNextWeaponClientRpc_;
    net::ClientRpc<bool> switchToPreviousWeaponClientRpc_;
};

void registerControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
