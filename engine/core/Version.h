/*
 * Defines the engine name as a compile-time C string constant.
 */
#pragma once

namespace engine {
inline constexpr const char* kEngineName = "garupa-engine";
}
