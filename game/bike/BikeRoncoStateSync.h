#pragma once
// The engine-sound state of a bike for every peer: one owner-written byte, written only when the
// state changes. Values other than 1, 2 and 3 play as Idle.
#include <cstdint>

#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class TypeRegistry;
}

namespace game::bike {

enum class RoncoState : std::uint8_t { Idle = 0, Accelerando = 1, Reduzindo = 2, Corte = 3 };

// "Parado", "Acelerando", "Reduzindo", "Corte"; any other value names Idle's "Parado".
const char* roncoStateName(RoncoState s);

class BikeRoncoStateSync : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "BikeRoncoStateSync"; }

    bool debugLogs = false;
    net::Replicated<std::uint8_t> StateNV{*this, 0, {.write = net::WritePermission::Owner}};

    RoncoState CurrentState() const { return static_cast<RoncoState>(StateNV.value()); }
    // Owner and spawned only, and only on a change.
    void setCurrentState(RoncoState s);
    // As setCurrentState, logging the new state with debugLogs.
    void OwnerSetState(RoncoState newState);

private:
    bool write(RoncoState s);
};

void registerRoncoStateSyncTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
