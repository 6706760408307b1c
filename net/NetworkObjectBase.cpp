/*
 * Keeps the engine-free rules for replicated members, behaviours and their objects. Members enter
 * their behaviour's list as they are constructed, and the position they get there identifies them
 * from then on. Writes and remote calls are first checked here against spawn state, and writes
 * against role or ownership too; dirty marks and calls then go on to the session. Links between
 * objects and behaviours are plain pointers, so the destructors below matter for keeping them
 * valid.
 */
#include "net/NetworkObjectBase.h"

#include <algorithm>

#include "net/NetworkSession.h"

namespace net {

ReplicatedBase::ReplicatedBase(NetworkBehaviourBase& owner, WritePermission permission, bool isList,
                               bool everyWrite)
    : owner_(owner), permission_(permission), isList_(isList), everyWrite_(everyWrite) {
    // Member masks are 64-bit integers with one bit per member, so usable positions run from 0 to
    // 63.
    if (owner.members_.size() >= 64) {
        owner.registrationErrors_.push_back("[Network] More than 64 replicated members on " +
                                            owner.networkTypeName() + "; the rest are not replicated");
        return;
    }
    index_ = static_cast<std::uint8_t>(owner.members_.size());
    // Nothing takes a member out of this list again, so it must live as long as the behaviour is
    // in use.
    owner.members_.push_back(this);
}

// The slot in behaviours_ is set to null, not erased, so the others keep their positions: A, B, C
// without B becomes A, null, C, and C stays at 2. Code that walks the list must therefore test for
// null.
NetworkBehaviourBase::~NetworkBehaviourBase() {
    if (object_) {
        auto& list = object_->behaviours_;
        std::replace(list.begin(), list.end(), this, static_cast<NetworkBehaviourBase*>(nullptr));
        std::erase(object_->manual_, this);
    }
}

NetworkSession* NetworkBehaviourBase::session() const {
    if (object_ && object_->session_) return object_->session_;
    return findSession();
}

// A behaviour added after its object spawned is not indexed, so it reports false even though the
// object is spawned.
bool NetworkBehaviourBase::isSpawned() const { return indexed_ && object_ && object_->spawned_; }

bool NetworkBehaviourBase::isServer() const {
    auto* s = session();
    return s && s->isServer();
}

bool NetworkBehaviourBase::isClient() const {
    auto* s = session();
    return s && s->isClient();
}

bool NetworkBehaviourBase::isHost() const {
    auto* s = session();
    return s && s->isHost();
}

bool NetworkBehaviourBase::isOwner() const {
    return isSpawned() && object_->owner_ == object_->session_->localClientId();
}

bool NetworkBehaviourBase::isOwnedByServer() const { return isSpawned() && object_->owner_ == kServerClientId; }

ClientId NetworkBehaviourBase::ownerClientId() const { return isSpawned() ? object_->owner_ : kServerClientId; }

ClientId NetworkBehaviourBase::localClientId() const {
    auto* s = session();
    return s ? s->localClientId() : kInvalidClientId;
}

NetworkObjectId NetworkBehaviourBase::networkObjectId() const {
    return isSpawned() ? object_->id_ : kNoNetworkObject;
}

bool NetworkBehaviourBase::registerRpc(RpcEntry entry) {
    for (auto& r : rpcs_) {
        if (r->id == entry.id) {
            registrationErrors_.push_back("[Network] Remote call id " + std::to_string(entry.id) + " of " +
                                          entry.name + " collides with " + r->name);
            return false;
        }
    }
    // Each entry is held by its own pointer, so its address stays the same when the vector grows.
    rpcs_.push_back(std::make_unique<RpcEntry>(std::move(entry)));
    return true;
}

// Only the spawn state is tested here; the sender rule in `rpc.desc` is not looked at before the
// session takes over.
bool NetworkBehaviourBase::sendServerRpc(const RpcEntry& rpc, const Bytes& args) {
    auto* s = session();
    if (!s || !isSpawned()) {
        logError("[Network] " + rpc.name + " refused: the object is not spawned");
        return false;
    }
    return s->sendServerRpc(*this, rpc, args);
}

bool NetworkBehaviourBase::sendClientRpc(const RpcEntry& rpc, const Bytes& args, const ClientRpcTargets& targets) {
    auto* s = session();
    if (!s || !isSpawned()) {
        logError("[Network] " + rpc.name + " refused: the object is not spawned");
        return false;
    }
    return s->sendClientRpc(*this, rpc, args, targets);
}

// Being the server does not help with an owner-written member: on an object owned by client 3,
// only the peer whose local id is 3 passes.
bool NetworkBehaviourBase::checkWrite(const ReplicatedBase& member, std::string_view what) const {
    if (!isSpawned()) return true;  // local before spawn
    const bool allowed = member.permission() == WritePermission::Server ? isServer() : isOwner();
    if (!allowed) {
        logError("[Network] " + std::string(what) + " refused on " + networkTypeName() + " member " +
                 std::to_string(member.index_) + ": " +
                 (member.permission() == WritePermission::Server ? "only the server may write it"
                                                                  : "only the owner may write it"));
    }
    return allowed;
}

void NetworkBehaviourBase::markDirty(ReplicatedBase& member, bool everyWrite) {
    // Earlier writes need no mark, since the spawn data carries the whole current state.
    if (!isSpawned()) return;
    object_->session_->markDirty(*this, member, everyWrite);
}

void NetworkBehaviourBase::logError(std::string_view text) const {
    // With no session there is no log to write to, and the text is dropped.
    if (auto* s = session()) logTo(s->log(), LogLevel::Error, text);
}

NetworkObjectBase::~NetworkObjectBase() {
    // Scene objects are registered with the session before they spawn, so it must hear about those
    // too.
    if (session_ && (spawned_ || isSceneObject())) session_->objectDestroyed(*this);
    for (auto* b : behaviours_) {
        if (b) {
            // A behaviour may outlive its object; clearing both fields makes it report itself as
            // not spawned.
            b->object_ = nullptr;
            b->indexed_ = false;
        }
    }
}

bool NetworkObjectBase::isOwner() const { return spawned_ && session_ && owner_ == session_->localClientId(); }

}  // namespace net

namespace net {

// Sets bit i for member i unless it is a list or sends every write. For a plain variable, a list,
// an every-write variable and another plain variable, bits 0 and 3 give 1 + 8 = 9.
std::uint64_t NetworkBehaviourBase::sequencedMembers() const {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < members_.size() && i < 64; ++i)
        if (!members_[i]->isList() && !members_[i]->everyWrite()) m |= std::uint64_t{1} << i;
    return m;
}

}  // namespace net
