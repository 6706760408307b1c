/*
 * Gives a world a running local host with one template registered; each step is skipped when
 * already done, so calling it again for the same world reuses the manager and the session.
 */
#include "game/TestSceneNetwork.h"

#include "engine/core/World.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

namespace game {

net::NetworkManager* testSceneNetwork(engine::World& w, const std::string& tag, const std::string& templateName) {
    auto* network = w.system<net::NetworkManager>();
    if (!network) {
        // The in-process network lives in the world's state, which outlives its systems.
        auto& loopback = w.state<net::LoopbackNetwork>();
        network = &w.addSystem<net::NetworkManager>(
            w, net::NetworkManagerDesc{.transport = loopback.createTransport()});
    }
    // A manager that is already server or client keeps its role; only an idle one is started here.
    if (!network->session().isServer() && !network->session().isClient()) {
        net::StartResult started = network->startHost({.address = "local", .port = 1});
        if (!started.ok) {
            w.log().error("[" + tag + "] Cannot start a local host: " + started.error);
            return nullptr;
        }
    }
    // The check uses the id derived from the name, so asking twice for one template registers it
    // once.
    if (!network->session().isTemplateRegistered(net::NetworkManager::templateIdOf(templateName)))
        network->registerTemplate(templateName);
    return network;
}

}  // namespace game
