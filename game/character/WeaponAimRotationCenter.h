#pragma once
// Marks the aim pivot of held items under the character ("WeaponAimRotationCenter").
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class WeaponAimRotationCenter : public engine::Component {};

void registerAimCenterTypes(engine::TypeRegistry& reg);

}  // namespace game::character
