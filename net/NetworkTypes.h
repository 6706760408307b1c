#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// A list of callbacks; add() returns a token for remove().
template <class... Args>
class CallbackList {
public:
    using Fn = std::function<void(Args...)>;
    int add(Fn fn) {
        fns_[next_] = std::move(fn);
        return next_++;
    }
    void remove(int token) { fns_.erase(token); }
    void operator()(Args... args) const {
        auto copy = fns_;  // a callback may add or remove others
        for (auto& [token, fn] : copy) fn(args...);
    }
    bool empty() const { return fns_.empty(); }

private:
    std::map<int, Fn> fns_;
    int next_ = 0;
};

}  // namespace net
