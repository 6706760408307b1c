/*
 * Carries one dynamically typed value in a variant, with implicit constructors so callers can pass
 * plain C++ values. Integers are widened to int64_t and floats to double, so readers handle two
 * numeric kinds.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.h"

namespace engine {

// A loosely typed value for by-name access (fields, method arguments, designer events).
// Numbers convert between integer and floating kinds; nothing else converts.
struct Value {
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, glm::vec2, glm::vec3,
                                 glm::vec4, glm::quat, Ref<GameObject>, Ref<Component>>;
    Storage v;

    Value() = default;
    Value(bool b) : v(b) {}
    Value(int i) : v(static_cast<int64_t>(i)) {}
    Value(int64_t i) : v(i) {}
    // Values of 2^63 and above wrap to negative numbers.
    Value(uint64_t i) : v(static_cast<int64_t>(i)) {}
    Value(float f) : v(static_cast<double>(f)) {}
    Value(double d) : v(d) {}
    // Without this overload a string literal would convert to bool, since pointer-to-bool beats a
    // user-defined conversion.
    Value(const char* s) : v(std::string(s)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(glm::vec2 x) : v(x) {}
    Value(glm::vec3 x) : v(x) {}
    Value(glm::vec4 x) : v(x) {}
    Value(glm::quat x) : v(x) {}
    Value(Ref<GameObject> r) : v(r) {}
    Value(Ref<Component> r) : v(r) {}

    bool empty() const { return std::holds_alternative<std::monostate>(v); }
    bool isNumber() const { return std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v); }
    // A bool or numeric string gives nullopt. Integers beyond 2^53 may be rounded.
    std::optional<double> number() const {
        if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
        if (auto* d = std::get_if<double>(&v)) return *d;
        return std::nullopt;
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&v);
    }
    std::string toString() const;
};

}  // namespace engine
