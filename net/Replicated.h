#pragma once

// Replicated members and remote calls of a networked behaviour. Declare them as members of the
// behaviour, constructed with `*this`; declaration order is registration order and wire order.
//
//   Replicated<float> netLean{*this, 0.0f, {.write = WritePermission::Owner}};
//   ReplicatedList<ChatLine> netLines{*this};
//   ServerRpc<std::int32_t> fireServerRpc{*this, "Gun.FireServerRpc", {},
//       [this](const RpcContext& c, std::int32_t shot) { ... }};
//
// Encodings of values and arguments: int32/int64 zigzag packed, uint32/uint64 packed, text
// arguments as presence byte + UTF-16 units, everything else through BufferSerializer.

#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "net/NetworkObjectBase.h"

namespace net {

template <class T>
void serializeNet(BufferSerializer& s, T& v) {
    if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                  std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
        s.serializePacked(v);
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        s.serializeText(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        std::optional<std::string> o = s.isWriter() ? std::optional<std::string>(v) : std::nullopt;
        s.serializeText(o);
        if (s.isReader()) v = o.value_or(std::string());
    } else {
        s.value(v);
    }
}

// Values that reach the game must be finite.
template <class T>
bool isFiniteValue(const T& v) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(v);
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    } else if constexpr (std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::quat>) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
    } else if constexpr (std::is_same_v<T, Color>) {
        return std::isfinite(v.r) && std::isfinite(v.g) && std::isfinite(v.b) && std::isfinite(v.a);
    } else {
        return true;
    }
}

// Exact equality: bitwise for numbers and vectors, serialized bytes for custom values.
template <class T>
bool exactlyEqual(const T& a, const T& b) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, glm::vec3> ||
                  std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::quat> || std::is_same_v<T, Color>) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else {
        // Scratch buffers kept per thread: comparing allocates nothing once they have grown.
        thread_local Bytes x, y;
        x.clear();
        y.clear();
        ByteWriter wx(x), wy(y);
        BufferSerializer sx(wx), sy(wy);
        serializeNet(sx, const_cast<T&>(a));
        serializeNet(sy, const_cast<T&>(b));
        return x == y;
    }
}

struct ReplicatedDesc {
    WritePermission write = WritePermission::Server;
    // Send every write, in order, in place of the latest value per tick.
    bool everyWrite = false;
};

template <class T>
class Replicated final : public ReplicatedBase {
public:
    explicit Replicated(NetworkBehaviourBase& owner, T initial = T{}, ReplicatedDesc desc = {})
        : ReplicatedBase(owner, desc.write, false, desc.everyWrite), value_(std::move(initial)) {}

    const T& value() const { return value_; }
    operator const T&() const { return value_; }  // NOLINT: reads like the value

    // Writes the value. Refused (false, error log) after spawn without permission. Equal
    // writes change nothing and notify no one. The writer's onChanged runs inside the call.
    bool set(const T& v) {
        if (!owner_.checkWrite(*this, "write")) return false;
        if (exactlyEqual(v, value_)) return true;
        T previous = std::exchange(value_, v);
        onChanged(previous, value_);
        owner_.markDirty(*this, everyWrite_);
        return true;
    }
    Replicated& operator=(const T& v) {
        set(v);
        return *this;
    }

    // (previous, current); on receivers after a tick's values are applied, in declaration order.
    CallbackList<const T&, const T&> onChanged;

    // Acceptance check on received values (current, incoming, fullState: spawn data), run on
    // arrival on every peer, on the server before it relays. A refusal drops the whole message.
    std::function<bool(const T&, const T&, bool)> accept;

protected:
    void writeState(BufferSerializer& s) override { serializeNet(s, value_); }
    void writeDelta(BufferSerializer& s) override { serializeNet(s, value_); }
    void readPending(BufferSerializer& s, bool fullState) override {
        pending_ = value_;  // custom values decode in place: fields not carried stay
        serializeNet(s, *pending_);
        if (!s.ok() || !isFiniteValue(*pending_) || (accept && !accept(value_, *pending_, fullState))) {
            s.fail();
            pending_.reset();
        }
    }
    void applyPending(bool notify) override {
        if (!pending_) return;
        T previous = std::exchange(value_, std::move(*pending_));
        pending_.reset();
        if (notify && !exactlyEqual(previous, value_)) onChanged(previous, value_);
    }
    void dropPending() override { pending_.reset(); }

private:
    T value_;
    std::optional<T> pending_;
};

enum class ListEventType : std::uint8_t { Add, Insert, Remove, RemoveAt, Value, Clear, Full };

template <class T>
struct ListEvent {
    ListEventType type = ListEventType::Add;
    std::int32_t index = -1;
    T value{};          // the added, inserted, removed or new value
    T previousValue{};  // Value: the value replaced
};

template <class T>
struct ReplicatedListDesc {
    WritePermission write = WritePermission::Server;
    std::function<bool(const T&, const T&)> equal;  // for remove() and indexOf(); default exact
    std::int32_t maxItems = 4096;
};

template <class T>
class ReplicatedList final : public ReplicatedBase {
public:
    explicit ReplicatedList(NetworkBehaviourBase& owner, ReplicatedListDesc<T> desc = {})
        : ReplicatedBase(owner, desc.write, true), desc_(std::move(desc)) {}

    const std::vector<T>& items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    const T& operator[](std::size_t i) const { return items_[i]; }
    std::int32_t indexOf(const T& v) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (equal(items_[i], v)) return static_cast<std::int32_t>(i);
        return -1;
    }

    bool add(const T& v) { return apply({ListEventType::Add, static_cast<std::int32_t>(items_.size()), v}, true); }
    bool insert(std::int32_t index, const T& v) { return apply({ListEventType::Insert, index, v}, true); }
    bool remove(const T& v) {
        const std::int32_t i = indexOf(v);
        return i >= 0 && apply({ListEventType::Remove, i, items_[static_cast<std::size_t>(i)]}, true);
    }
    bool removeAt(std::int32_t index) { return apply({ListEventType::RemoveAt, index, T{}}, true); }
    bool set(std::int32_t index, const T& v) { return apply({ListEventType::Value, index, v}, true); }
    bool clear() { return apply({ListEventType::Clear, -1, T{}}, true); }
    // Replaces the whole contents (one Full event).
    bool assign(std::vector<T> all) {
        if (!owner_.checkWrite(*this, "list write")) return false;
        if (static_cast<std::int64_t>(all.size()) > desc_.maxItems) return false;
        items_ = std::move(all);
        ListEvent<T> e{ListEventType::Full, -1, T{}};
        record(e);
        onListChanged(e);
        return true;
    }

    // One event per operation, in order; the join copy raises none.
    CallbackList<const ListEvent<T>&> onListChanged;

protected:
    void writeState(BufferSerializer& s) override {
        auto count = static_cast<std::int32_t>(items_.size());
        s.serialize(count);
        for (auto& item : items_) serializeNet(s, item);
    }
    void writeDelta(BufferSerializer& s) override {
        std::uint32_t count = static_cast<std::uint32_t>(log_.size());
        s.serializePacked(count);
        for (auto& op : log_) writeOp(s, op);
        log_.clear();
    }
    void readPending(BufferSerializer& s, bool fullState) override {
        pendingOps_.clear();
        pendingState_.reset();
        if (fullState) {
            std::int32_t count = 0;
            s.serialize(count);
            if (!s.ok() || count < 0 || count > desc_.maxItems) return s.fail();
            std::vector<T> all(static_cast<std::size_t>(count));
            for (auto& item : all) serializeNet(s, item);
            if (s.ok()) pendingState_ = std::move(all);
            return;
        }
        std::uint32_t count = 0;
        s.serializePacked(count);
        if (!s.ok() || count > static_cast<std::uint32_t>(desc_.maxItems) * 4u + 16u) return s.fail();
        std::int64_t simulatedSize = static_cast<std::int64_t>(items_.size());
        for (std::uint32_t i = 0; i < count && s.ok(); ++i) {
            ListEvent<T> op;
            s.serialize(op.type);
            if (op.type > ListEventType::Full) return s.fail();
            if (op.type != ListEventType::Clear && op.type != ListEventType::Full) s.serializePacked(op.index);
            if (op.type == ListEventType::Full) {
                std::int32_t n = 0;
                s.serialize(n);
                if (!s.ok() || n < 0 || n > desc_.maxItems) return s.fail();
                op.index = n;
                simulatedSize = n;
                for (std::int32_t k = 0; k < n && s.ok(); ++k) {
                    T item{};
                    serializeNet(s, item);
                    fullItems_.push_back(std::move(item));
                }
            } else if (op.type == ListEventType::Clear) {
                simulatedSize = 0;
            } else {
                const bool grows = op.type == ListEventType::Add || op.type == ListEventType::Insert;
                const std::int64_t limit = grows ? simulatedSize : simulatedSize - 1;
                if (op.index < 0 || op.index > limit || (grows && simulatedSize >= desc_.maxItems)) return s.fail();
                if (op.type != ListEventType::RemoveAt && op.type != ListEventType::Remove) serializeNet(s, op.value);
                simulatedSize += grows ? 1 : (op.type == ListEventType::Value ? 0 : -1);
            }
            pendingOps_.push_back(std::move(op));
        }
    }
    void applyPending(bool notify) override {
        if (pendingState_) {
            items_ = std::move(*pendingState_);
            pendingState_.reset();
            log_.clear();
            return;
        }
        std::size_t fullAt = 0;
        for (auto& op : pendingOps_) {
            if (op.type == ListEventType::Full) {
                const auto n = static_cast<std::size_t>(op.index);
                items_.assign(fullItems_.begin() + static_cast<std::ptrdiff_t>(fullAt),
                              fullItems_.begin() + static_cast<std::ptrdiff_t>(fullAt + n));
                fullAt += n;
                op.index = -1;
                if (notify) onListChanged(op);
                continue;
            }
            if (apply(op, false, notify) && owner_.isServer()) log_.push_back(op);  // relayed onwards
        }
        pendingOps_.clear();
        fullItems_.clear();
    }
    void dropPending() override {
        pendingOps_.clear();
        fullItems_.clear();
        pendingState_.reset();
    }

private:
    bool equal(const T& a, const T& b) const {
        if (desc_.equal) return desc_.equal(a, b);
        return exactlyEqual(a, b);
    }

    void writeOp(BufferSerializer& s, ListEvent<T>& op) {
        s.serialize(op.type);
        if (op.type != ListEventType::Clear && op.type != ListEventType::Full) s.serializePacked(op.index);
        if (op.type == ListEventType::Full) {
            writeState(s);
        } else if (op.type != ListEventType::Clear && op.type != ListEventType::RemoveAt &&
                   op.type != ListEventType::Remove) {
            serializeNet(s, op.value);
        }
    }

    void record(const ListEvent<T>& e) {
        if (!owner_.isSpawned()) return;
        log_.push_back(e);
        owner_.markDirty(*this, false);
    }

    // Runs one operation locally; `local` true for the writer (permission check, log, dirty).
    bool apply(ListEvent<T> e, bool local, bool notify = true) {
        if (local && !owner_.checkWrite(*this, "list write")) return false;
        const auto size = static_cast<std::int32_t>(items_.size());
        switch (e.type) {
        case ListEventType::Add:
        case ListEventType::Insert:
            if (e.index < 0 || e.index > size || size >= desc_.maxItems) return false;
            items_.insert(items_.begin() + e.index, e.value);
            break;
        case ListEventType::Remove:
        case ListEventType::RemoveAt:
            if (e.index < 0 || e.index >= size) return false;
            e.value = items_[static_cast<std::size_t>(e.index)];
            items_.erase(items_.begin() + e.index);
            break;
        case ListEventType::Value:
            if (e.index < 0 || e.index >= size) return false;
            e.previousValue = std::exchange(items_[static_cast<std::size_t>(e.index)], e.value);
            break;
        case ListEventType::Clear:
            items_.clear();
            break;
        case ListEventType::Full:
            return false;
        }
        if (local) record(e);
        if (notify) onListChanged(e);
        return true;
    }

    ReplicatedListDesc<T> desc_;
    std::vector<T> items_;
    std::vector<ListEvent<T>> log_;
    std::vector<ListEvent<T>> pendingOps_;
    std::vector<T> fullItems_;
    std::optional<std::vector<T>> pendingState_;
};

namespace detail {

// Empty when the arguments do not fit in one message.
template <class... Args>
std::optional<Bytes> encodeArgs(Args&... args) {
    Bytes out;
    ByteWriter w(out, kMaxMessageBytes - 32);
    BufferSerializer s(w);
    (serializeNet(s, args), ...);
    if (w.overflowed()) return std::nullopt;
    return out;
}

template <class Handler, class... Args>
bool decodeAndRun(std::span<const std::uint8_t> payload, const RpcContext& ctx, Handler& handler) {
    std::tuple<std::decay_t<Args>...> args;
    ByteReader r(payload);
    BufferSerializer s(r);
    std::apply([&](auto&... a) { (serializeNet(s, a), ...); }, args);
    bool finite = true;
    std::apply([&](auto&... a) { ((finite = finite && isFiniteValue(a)), ...); }, args);
    if (r.failed() || !r.atEnd() || !finite) return false;
    std::apply([&](auto&... a) { handler(ctx, a...); }, args);
    return true;
}

}  // namespace detail

// A call from a client to the server. Calling it on a client sends it; on the host it runs at
// once with sender 0. With requireOwnership, a non-owner's call is refused on both sides.
template <class... Args>
class ServerRpc {
public:
    using Handler = std::function<void(const RpcContext&, Args...)>;

    // `id` 0: FNV-1a of `fullName`.
    ServerRpc(NetworkBehaviourBase& owner, std::string fullName, RpcDesc desc, Handler handler, RpcId id = 0)
        : owner_(owner) {
        entry_.kind = RpcKind::Server;
        entry_.name = std::move(fullName);
        entry_.id = id != 0 ? id : fnv1a32(entry_.name);
        entry_.desc = desc;
        entry_.invoke = [h = std::move(handler)](std::span<const std::uint8_t> p, const RpcContext& c) mutable {
            return detail::decodeAndRun<Handler, Args...>(p, c, h);
        };
        registered_ = owner_.registerRpc(entry_);
    }

    bool operator()(Args... args) {
        if (!registered_) return false;
        auto bytes = detail::encodeArgs(args...);
        if (!bytes) {
            owner_.logError("[Network] " + entry_.name + " refused: arguments too large");
            return false;
        }
        return owner_.sendServerRpc(entry_, *bytes);
    }
    RpcId id() const { return entry_.id; }

private:
    NetworkBehaviourBase& owner_;
    RpcEntry entry_;
    bool registered_ = false;
};

// A call from the server to clients: all of them (the host's own share runs at once), or a list.
template <class... Args>
class ClientRpc {
public:
    using Handler = std::function<void(const RpcContext&, Args...)>;

    ClientRpc(NetworkBehaviourBase& owner, std::string fullName, Handler handler, RpcId id = 0) : owner_(owner) {
        entry_.kind = RpcKind::Client;
        entry_.name = std::move(fullName);
        entry_.id = id != 0 ? id : fnv1a32(entry_.name);
        entry_.invoke = [h = std::move(handler)](std::span<const std::uint8_t> p, const RpcContext& c) mutable {
            return detail::decodeAndRun<Handler, Args...>(p, c, h);
        };
        registered_ = owner_.registerRpc(entry_);
    }

    bool operator()(Args... args) { return send(ClientRpcTargets{}, args...); }
    bool send(const ClientRpcTargets& targets, Args... args) {
        if (!registered_) return false;
        auto bytes = detail::encodeArgs(args...);
        if (!bytes) {
            owner_.logError("[Network] " + entry_.name + " refused: arguments too large");
            return false;
        }
        return owner_.sendClientRpc(entry_, *bytes, targets);
    }
    RpcId id() const { return entry_.id; }

private:
    NetworkBehaviourBase& owner_;
    RpcEntry entry_;
    bool registered_ = false;
};

}  // namespace net
