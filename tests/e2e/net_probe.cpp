// A bare network client for the e2e tests: connects to HOST:PORT, prints "PROBE approved" once
// the server approves it, then "PROBE told after S s" when the server ends the connection.
// Exits 1 if it is not approved within 10 s or not told within 20 s of approval.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "engine/core/World.h"
#include "net/EnetTransport.h"
#include "net/NetworkManager.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: garupa_net_probe HOST PORT\n";
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    engine::World world({.name = "probe"});
    auto& network = world.addSystem<net::NetworkManager>(
        world, net::NetworkManagerDesc{.transport = std::make_unique<net::EnetTransport>()});
    bool told = false;
    network.session().onClientDisconnected.add([&](net::ClientId) { told = true; });
    if (!network.startClient({.address = argv[1], .port = static_cast<std::uint16_t>(std::stoi(argv[2]))})) {
        std::cerr << "PROBE cannot start the client\n";
        return 1;
    }
    auto stepUntil = [&](auto done, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < end) {
            world.step(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    if (!stepUntil([&] { return network.session().isConnectedClient(); }, 10.0)) {
        std::cout << "PROBE never approved" << std::endl;
        return 1;
    }
    std::cout << "PROBE approved" << std::endl;
    const auto approved = Clock::now();
    if (!stepUntil([&] { return told; }, 20.0)) {
        std::cout << "PROBE never told" << std::endl;
        return 1;
    }
    std::cout << "PROBE told after " << std::chrono::duration<double>(Clock::now() - approved).count() << " s"
              << std::endl;
    return 0;
}
