#pragma once
// Debug panel with three start buttons ("Host", "Server", "Client"), shown only while the
// world's network runs in no role.
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::menu {

class NetworkButtons : public engine::Component {
public:
    void onGui() override;
};

void registerNetworkButtonsTypes(engine::TypeRegistry& reg);

}  // namespace game::menu
