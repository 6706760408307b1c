#include "game/appearance/QMPlayerNameSync.h"

#include "engine/core/Registry.h"

namespace game::appearance {

void registerPlayerNameSyncTypes(engine::TypeRegistry& reg) {
    reg.add<QMPlayerNameSync>("QMPlayerNameSync").base<net::NetworkBehaviour>().networkName("QMPlayerNameSync");
}

}  // namespace game::appearance
