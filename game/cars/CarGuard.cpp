/*
 * Connects range checks on replicated floats to a shared refusal log. guardRange installs the
 * check, which calls refused for each value it rejects.
 */
#include "game/cars/CarGuard.h"

#include <cstdio>

#include "engine/core/World.h"

namespace game::cars {

std::string formatValue(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

void CarGuard::refused(engine::World& w, const net::NetworkBehaviourBase& b, const std::string& member,
                       const std::string& value) {
    // Counted before the time test, so refusals that aren't logged are included.
    ++count_;
    const double now = w.time().time;
    if (now - lastLog_ < 1.0) return;
    lastLog_ = now;
    w.log().warning("[Car] Refused " + member + " " + value + " from client " + std::to_string(b.ownerClientId()));
}

void guardRange(net::Replicated<float>& member, CarGuard& guard, engine::World& w, const net::NetworkBehaviourBase& b,
                const char* name, float lo, float hi) {
    // The callback keeps references to guard, w and b and the bare name pointer, so all four must
    // outlive it.
    member.accept = [&guard, &w, &b, name, lo, hi](const float&, const float& v, bool) {
        // NaN fails both comparisons and is refused.
        if (v >= lo && v <= hi) return true;
        guard.refused(w, b, name, formatValue(v));
        return false;
    };
}

}  // namespace game::cars
