/*
 * Replicates an animator's parameters from the peer with authority to the others. On that peer,
 * lateUpdate samples the non-trigger values into parameters_; elsewhere a change, or the spawn,
 * raises pendingApply_ and applyPending writes the values back, with update retrying until an
 * animator with a controller exists. Triggers go through fire: a server calls the clients
 * directly, while an owning client calls the server, which checks and relays. Sampling and
 * applying match entries by position, so both must skip triggers in the same way.
 */
#include "net/anim/NetworkAnimator.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace net {

using engine::anim::Animator;
using engine::anim::ParameterKind;

// Each entry is a kind byte followed by only the field that kind uses. A float, an int of 5 and a
// bool take 10 bytes: 1 for the packed count, then 5, 2 and 2.
void AnimatorParameterState::serialize(BufferSerializer& s) {
    auto count = static_cast<std::uint32_t>(values.size());
    s.serializePacked(count);
    if (s.isReader()) {
        // Tested before the vector is sized, so a malformed count cannot cause a large allocation;
        // 256 passes, 257 fails.
        if (!s.ok() || count > kMaxParameters) return s.fail();
        values.assign(count, {});
    }
    for (auto& e : values) {
        auto kind = static_cast<std::uint8_t>(e.kind);
        s.serialize(kind);
        if (s.isReader()) {
            if (kind > static_cast<std::uint8_t>(ParameterKind::Bool)) return s.fail();
            e.kind = static_cast<ParameterKind>(kind);
        }
        switch (e.kind) {
            case ParameterKind::Float:
                s.serialize(e.f);
                if (s.isReader() && !std::isfinite(e.f)) return s.fail();
                break;
            case ParameterKind::Int:
                s.serializePacked(e.i);
                break;
            default:
                s.serialize(e.b);
                break;
        }
    }
}

NetworkAnimator::NetworkAnimator(bool serverAuthoritative)
    : serverAuthoritative_(serverAuthoritative),
      parameters_(*this, {},
                  {.write = serverAuthoritative ? WritePermission::Server : WritePermission::Owner}),
      triggerServerRpc_(*this, "NetworkAnimator.TriggerServerRpc", {.requireOwnership = true},
                        [this](const RpcContext& ctx, std::string name, bool set) {
                            // The ownership requirement alone would let the object's owner
                            // through, so this mode refuses the call here.
                            if (serverAuthoritative_) {
                                logError("[Network] NetworkAnimator: refused a trigger from client " +
                                         std::to_string(ctx.sender) + " (server authoritative)");
                                return;
                            }
                            // The name is checked against the server's own animator, so an unknown
                            // trigger is neither applied nor relayed.
                            if (!validTrigger(name)) return;
                            applyTrigger(name, set);
                            triggerClientRpc_(name, set);  // relayed to every client
                        }),
      triggerClientRpc_(*this, "NetworkAnimator.TriggerClientRpc",
                        [this](const RpcContext&, std::string name, bool set) {
                            // The server and the authority applied it when they sent it.
                            if (isServer() || hasAuthority()) return;
                            if (validTrigger(name)) applyTrigger(name, set);
                        }) {
    parameters_.onChanged.add([this](const AnimatorParameterState&, const AnimatorParameterState&) {
        if (hasAuthority()) return;
        // Must be raised first: applyPending returns at once while the flag is clear.
        pendingApply_ = true;
        applyPending();
    });
}

bool NetworkAnimator::hasAuthority() const {
    if (!isSpawned()) return false;
    return serverAuthoritative_ ? isServer() : isOwner();
}

// Caches the animator found. A failed search is not remembered, so the next call looks again.
Animator* NetworkAnimator::target() {
    if (Animator* a = animator.get()) return a;
    Animator* a = getComponent<Animator>();
    if (!a) a = getComponentInChildren<Animator>(true);
    animator = a;
    return a;
}

void NetworkAnimator::awake() {
    target();
}

// Names are not stored, only order: a float, a trigger and a bool give two entries, the bool at
// index 1.
AnimatorParameterState NetworkAnimator::sample(Animator& a) {
    AnimatorParameterState st;
    if (!a.hasController()) return st;
    for (const auto& p : a.parameters()) {
        if (p.kind == ParameterKind::Trigger) continue;
        AnimatorParameterState::Entry e{.kind = p.kind};
        if (p.kind == ParameterKind::Float)
            e.f = a.getFloat(p.name);
        else if (p.kind == ParameterKind::Int)
            e.i = a.getInteger(p.name);
        else
            e.b = a.getBool(p.name);
        st.values.push_back(e);
        if (st.values.size() >= AnimatorParameterState::kMaxParameters) break;
    }
    return st;
}

void NetworkAnimator::pushParameters() {
    if (!hasAuthority()) return;
    // Without a controller the sample would be empty and would replace the values already
    // published.
    if (Animator* a = target(); a && a->hasController()) parameters_.set(sample(*a));
}

// Writes the received values to the animator: entry k goes to the k-th non-trigger parameter,
// when its kind matches.
bool NetworkAnimator::applyPending() {
    if (!pendingApply_) return true;
    Animator* a = target();
    // The flag stays raised, so update tries again next time.
    if (!a || !a->hasController()) return false;
    const auto& values = parameters_.value().values;
    std::size_t k = 0;
    for (const auto& p : a->parameters()) {
        if (p.kind == ParameterKind::Trigger) continue;
        if (k >= values.size()) break;
        // k advances even when the kinds differ, so one mismatched entry is skipped and the later
        // ones stay aligned.
        const auto& e = values[k++];
        if (e.kind != p.kind) continue;
        if (p.kind == ParameterKind::Float)
            a->setFloat(p.name, e.f);
        else if (p.kind == ParameterKind::Int)
            a->setInteger(p.name, e.i);
        else
            a->setBool(p.name, e.b);
    }
    pendingApply_ = false;
    return true;
}

void NetworkAnimator::update() {
    if (pendingApply_) applyPending();
}

void NetworkAnimator::lateUpdate() {
    pushParameters();
}

void NetworkAnimator::onNetworkSpawn() {
    if (hasAuthority()) {
        pushParameters();
    } else {
        pendingApply_ = true;  // the spawn data's values
        applyPending();
    }
}

// The limit counts bytes: 64 pass, 65 do not. A float, int or bool parameter of that name is
// refused too.
bool NetworkAnimator::validTrigger(const std::string& name) {
    if (name.empty() || name.size() > kMaxTriggerName) return false;
    Animator* a = target();
    return a && a->hasParameter(name, ParameterKind::Trigger);
}

void NetworkAnimator::applyTrigger(const std::string& name, bool set) {
    Animator* a = target();
    if (!a) return;
    if (set)
        a->setTrigger(name);
    else
        a->resetTrigger(name);
}

// True before spawn means applied locally; once spawned, the result is that of the remote call.
bool NetworkAnimator::fire(std::string_view nameView, bool set) {
    std::string name(nameView);
    if (name.empty()) return false;
    if (!validTrigger(name)) {
        world().log().warning("[Network] " + networkTypeName() + ": no trigger \"" + name +
                              "\" on the animator");
        return false;
    }
    if (!isSpawned()) {
        applyTrigger(name, set);
        return true;
    }
    if (!hasAuthority()) {
        world().log().warning("[Network] " + networkTypeName() + ": trigger \"" + name +
                              "\" refused, this peer has no authority");
        return false;
    }
    pushParameters();  // values written before the trigger arrive before it
    // Applied here because the client handler skips the server and the authority.
    applyTrigger(name, set);
    // A server that has authority, in either mode, needs no relay.
    if (isServer()) return triggerClientRpc_(name, set);
    return triggerServerRpc_(name, set);
}

bool NetworkAnimator::setTrigger(std::string_view name) {
    return fire(name, true);
}

bool NetworkAnimator::resetTrigger(std::string_view name) {
    return fire(name, false);
}

void registerNetAnimTypes(engine::TypeRegistry& reg) {
    reg.add<NetworkAnimator>("NetworkAnimator", "Net.NetworkAnimator")
        .field("animator", &NetworkAnimator::animator);
    reg.add<OwnerNetworkAnimator>("OwnerNetworkAnimator", "Net.OwnerNetworkAnimator").base<NetworkAnimator>();
}

}  // namespace net
