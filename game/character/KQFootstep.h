#pragma once
// Footstep sounds: the walk and run clips' "footstep" events land here; muted while driving.
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class KQFootstep : public engine::Component {
public:
    bool Mute = false;
    int Steps = 0;  // footsteps heard since the character was created

    void footstep();
};

void registerFootstepTypes(engine::TypeRegistry& reg);

}  // namespace game::character
