#pragma once

#include <glm/glm.hpp>

#include "engine/math/Color.h"

namespace engine::debug {

// Editor-only drawing aids. Present so game code keeps its calls; they draw nothing here.
inline void drawLine(const glm::vec3&, const glm::vec3&, const Color& = Color::white, float = 0.0f) {}
inline void drawRay(const glm::vec3&, const glm::vec3&, const Color& = Color::white, float = 0.0f) {}
inline void wireSphere(const glm::vec3&, float, const Color& = Color::white) {}
inline void wireCube(const glm::vec3&, const glm::vec3&, const Color& = Color::white) {}

}  // namespace engine::debug
