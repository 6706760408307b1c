#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "net/Serializer.h"

namespace net {

// Client 0 is the server/host; clients count up from 1 and are never reused within a session.
using ClientId = std::uint64_t;
inline constexpr ClientId kServerClientId = 0;
inline constexpr ClientId kInvalidClientId = ~ClientId{0};  // the local id before assignment

// Network objects count up from 1, never reused within a session; 0 means none.
using NetworkObjectId = std::uint64_t;
inline constexpr NetworkObjectId kNoNetworkObject = 0;

// The id of a scene-placed network object, equal on every peer that loaded the same scene (see
// sceneObjectIdOf in NetworkManager.h); 0 means the object is not part of a scene.
using SceneObjectId = std::uint64_t;
inline constexpr SceneObjectId kNoSceneObject = 0;

// A stable id of a registered network template, equal on every peer.
using TemplateId = std::uint32_t;

// A reference to a network object as a value or call argument (packed u64 on the wire). An id
// that is not spawned on this peer resolves to none.
struct NetworkObjectReference {
    NetworkObjectId id = kNoNetworkObject;
    void serialize(BufferSerializer& s) { s.serializePacked(id); }
    bool operator==(const NetworkObjectReference&) const = default;
    explicit operator bool() const { return id != kNoNetworkObject; }
};

enum class WritePermission : std::uint8_t { Server, Owner };

// A list of callbacks; add() returns a token for remove(). A call runs the callbacks listed when
// it began (a callback may add or remove others, or destroy the list's owner): it holds the list
// it walks, which add() and remove() replace rather than change, so calling allocates nothing.
template <class... Args>
class CallbackList {
public:
    using Fn = std::function<void(Args...)>;
    int add(Fn fn) {
        auto next = fns_ ? std::make_shared<Entries>(*fns_) : std::make_shared<Entries>();
        next->emplace_back(next_, std::move(fn));
        fns_ = std::move(next);
        return next_++;
    }
    void remove(int token) {
        if (!fns_) return;
        auto next = std::make_shared<Entries>(*fns_);
        std::erase_if(*next, [token](const auto& e) { return e.first == token; });
        fns_ = next->empty() ? nullptr : std::move(next);
    }
    void operator()(Args... args) const {
        if (!fns_) return;
        const std::shared_ptr<const Entries> held = fns_;
        for (const auto& [token, fn] : *held) fn(args...);
    }
    bool empty() const { return !fns_; }

private:
    using Entries = std::vector<std::pair<int, Fn>>;
    std::shared_ptr<const Entries> fns_;
    int next_ = 0;
};

}  // namespace net
