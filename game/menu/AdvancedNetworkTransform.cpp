/*
 * Replicates an object's position, rotation, scale and body velocities from the peer with
 * authority to the others. On that peer update sets a send rate and calls trySend, where
 * buildPacket leaves out parts that barely changed since they were last sent and writeState stores
 * the packet in _state. Elsewhere onStateChanged files arriving packets in a ring of snapshots,
 * which replayRemote turns into a pose each frame. The server runs acceptPacket on what an owner
 * writes and answers too long a move with a correction. awake must come before onNetworkSpawn,
 * because it creates _state and _parent.
 */
#include "game/menu/AdvancedNetworkTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

namespace game {

namespace {

// Packets carry angular velocity in degrees while the body works in radians: buildPacket
// multiplies by the first constant, and apply and pushSnapshot multiply by the second.
constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;

// Bit i of the mask selects component i, so a mask of 5 (binary 101) compares x and z and ignores
// y. One selected axis beyond the threshold is enough, and a difference equal to the threshold
// does not count.
bool axDiff(const glm::vec3& a, const glm::vec3& b, AxisMask mask, float threshold) {
    const auto m = static_cast<std::uint8_t>(mask);
    for (int i = 0; i < 3; ++i)
        if ((m >> i & 1) && std::fabs(a[i] - b[i]) > threshold) return true;
    return false;
}

// Whole angle between two rotations, degrees.
float angleDeg(const glm::quat& a, const glm::quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. The cap at 1
    // keeps rounding from pushing acos out of its domain, which would give NaN.
    const float c = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    // Near 1 acos is dominated by float rounding, so angles below about 0.16 degrees are reported
    // as 0.
    return c > 0.999999f ? 0.0f : 2.0f * std::acos(c) * kRadToDeg;
}

// Shortens without turning: (3, 4, 0) has length 5, so a maxLength of 2.5 gives (1.5, 2, 0).
glm::vec3 clampLength(const glm::vec3& v, float maxLength) {
    const float len = glm::length(v);
    return len > maxLength && len > 0.0f ? v * (maxLength / len) : v;
}

// Shared by the server's refusal and the receiver's warning, so both name a fault in the same
// words.
const char* faultText(PacketFault f) {
    switch (f) {
        case PacketFault::UnknownFlags:
            return "unknown part flags";
        case PacketFault::NonFinite:
            return "non-finite values";
        case PacketFault::OutOfRange:
            return "out-of-range values";
        case PacketFault::None:
            break;
    }
    return "no fault";
}

}  // namespace

// ---------------------------------------------------------------- settings and access

TransformCoding AdvancedNetworkTransform::codingFromSettings() const {
    // Built again at spawn and compared with the coding fixed in awake, which is how a later
    // change of these settings is noticed.
    return TransformCoding{
        .compression = compression,
        .useEuler = useEulerRotation,
        .posRange = shortPositionRange,
        .sclRange = shortScaleRange,
        .maxLinearVelocity = maxLinearVelocity,
        .maxAngularVelocity = maxAngularVelocity,
    };
}

void AdvancedNetworkTransform::awake() {
    TransformCoding c = codingFromSettings();
    if (const char* problem = codingProblem(c)) {
        world().log().error(std::string("[AdvancedNetworkTransform] ") + problem + " on " +
                            gameObject().name() + "; using the default coding");
        // The whole coding falls back, not just the faulty setting. This has to happen before the
        // emptyPacket calls below, because they hand coding_ to the packets.
        c = TransformCoding{};
    }
    *coding_ = c;
    if (!targetRigidbody) targetRigidbody = getComponent<physics::Rigidbody>();
    // One permission serves both replicated values, so the peer that may write the pose is also
    // the one that may write the parent.
    const auto permission = serverAuthoritative ? net::WritePermission::Server : net::WritePermission::Owner;
    _parent.emplace(*this, net::NetworkObjectReference{}, net::ReplicatedDesc{.write = permission});
    // Every write goes out in order: a one-frame teleport or parent change is never replaced by
    // the next write before the network tick.
    _state.emplace(*this, emptyPacket(), net::ReplicatedDesc{.write = permission, .everyWrite = true});
    // Spawn data comes from the server; only what an owner sends is judged, by the server.
    _parent->accept = [this](const net::NetworkObjectReference&, const net::NetworkObjectReference& in, bool full) {
        if (full || !isServer()) return true;
        if (acceptableParent(in.id)) return true;
        refuse("a parent that is not a spawned object");
        return false;
    };
    _state->accept = [this](const TransformPkt&, const TransformPkt& in, bool full) {
        return full || !isServer() || acceptPacket(in);
    };
    _lastSent = emptyPacket();
    _lastRecv = emptyPacket();
    // storePredictionHistory appends before it trims, so the list briefly holds one entry more
    // than the maximum; the extra slot avoids a reallocation then. A negative maximum counts as 0.
    _predictionHistory.reserve(static_cast<std::size_t>(std::max(maxHistoryEntries, 0)) + 1);
}

// A body_.read callback takes precedence over the Rigidbody here, in readBody and in writeBody, so
// the three agree on which body is meant.
bool AdvancedNetworkTransform::hasBody() const {
    return body_.read ? true : targetRigidbody.get() != nullptr;
}

BodyVelocities AdvancedNetworkTransform::readBody() const {
    if (body_.read) return body_.read();
    if (auto* rb = targetRigidbody.get()) return {.linear = rb->velocity(), .angular = rb->angularVelocity()};
    return {};
}

// A null pointer means that this velocity is left as it is, which lets callers pass on only what a
// packet carried. With a read callback but no write callback the call does nothing, even if a
// Rigidbody is set.
void AdvancedNetworkTransform::writeBody(const glm::vec3* linear, const glm::vec3* angular) {
    if (body_.read) {
        if (body_.write) body_.write(linear, angular);
        return;
    }
    auto* rb = targetRigidbody.get();
    if (!rb) return;
    if (linear) rb->setVelocity(*linear);
    if (angular) rb->setAngularVelocity(*angular);
}

TransformPkt AdvancedNetworkTransform::emptyPacket() const {
    TransformPkt p;
    // The coding goes with the packet because packetRotation asks the packet, not this component,
    // whether Euler angles or the quaternion hold the rotation.
    p.coding = coding_;
    return p;
}

// Before awake has created _state, the last sent packet stands in for it.
const TransformPkt& AdvancedNetworkTransform::state() const {
    return _state ? _state->value() : _lastSent;
}

double AdvancedNetworkTransform::serverTime() const {
    auto* s = session();
    // With no session both clocks read 0. Elapsed times are then 0, which validateMovement lets
    // pass.
    return s ? s->serverTime() : 0.0;
}

double AdvancedNetworkTransform::localTime() const {
    auto* s = session();
    return s ? s->localTime() : 0.0;
}

bool AdvancedNetworkTransform::isAuthoritative() const {
    if (!isSpawned()) return false;
    return serverAuthoritative ? isServer() : isOwner();
}

bool AdvancedNetworkTransform::isAxisAuthoritative(AuthorityType a) const {
    return a == AuthorityType::Server ? isServer() : isOwner();
}

engine::Transform* AdvancedNetworkTransform::parentTransform() const {
    return transform().parent();
}

std::uint64_t AdvancedNetworkTransform::parentIdOf(engine::Transform* parent) const {
    if (!parent) return 0;
    auto* no = parent->gameObject().getComponent<net::NetworkObject>();
    // A parent without a spawned NetworkObject gives 0, the same as no parent at all, since other
    // peers could not look it up by id.
    return no && no->isSpawned() ? no->networkObjectId() : 0;
}

glm::vec3 AdvancedNetworkTransform::readPosition() const {
    return inLocalSpace ? transform().localPosition() : transform().position();
}
glm::quat AdvancedNetworkTransform::readRotation() const {
    return inLocalSpace ? transform().localRotation() : transform().rotation();
}
glm::vec3 AdvancedNetworkTransform::readScale() const {
    return inLocalSpace ? transform().localScale() : transform().lossyScale();
}
void AdvancedNetworkTransform::writePosition(const glm::vec3& p) {
    if (inLocalSpace)
        transform().setLocalPosition(p);
    else
        transform().setPosition(p);
}
void AdvancedNetworkTransform::writeRotation(const glm::quat& q) {
    if (inLocalSpace)
        transform().setLocalRotation(q);
    else
        transform().setRotation(q);
}
// Counterpart of readScale, which reads the world scale unless inLocalSpace is set. A world scale
// is divided by the parent's: 6 under a parent scaled by 2 becomes a local 3.
void AdvancedNetworkTransform::writeScale(const glm::vec3& s) {
    engine::Transform* parent = parentTransform();
    if (inLocalSpace || !parent) {
        transform().setLocalScale(s);
        return;
    }
    const glm::vec3 ps = parent->lossyScale();
    glm::vec3 local = s;
    // An axis on which the parent's scale is 0 keeps the requested value, as no local scale could
    // produce it and the division would give infinity or NaN.
    for (int i = 0; i < 3; ++i)
        if (ps[i] != 0.0f) local[i] = s[i] / ps[i];
    transform().setLocalScale(local);
}

glm::quat AdvancedNetworkTransform::packetRotation(const TransformPkt& p) const {
    if (p.codingOrDefault().useEuler) return engine::quat::euler(p.eulerRot);
    return engine::quat::normalizeSafe(p.rot.toQuat());
}

// ---------------------------------------------------------------- spawn and frame

void AdvancedNetworkTransform::onNetworkSpawn() {
    if (!_state) return;  // never woke
    spawned_ = true;
    // Packets were given this coding in awake, so a changed setting is reported but not taken
    // over.
    if (!(codingFromSettings() == *coding_)) {
        world().log().warning("[AdvancedNetworkTransform] Coding settings of " + gameObject().name() +
                              " changed after wake; keeping the coding it woke with");
    }
    _currentSendHz = sendHz;
    currentSendRate = sendHz;
    engine::Transform* parent = parentTransform();
    _lastParent = parent ? parent->gameObject().ref() : engine::Ref<engine::GameObject>();
    _parentNetworkObjectId = parentIdOf(parent);
    // These give validateMovement its starting point and must be set before writeCurrentToState,
    // whose buildPacket call compares against them.
    _lastValidPosition = readPosition();
    _lastValidRotation = readRotation();
    _lastValidTime = serverTime();
    // guardPos_ is kept in world space, to match what worldPositionOf returns, while
    // _lastValidPosition and accepted_ keep the space that packets use.
    guardPos_ = transform().position();
    guardTime_ = serverTime();
    // Seeds the pose that a correction sends back, so a move refused before any packet was
    // accepted still returns the spawn pose. All three flags are set here and stay set.
    accepted_ = emptyPacket();
    accepted_.flags = pkt::Position | pkt::Rotation | pkt::Scale;
    accepted_.pos = readPosition();
    accepted_.rot = QuatHalf(readRotation());
    accepted_.eulerRot = engine::quat::eulerAngles(readRotation());
    accepted_.scl = readScale();
    if (isAuthoritative()) {
        writeParent(_parentNetworkObjectId);
        writeCurrentToState();
    } else {
        // The current parent travels with the spawn data, so late joiners attach too.
        applyParentChange(_parent->value().id);
    }
    // A faulty spawn state is passed over. _lastRecv then keeps the empty packet from awake, whose
    // flags are expected to be 0, and the snapshot push below is skipped.
    if (_state->value().fault == PacketFault::None) _lastRecv = _state->value();
    _lastRecvTime = serverTime();
    // The value received with the spawn is pushed by hand because the onChanged listener is added
    // only afterwards. The restart argument makes it the sole snapshot.
    if (!isAuthoritative() && _lastRecv.flags != 0) pushSnapshot(_lastRecv, localTime(), true);
    _state->onChanged.add(
        [this](const TransformPkt& prev, const TransformPkt& cur) { onStateChanged(prev, cur); });
    _parent->onChanged.add([this](const net::NetworkObjectReference&,
                                  const net::NetworkObjectReference& cur) { onParentChanged(cur); });
}

void AdvancedNetworkTransform::update() {
    if (!spawned_ || !isSpawned()) return;
    const float dt = world().time().deltaTime;
    const bool authoritative = isAuthoritative();
    // The rate comes first, because both the bandwidth estimate and the send interval below read
    // _currentSendHz.
    if (authoritative) updateInterestManagement();
    updateBandwidthEstimation();
    if (authoritative) {
        checkParentChange();
        // A rate of 0 stops the periodic sends and keeps 1 / _currentSendHz from dividing by zero;
        // parent changes still go out through checkParentChange.
        if (_currentSendHz > 0.0f) {
            _accum += dt;
            const float interval = 1.0f / _currentSendHz;
            if (_accum >= interval) {
                // Keep the remainder (so 20 Hz stays 20 Hz at 30 fps), but never owe more than
                // one interval after a long frame.
                _accum = std::min(_accum - interval, interval);
                trySend();
            }
        }
    } else {
        // A parent spawned after this object is attached once it exists here.
        if (_parent->value().id != _parentNetworkObjectId) onParentChanged(_parent->value());
        replayRemote(dt);
    }
}

// Distance is measured from the origin of the space that the position is given in. With sendHz 20,
// minSendHz 5 and a full-rate distance of 50, a position 100 away gets 5 + 0.5 * 15 = 12.5 Hz;
// farther out the rate nears minSendHz without reaching it.
float AdvancedNetworkTransform::sendRateAt(const glm::vec3& position) const {
    const float d = glm::length(position);
    if (d <= maxDistanceForFullSendRate) return sendHz;
    return minSendHz + std::clamp(maxDistanceForFullSendRate / d, 0.0f, 1.0f) * (sendHz - minSendHz);
}

void AdvancedNetworkTransform::updateInterestManagement() {
    const float hz = sendRateAt(readPosition());
    _currentSendHz = hz;
    currentSendRate = hz;
}

// Estimates the cost as if each enabled part went out at every interval, though buildPacket leaves
// out unchanged ones. Short16 with position, quaternion rotation and scale comes to 8 + 8 + 6 = 22
// bytes, or 440 bytes per second at 20 Hz.
void AdvancedNetworkTransform::updateBandwidthEstimation() {
    const bool f32 = coding_->compression == CompressionMode::Float32;
    float bytes = syncPosition ? (f32 ? 14.0f : 8.0f) : 2.0f;
    if (syncRotation) bytes += coding_->useEuler ? (f32 ? 12.0f : 6.0f) : 8.0f;
    if (syncScale) bytes += f32 ? 12.0f : 6.0f;
    if (syncRigidbodyVelocity) bytes += 12.0f;
    if (syncRigidbodyAngularVelocity) bytes += 12.0f;
    estimatedBandwidthBytesPerSecond = _currentSendHz * bytes;
}

// ---------------------------------------------------------------- sending

void AdvancedNetworkTransform::rebaseValidation() {
    // A new parent is a new space, not a move: the last accepted pose is taken in it.
    _lastValidPosition = readPosition();
    _lastValidRotation = readRotation();
}

// maxTeleportDistance acts as a speed here, in units per second. With a limit of 10 and 0.05 s
// since the last accepted pose, a move of up to 0.5 passes. A failed check leaves baseline and
// time alone, so the allowance goes on growing: a jump of 2 units passes once 0.2 s have gone by.
bool AdvancedNetworkTransform::validateMovement(const glm::vec3& p, const glm::quat& q) {
    const double now = serverTime();
    const double e = now - _lastValidTime;
    // No time has passed, so there is no speed to judge; the baseline stays where it was.
    if (e <= 0.0) return true;
    if (glm::length(p - _lastValidPosition) > maxTeleportDistance * e) return false;
    if (angleDeg(q, _lastValidRotation) > maxRotationPerSecond * e) return false;
    _lastValidPosition = p;
    _lastValidRotation = q;
    _lastValidTime = now;
    return true;
}

// Collects the parts that differ enough from the last values sent, without recording them as sent;
// writeState does that. Because the comparison is with the last sent value and not the last frame,
// slow drift adds up: with a threshold of 0.01, steps of 0.004 are sent at the third.
TransformPkt AdvancedNetworkTransform::buildPacket() {
    TransformPkt p = emptyPacket();
    const TransformCoding& c = *coding_;
    glm::vec3 pos = readPosition();
    glm::quat rot = readRotation();
    const glm::vec3 scl = readScale();
    // Only the packet falls back to the last valid pose; the object itself is not moved.
    if (!validateMovement(pos, rot)) {
        pos = _lastValidPosition;
        rot = _lastValidRotation;
    }
    if (syncPosition && isAxisAuthoritative(positionXAuthority) &&
        axDiff(pos, sentPos_, positionAxes, posThreshold)) {
        p.flags |= pkt::Position;
        p.pos = pos;
        // The full-precision position stays in the packet next to the short form, because
        // writeState, apply and pushSnapshot read pos.
        if (c.compression == CompressionMode::Short16) p.posS = Vec3Short(pos, c.posRange);
    }
    if (syncRotation && isAxisAuthoritative(rotationXAuthority)) {
        if (c.useEuler) {
            const glm::vec3 euler = engine::quat::eulerAngles(rot);
            // Euler angles are compared axis by axis and obey rotationAxes, whereas the quaternion
            // branch measures one whole angle and cannot leave out an axis.
            if (axDiff(euler, sentEuler_, rotationAxes, rotThreshold)) {
                p.flags |= pkt::Rotation;
                p.eulerRot = euler;
            }
        } else if (angleDeg(rot, sentRot_.toQuat()) > rotThreshold) {
            p.flags |= pkt::Rotation;
            p.rot = QuatHalf(rot);
        }
    }
    if (syncScale && isAxisAuthoritative(scaleAuthority) &&
        axDiff(scl, sentScl_, scaleAxes, scaleThreshold)) {
        p.flags |= pkt::Scale;
        p.scl = scl;
        if (c.compression == CompressionMode::Short16) p.sclS = Vec3Short(scl, c.sclRange);
    }
    if (hasBody() && (syncRigidbodyVelocity || syncRigidbodyAngularVelocity)) {
        const BodyVelocities v = readBody();
        if (syncRigidbodyVelocity) {
            // The clamp comes before the comparison, so a body that speeds up beyond the limit
            // does not cause a new send for a value that would be the same after clamping.
            const glm::vec3 lin = clampLength(v.linear, c.maxLinearVelocity);
            if (glm::length(lin - sentVel_) > 0.1f) {
                p.flags |= pkt::Velocity;
                p.velocity = lin;
            }
        }
        if (syncRigidbodyAngularVelocity) {
            // Converted to degrees first, so maxAngularVelocity and the 0.1 threshold are both in
            // degrees per second. A spin of 1 radian per second is sent as about 57.3.
            const glm::vec3 ang = clampLength(v.angular * kRadToDeg, c.maxAngularVelocity);
            if (glm::length(ang - sentAngVel_) > 0.1f) {
                p.flags |= pkt::AngularVelocity;
                p.angularVelocity = ang;
            }
        }
    }
    return p;
}

// Records a part as sent only if the packet flags it; otherwise a change too small to send would
// move the baseline and never add up to the threshold.
void AdvancedNetworkTransform::writeState(const TransformPkt& p) {
    if (p.flags & pkt::Position) sentPos_ = p.pos;
    if (p.flags & pkt::Rotation) {
        sentRot_ = p.rot;
        sentEuler_ = p.eulerRot;
    }
    if (p.flags & pkt::Scale) sentScl_ = p.scl;
    if (p.flags & pkt::Velocity) sentVel_ = p.velocity;
    if (p.flags & pkt::AngularVelocity) sentAngVel_ = p.angularVelocity;
    // sent_ counts the writes that set reports as done, not the attempts.
    if (_state->set(p)) ++sent_;
}

void AdvancedNetworkTransform::writeParent(std::uint64_t id) {
    _parent->set(net::NetworkObjectReference{id});
}

void AdvancedNetworkTransform::writeCurrentToState() {
    TransformPkt p = buildPacket();
    writeState(p);
    _lastSent = p;
}

// A packet with nothing in it is not written, so an object at rest costs no traffic. The pose goes
// into the prediction history only after a send, and only on an owner.
void AdvancedNetworkTransform::trySend() {
    TransformPkt p = buildPacket();
    if (p.flags == 0 && !p.hasParentChange) return;
    writeState(p);
    _lastSent = p;
    if (enablePrediction && isOwner()) storePredictionHistory();
}

void AdvancedNetworkTransform::checkParentChange() {
    engine::Transform* parent = parentTransform();
    engine::GameObject* parentObject = parent ? &parent->gameObject() : nullptr;
    // Comparing the parent object first keeps the usual frame cheap, since the component lookup in
    // parentIdOf runs only after a real change.
    if (parentObject == _lastParent.get()) return;
    _lastParent = parentObject ? parentObject->ref() : engine::Ref<engine::GameObject>();
    const std::uint64_t id = parentIdOf(parent);
    // Moving between two parents that both give id 0 changes nothing that other peers could
    // follow, so no parent change is written.
    if (id == _parentNetworkObjectId) return;
    _parentNetworkObjectId = id;
    // Must come before buildPacket. Under a new parent the same spot can have very different local
    // coordinates, which validateMovement would take for a jump and replace with the old ones.
    rebaseValidation();
    TransformPkt p = buildPacket();
    p.parentNetworkObjectId = id;
    p.hasParentChange = true;
    writeParent(id);
    writeState(p);
}

void AdvancedNetworkTransform::teleport(const glm::vec3& newPosition, const glm::quat& newRotation,
                                        const glm::vec3& newScale) {
    if (!isAuthoritative()) return;
    writePosition(newPosition);
    writeRotation(newRotation);
    writeScale(newScale);
    // The new pose is the validation baseline: later packets must not carry the old place.
    _lastValidPosition = readPosition();
    _lastValidRotation = readRotation();
    _lastValidTime = serverTime();
    TransformPkt p = buildPacket();
    const TransformCoding& c = *coding_;
    // Replaces the flags that buildPacket chose: the whole pose goes out even where the thresholds
    // would hold it back, and velocities are not marked as carried.
    p.flags = pkt::Position | pkt::Rotation | pkt::Scale;
    p.pos = newPosition;
    p.scl = newScale;
    // Receivers apply such a packet at once and restart their snapshots from it, instead of
    // sliding across the distance.
    p.isTeleport = true;
    p.velocity = glm::vec3(0.0f);
    p.angularVelocity = glm::vec3(0.0f);
    if (c.useEuler)
        p.eulerRot = engine::quat::eulerAngles(newRotation);
    else
        p.rot = QuatHalf(newRotation);
    if (c.compression == CompressionMode::Short16) {
        p.posS = Vec3Short(newPosition, c.posRange);
        p.sclS = Vec3Short(newScale, c.sclRange);
    }
    writeState(p);
    _lastSent = p;
}

// Sends straight away instead of waiting for the next interval. Unlike teleport it keeps the
// movement check and the thresholds, so a long jump is sent as the last valid pose and a tiny one
// may not be sent at all.
void AdvancedNetworkTransform::setState(const glm::vec3& position, const glm::quat& rotation,
                                        const glm::vec3& scale) {
    if (!isAuthoritative()) return;
    writePosition(position);
    writeRotation(rotation);
    writeScale(scale);
    trySend();
}

void AdvancedNetworkTransform::setParent(net::NetworkObject* parentNetworkObject, bool worldPositionStays) {
    if (!isAuthoritative()) return;
    // A null argument detaches the object and is written as parent id 0.
    engine::Transform* parent = parentNetworkObject ? &parentNetworkObject->transform() : nullptr;
    if (!transform().setParent(parent, worldPositionStays)) return;
    // Recording the new parent here keeps checkParentChange from writing the same change again on
    // the next update.
    _lastParent = parent ? parent->gameObject().ref() : engine::Ref<engine::GameObject>();
    _parentNetworkObjectId = parentIdOf(parent);
    rebaseValidation();
    TransformPkt p = buildPacket();
    p.parentNetworkObjectId = _parentNetworkObjectId;
    p.hasParentChange = true;
    writeParent(_parentNetworkObjectId);
    writeState(p);
}

void AdvancedNetworkTransform::transferAxisAuthority(AxisMask axisMask, AuthorityType newAuthority) {
    if (!isServer()) return;
    const auto m = static_cast<std::uint8_t>(axisMask);
    if (m & static_cast<std::uint8_t>(AxisMask::X)) positionXAuthority = newAuthority;
    if (m & static_cast<std::uint8_t>(AxisMask::Y)) rotationXAuthority = newAuthority;
    if (m & static_cast<std::uint8_t>(AxisMask::Z)) scaleAuthority = newAuthority;
}

void AdvancedNetworkTransform::forceSend() {
    if (isAuthoritative()) trySend();
}

// ---------------------------------------------------------------- prediction

void AdvancedNetworkTransform::storePredictionHistory() {
    HistoryEntry e{
        .timestamp = static_cast<float>(serverTime()),
        .position = readPosition(),
        .rotation = readRotation(),
        .scale = readScale(),
    };
    if (hasBody()) {
        const BodyVelocities v = readBody();
        e.velocity = v.linear;
        e.angularVelocity = v.angular;
    }
    // Entries stay in time order, oldest first, which the backward search in reconcileWithServer
    // depends on. With a maximum of 0 the new entry is removed again at once.
    _predictionHistory.push_back(e);
    if (static_cast<std::int64_t>(_predictionHistory.size()) > std::max(maxHistoryEntries, 0))
        _predictionHistory.erase(_predictionHistory.begin());
}

bool AdvancedNetworkTransform::reconcileWithServer(const TransformPkt& s, double taken) {
    const float at = static_cast<float>(taken);
    // Walks from newest to oldest and stops at the first entry not later than the given time. With
    // entries at 1.0, 1.1 and 1.2 and a time of 1.15, the one at 1.1 is compared. If none is old
    // enough, nothing is changed.
    for (auto it = _predictionHistory.rbegin(); it != _predictionHistory.rend(); ++it) {
        if (it->timestamp > at) continue;
        // Small differences are left alone: with posThreshold 0.01 the pose is replaced only when
        // the two positions are more than 0.02 apart.
        if (glm::length(it->position - s.pos) <= 2.0f * posThreshold) return false;
        if (s.flags & pkt::Position) writePosition(s.pos);
        if (s.flags & pkt::Rotation) writeRotation(packetRotation(s));
        if (s.flags & pkt::Scale) writeScale(s.scl);
        return true;
    }
    return false;
}

void AdvancedNetworkTransform::onCorrection(std::uint32_t flags, const glm::vec3& pos, const glm::quat& rot,
                                            const glm::vec3& scl, double at) {
    if (!enablePrediction || !isOwner() || isServer()) return;
    TransformPkt s = emptyPacket();
    // Only the pose parts can be corrected; other bits in the argument are dropped.
    s.flags = static_cast<std::uint8_t>(flags & (pkt::Position | pkt::Rotation | pkt::Scale));
    s.pos = pos;
    // The rotation is stored in both forms, so packetRotation finds it whichever one the coding
    // selects.
    s.rot = QuatHalf(rot);
    s.eulerRot = engine::quat::eulerAngles(rot);
    s.scl = scl;
    if (!reconcileWithServer(s, at)) return;
    ++corrections_;
    // The owner goes on from the server's pose: the history and the validation baseline of the
    // refused path no longer hold.
    _predictionHistory.clear();
    _lastValidPosition = readPosition();
    _lastValidRotation = readRotation();
    _lastValidTime = serverTime();
}

// ---------------------------------------------------------------- the server's checks

glm::vec3 AdvancedNetworkTransform::worldPositionOf(const glm::vec3& p, std::uint64_t parentId) const {
    // The movement limit is measured in world space, so a new parent does not look like a jump.
    // Local (1, 0, 0) under an unrotated, unscaled parent at (10, 0, 0) becomes (11, 0, 0). An id
    // that cannot be resolved leaves the value as it came.
    if (!inLocalSpace || parentId == 0) return p;
    auto* s = session();
    auto* parent = s ? dynamic_cast<net::NetworkObject*>(s->spawnedObject(parentId)) : nullptr;
    return parent ? parent->transform().transformPoint(p) : p;
}

bool AdvancedNetworkTransform::acceptableParent(std::uint64_t networkObjectId) const {
    // 0 means no parent, and detaching is allowed.
    if (networkObjectId == 0) return true;
    auto* s = session();
    auto* parent = s ? dynamic_cast<net::NetworkObject*>(s->spawnedObject(networkObjectId)) : nullptr;
    return parent != nullptr;
}

// Counts each refusal but logs only the first on this component, so a client that keeps sending
// bad poses does not flood the log.
void AdvancedNetworkTransform::refuse(const std::string& why) {
    ++refused_;
    if (warnedRefused_) return;
    warnedRefused_ = true;
    world().log().warning("[AdvancedNetworkTransform] Refused a pose from client " + std::to_string(ownerClientId()) +
                          " for " + gameObject().name() + ": " + why);
}

// Each check that can refuse comes before the first change to guardPos_, guardTime_ or accepted_.
// A refused packet therefore leaves the reference for the next one as it was, and new checks
// should keep to that order.
bool AdvancedNetworkTransform::acceptPacket(const TransformPkt& p) {
    if (p.fault != PacketFault::None) {
        refuse(std::string(faultText(p.fault)));
        return false;
    }
    if (p.flags & pkt::Scale) {
        for (int i = 0; i < 3; ++i) {
            // NaN fails every comparison, so the negated test catches it as well as zero and
            // negative values; isfinite adds positive infinity.
            if (!(p.scl[i] > 0.0f) || !std::isfinite(p.scl[i])) {
                refuse("a zero, negative or non-finite scale");
                return false;
            }
        }
    }
    // A position sent together with a parent change is already in the new parent's space, so it
    // has to be converted with the new id.
    const std::uint64_t parentId = p.hasParentChange ? p.parentNetworkObjectId : _parentNetworkObjectId;
    if (p.hasParentChange && !acceptableParent(parentId)) {
        refuse("a parent that is not a spawned object");
        return false;
    }
    const double now = serverTime();
    if (p.flags & pkt::Position) {
        const glm::vec3 at = worldPositionOf(p.pos, parentId);
        if (p.isTeleport) {
            guardTime_ = now;
        } else {
            // The Part's movement rule, with up to one send interval of unspent allowance kept so
            // that packets bunched by the network are not refused.
            const float d = glm::length(at - guardPos_);
            if (d > maxTeleportDistance * (now - guardTime_)) {
                refuse("a move beyond maxTeleportDistance per second");
                // Goes to the owner alone and carries the last accepted pose; onCorrection on that
                // client decides whether to take it.
                correctClientRpc_.send(net::ClientRpcTargets{.only = std::vector<net::ClientId>{ownerClientId()}},
                                       accepted_.flags, accepted_.pos, packetRotation(accepted_), accepted_.scl, now);
                return false;
            }
            const double slack = sendHz > 0.0f ? 1.0 / sendHz : 0.0;
            // With a limit of 0 only an unmoved position gets past the check above, so nothing is
            // spent and the division is avoided.
            const double spent = maxTeleportDistance > 0.0f ? d / maxTeleportDistance : 0.0;
            // Advances the clock by the time the move used up instead of setting it to now. With a
            // limit of 10, sendHz 20, guardTime_ 4.9 and now 5.0, a move of 0.8 spends 0.08 s and
            // gives 4.98, leaving 0.02 s for the next packet. A move of 0.2 would give 4.92, but
            // the floor of now - slack raises it to 4.95.
            guardTime_ = std::max(guardTime_ + spent, now - slack);
        }
        guardPos_ = at;
        accepted_.pos = p.pos;
    }
    if (p.flags & pkt::Rotation) {
        accepted_.rot = p.rot;
        accepted_.eulerRot = p.eulerRot;
    }
    if (p.flags & pkt::Scale) accepted_.scl = p.scl;
    return true;
}

// ---------------------------------------------------------------- receiving

void AdvancedNetworkTransform::onStateChanged(const TransformPkt&, const TransformPkt& current) {
    if (current.fault != PacketFault::None) {
        ++rejected_;
        if (!warnedRejected_) {
            warnedRejected_ = true;
            world().log().warning("[AdvancedNetworkTransform] Ignored a pose with " +
                                  std::string(faultText(current.fault)) + " for " + gameObject().name() +
                                  "; keeping the last good pose");
        }
        // Leaving here keeps _lastRecv and the snapshots untouched, so playback carries on from
        // the earlier packets.
        return;
    }
    if (isAuthoritative()) return;  // its own write: the pose is already in place
    _lastRecv = current;
    _lastRecvTime = serverTime();
    if (current.hasParentChange) applyParentChange(current.parentNetworkObjectId);
    if (current.isTeleport || interpMode == InterpMode::None) apply(current);
    // A teleport or a new parent space starts the timeline again from the pose shown now.
    // Packets handled at the start of a frame arrived during the frame before: take its start.
    const double arrival = localTime() - world().time().unscaledDeltaTime;
    pushSnapshot(current, arrival, current.isTeleport || current.hasParentChange);
    if (enablePrediction && isOwner() && !isServer()) reconcileWithServer(current, _lastRecvTime);
}

// The same change can arrive in the pose packet and in _parent. Whichever is handled second finds
// the id already recorded and stops here.
void AdvancedNetworkTransform::onParentChanged(const net::NetworkObjectReference& current) {
    if (isAuthoritative() || current.id == _parentNetworkObjectId) return;
    if (applyParentChange(current.id)) snapshotCount_ = 0;  // earlier poses were in the old space
}

bool AdvancedNetworkTransform::applyParentChange(std::uint64_t networkObjectId) {
    engine::Transform* parent = nullptr;
    if (networkObjectId != 0) {
        if (auto* s = session()) {
            if (auto* no = dynamic_cast<net::NetworkObject*>(s->spawnedObject(networkObjectId)))
                parent = &no->transform();
        }
    }
    // The pose in the world is kept across the change, and the result is true only if the parent
    // really became another one.
    const bool changed = parent != parentTransform() && transform().setParent(parent, true);
    _lastParent = parent ? parent->gameObject().ref() : engine::Ref<engine::GameObject>();
    // A parent that does not exist here yet is recorded as 0. The id in _parent then still
    // differs, and that makes update try again each frame until the object has spawned.
    _parentNetworkObjectId = parent ? networkObjectId : 0;
    return changed;
}

void AdvancedNetworkTransform::apply(const TransformPkt& p) {
    if (syncPosition && (p.flags & pkt::Position)) writePosition(p.pos);
    if (syncRotation && (p.flags & pkt::Rotation)) writeRotation(packetRotation(p));
    if (syncScale && (p.flags & pkt::Scale)) writeScale(p.scl);
    if (hasBody()) {
        const glm::vec3 ang = p.angularVelocity * kDegToRad;
        // A velocity that the packet does not flag is passed as null, so the body keeps its own.
        writeBody((p.flags & pkt::Velocity) ? &p.velocity : nullptr,
                  (p.flags & pkt::AngularVelocity) ? &ang : nullptr);
    }
}

// Uses the sender's own rate formula, so the receiver can tell from a position how far apart
// packets should be. A rate of 0 counts as one per second.
float AdvancedNetworkTransform::expectedInterval(const glm::vec3& position) const {
    const float hz = sendRateAt(position);
    return hz > 0.0f ? 1.0f / hz : 1.0f;
}

// Files a packet as a complete snapshot. Packets carry only changed parts, so the remaining ones
// are copied from the newest snapshot, or from the pose shown when there is none.
void AdvancedNetworkTransform::pushSnapshot(const TransformPkt& p, double arrival, bool restart) {
    Snapshot s;
    if (snapshotCount_ > 0 && !restart) {
        s = snapshots_[(snapshotHead_ + snapshotCount_ - 1) % kSnapshots];
    } else {
        // Start from the pose the copy shows now.
        s.flags = pkt::Position | pkt::Rotation | pkt::Scale;
        s.pos = readPosition();
        s.rot = readRotation();
        s.scl = readScale();
        if (hasBody()) {
            const BodyVelocities v = readBody();
            s.vel = v.linear;
            s.angVel = v.angular;
        }
    }
    // After a restart or with an empty ring s.time is no real arrival time, and the condition
    // below then ignores this value.
    const double expected = s.time + expectedInterval((p.flags & pkt::Position) ? p.pos : s.pos);
    const double window = 0.5 * interpTime;
    // With the last snapshot at 1.00, an interval of 0.05 and interpTime 0.1, the next is expected
    // at 1.05 and the window is 0.05. Arrival at 1.04 is kept as 1.04, 1.08 is set back to 1.05,
    // and 1.12 is too late for jitter and stays 1.12.
    if (snapshotCount_ == 0 || restart || arrival < expected || arrival - expected > window) {
        s.time = arrival;  // earlier than the cadence (pull in), a gap, or the first one
    } else {
        s.time = expected;  // late by jitter: keep the cadence
    }
    if (p.flags & pkt::Position) s.pos = p.pos;
    if (p.flags & pkt::Rotation) s.rot = packetRotation(p);
    if (p.flags & pkt::Scale) s.scl = p.scl;
    if (p.flags & pkt::Velocity) s.vel = p.velocity;
    if (p.flags & pkt::AngularVelocity) s.angVel = p.angularVelocity * kDegToRad;
    // Flags accumulate, so a part once received is still played back after packets that leave it
    // out.
    s.flags |= p.flags;
    if (restart) snapshotCount_ = 0;
    // When the ring is full the oldest snapshot gives way, so the write below never lands on one
    // still in use.
    if (snapshotCount_ == kSnapshots) {
        snapshotHead_ = (snapshotHead_ + 1) % kSnapshots;
        --snapshotCount_;
    }
    snapshots_[(snapshotHead_ + snapshotCount_) % kSnapshots] = s;
    ++snapshotCount_;
}

void AdvancedNetworkTransform::replayRemote(float) {
    // In mode None onStateChanged has already applied the packet, so there is nothing to play
    // back.
    if (interpMode == InterpMode::None || snapshotCount_ == 0) return;
    const auto at = [&](std::size_t i) -> const Snapshot& {
        return snapshots_[(snapshotHead_ + i) % kSnapshots];
    };
    if (interpMode == InterpMode::Extrapolate) {
        // Toward the newest pose run on by its velocity for the time since it arrived, closing
        // the fraction e / interpTime of the gap each frame.
        const Snapshot& n = at(snapshotCount_ - 1);
        const float e = static_cast<float>(std::max(0.0, localTime() - n.time));
        // An interpTime of 0 would divide by zero, so the fraction becomes 1 and the pose jumps
        // straight to the target.
        const float u = interpTime > 0.0f ? std::clamp(e / interpTime, 0.0f, 1.0f) : 1.0f;
        if (syncPosition && (n.flags & pkt::Position)) {
            // With n.pos 10, velocity 4, e 0.05 and interpTime 0.1 the target is 10.2 and u is
            // 0.5, so an object shown at 10 moves to 10.1.
            const glm::vec3 target = (n.flags & pkt::Velocity) ? n.pos + n.vel * e : n.pos;
            const glm::vec3 current = readPosition();
            writePosition(current + u * (target - current));
        }
        if (syncRotation && (n.flags & pkt::Rotation)) writeRotation(engine::quat::slerp(readRotation(), n.rot, u));
        if (syncScale && (n.flags & pkt::Scale)) {
            const glm::vec3 current = readScale();
            writeScale(current + u * (n.scl - current));
        }
        if (hasBody() && (n.flags & (pkt::Velocity | pkt::AngularVelocity))) {
            const BodyVelocities v = readBody();
            const glm::vec3 lin = v.linear + u * (n.vel - v.linear);
            const glm::vec3 ang = v.angular + u * (n.angVel - v.angular);
            writeBody((n.flags & pkt::Velocity) ? &lin : nullptr, (n.flags & pkt::AngularVelocity) ? &ang : nullptr);
        }
        return;
    }
    // Shows the past by interpTime, so that normally a later snapshot has already arrived to blend
    // towards.
    const double show = localTime() - interpTime;
    // Drop snapshots that the shown time has passed (keep one before it).
    while (snapshotCount_ >= 2 && at(1).time <= show) {
        snapshotHead_ = (snapshotHead_ + 1) % kSnapshots;
        --snapshotCount_;
    }
    const Snapshot& a = at(0);
    // With a single snapshot, or a shown time before the first one, the pose rests on the oldest
    // snapshot and nothing is extrapolated.
    Snapshot s = a;
    if (snapshotCount_ >= 2 && show > a.time) {
        const Snapshot& b = at(1);
        // The divisor is above 0: the loop left b.time later than show, and show is later than
        // a.time. With a at 1.00, b at 1.05 and show at 1.02, u is 0.4.
        const float u = static_cast<float>(std::clamp((show - a.time) / (b.time - a.time), 0.0, 1.0));
        s.flags = b.flags;
        s.pos = glm::mix(a.pos, b.pos, u);
        s.rot = engine::quat::slerp(a.rot, b.rot, u);
        s.scl = glm::mix(a.scl, b.scl, u);
        s.vel = glm::mix(a.vel, b.vel, u);
        s.angVel = glm::mix(a.angVel, b.angVel, u);
    }
    if (syncPosition && (s.flags & pkt::Position)) writePosition(s.pos);
    if (syncRotation && (s.flags & pkt::Rotation)) writeRotation(s.rot);
    if (syncScale && (s.flags & pkt::Scale)) writeScale(s.scl);
    if (hasBody() && (s.flags & (pkt::Velocity | pkt::AngularVelocity)))
        writeBody((s.flags & pkt::Velocity) ? &s.vel : nullptr,
                  (s.flags & pkt::AngularVelocity) ? &s.angVel : nullptr);
}

}  // namespace game
