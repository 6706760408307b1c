#pragma once
// Animator synchronisers: carry one animator's parameters from the peer with authority to the
// others. Non-trigger parameters (float, int, bool) travel as one latest-per-tick value (its
// current value is in the spawn data, so late joiners start right); triggers (set and reset)
// travel as ordered reliable calls, after any parameter values written before them. Layer
// weights, Play and CrossFade are not carried: every peer drives those itself.
//
//   NetworkAnimator        the server writes (server authoritative).
//   OwnerNetworkAnimator   the owning client writes; the server relays to the other clients.
//
// Lifecycle: awake finds the animator (the `animator` field, else this object's, else the first
// in the children). While spawned, the peer with authority samples the animator's parameters in
// lateUpdate and before each trigger it sends; the other peers apply what arrives as it arrives
// (or as soon as their animator has a controller). Before spawn every call is local.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class TypeRegistry;
}

namespace net {

// The non-trigger parameters of an animator, in controller order.
struct AnimatorParameterState {
    static constexpr std::uint32_t kMaxParameters = 256;
    struct Entry {
        engine::anim::ParameterKind kind = engine::anim::ParameterKind::Float;
        float f = 0.0f;
        std::int32_t i = 0;
        bool b = false;
    };
    std::vector<Entry> values;

    void serialize(BufferSerializer& s);
};

class NetworkAnimator : public NetworkBehaviour {
public:
    static constexpr std::size_t kMaxTriggerName = 64;

    NetworkAnimator() : NetworkAnimator(true) {}

    engine::Ref<engine::anim::Animator> animator;

    std::string networkTypeName() const override { return "NetworkAnimator"; }
    // The layer's authority query: true when the server writes, false when the owner does.
    bool isServerAuthoritative() const { return serverAuthoritative_; }
    // Whether this peer writes the parameters and fires the triggers (false before spawn).
    bool hasAuthority() const;

    // Sets (or resets) a trigger here and on every other peer. Refused (false, warning) on a
    // peer without authority, for unknown names and for non-trigger parameters.
    bool setTrigger(std::string_view name);
    bool resetTrigger(std::string_view name);
    // Samples the animator now (the authority does it every lateUpdate).
    void pushParameters();

    const AnimatorParameterState& replicatedParameters() const { return parameters_.value(); }

    void awake() override;
    void update() override;
    void lateUpdate() override;
    void onNetworkSpawn() override;

protected:
    explicit NetworkAnimator(bool serverAuthoritative);

private:
    engine::anim::Animator* target();
    AnimatorParameterState sample(engine::anim::Animator& a);
    bool applyPending();
    bool fire(std::string_view name, bool set);
    void applyTrigger(const std::string& name, bool set);
    bool validTrigger(const std::string& name);

    bool serverAuthoritative_;
    bool pendingApply_ = false;
    Replicated<AnimatorParameterState> parameters_;
    ServerRpc<std::string, bool> triggerServerRpc_;
    ClientRpc<std::string, bool> triggerClientRpc_;
};

// The character's synchroniser: the owning client writes parameters and fires triggers.
class OwnerNetworkAnimator final : public NetworkAnimator {
public:
    OwnerNetworkAnimator() : NetworkAnimator(false) {}
    std::string networkTypeName() const override { return "OwnerNetworkAnimator"; }
};

void registerNetAnimTypes(engine::TypeRegistry& reg);

}  // namespace net
