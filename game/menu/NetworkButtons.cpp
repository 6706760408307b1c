/*
 * Draws a small panel whose buttons start the world's network manager as host, server or client on
 * this machine's loopback address.
 */
#include "game/menu/NetworkButtons.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Gui.h"
#include "net/NetworkManager.h"

namespace game::menu {

void NetworkButtons::onGui() {
    engine::World& w = world();
    engine::ui::Gui& gui = engine::ui::uiSystem(w).gui();
    gui.beginArea({{10.0f, 10.0f}, {310.0f, 310.0f}});
    auto* manager = w.system<net::NetworkManager>();
    // The null test comes first because the session is reached through the pointer. Without a
    // manager the area stays empty, but endArea below still closes it.
    if (manager && !manager->session().isClient() && !manager->session().isServer()) {
        const net::Endpoint at{.address = "127.0.0.1", .port = 7777};
        if (gui.button("Host")) manager->startHost(at);
        if (gui.button("Server")) manager->startServer(at);
        if (gui.button("Client")) manager->startClient(at);
    }
    gui.endArea();
}

void registerNetworkButtonsTypes(engine::TypeRegistry& reg) { reg.add<NetworkButtons>("NetworkButtons"); }

}  // namespace game::menu
