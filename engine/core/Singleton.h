#pragma once

#include "engine/core/World.h"

namespace engine {

// The scene-singleton pattern, per world: call from awake(). The first copy to wake becomes the
// world's instance of T (optionally kept across scene loads); a later copy destroys its own
// object and returns false, and the caller should then stop its own setup.
template <class T>
bool claimSingleton(T& self, bool keepAcrossSceneLoads = false) {
    World& w = self.world();
    T* existing = w.template instance<T>();
    if (existing && existing != &self) {
        w.destroy(self.gameObject());
        return false;
    }
    w.template setInstance<T>(&self);
    if (keepAcrossSceneLoads) w.dontDestroyOnLoad(self.gameObject());
    return true;
}

// Clears the instance when it is this component (call from onDestroy).
template <class T>
void releaseSingleton(T& self) {
    if (self.world().template instance<T>() == &self) self.world().template setInstance<T>(nullptr);
}

}  // namespace engine
