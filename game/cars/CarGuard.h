#pragma once
// The server's checks on values a car's owner writes: a refused value drops its message, and the
// refusal is logged at most once a second per component.
#include <string>

#include "net/Replicated.h"

namespace engine {
class World;
}

namespace game::cars {

class CarGuard {
public:
    // Logs "[Car] Refused <member> <value> from client <owner>" unless one was logged within 1 s.
    void refused(engine::World& w, const net::NetworkBehaviourBase& b, const std::string& member,
                 const std::string& value);
    int count() const { return count_; }

private:
    double lastLog_ = -1e9;
    int count_ = 0;
};

// Installs a range check on an owner-written float: values outside [lo, hi] are refused.
void guardRange(net::Replicated<float>& member, CarGuard& guard, engine::World& w, const net::NetworkBehaviourBase& b,
                const char* name, float lo, float hi);

std::string formatValue(float v);

}  // namespace game::cars
