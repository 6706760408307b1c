#include "game/appearance/Register.h"

#include "game/appearance/QMChatNetwork.h"
#include "game/appearance/QMPlayerNameSync.h"

namespace game::appearance {

void registerTypes(engine::TypeRegistry& reg) {
    registerChatNetworkTypes(reg);
    registerPlayerNameSyncTypes(reg);
}

}  // namespace game::appearance
