/*
 * Publishes the engine-sound state of a bike as one replicated byte and gives each state its
 * display name. Both setters go through write, which alone decides whether a value is stored, so
 * the logging variant reports only states that write accepted.
 */
#include "game/bike/BikeRoncoStateSync.h"

#include <string>

#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace game::bike {

const char* roncoStateName(RoncoState s) {
    switch (s) {
        case RoncoState::Accelerando: return "Acelerando";
        case RoncoState::Reduzindo: return "Reduzindo";
        case RoncoState::Corte: return "Corte";
        default: return "Parado";
    }
}

// A repeated state, a peer that isn't the owner or an unspawned object returns false before
// StateNV is set.
bool BikeRoncoStateSync::write(RoncoState s) {
    if (!isSpawned() || !isOwner() || StateNV.value() == static_cast<std::uint8_t>(s)) return false;
    return StateNV.set(static_cast<std::uint8_t>(s));
}

void BikeRoncoStateSync::setCurrentState(RoncoState s) {
    write(s);
}

void BikeRoncoStateSync::OwnerSetState(RoncoState newState) {
    if (write(newState) && debugLogs)
        world().log().info(std::string("[BikeRoncoStateSync] -> ") + roncoStateName(newState));
}

void registerRoncoStateSyncTypes(engine::TypeRegistry& reg) {
    reg.add<BikeRoncoStateSync>("BikeRoncoStateSync", "Rodaflex_Pro.BikeRoncoStateSync")
        .base<net::NetworkBehaviour>()
        .networkName("BikeRoncoStateSync")
        .field("debugLogs", &BikeRoncoStateSync::debugLogs);
}

}  // namespace game::bike
