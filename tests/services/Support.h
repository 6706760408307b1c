#pragma once

// Fixtures for the service tests: worlds with a game-services client on either the embedded
// service or an in-process daemon on a free loopback port.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include "engine/core/World.h"
#include "services/Daemon.h"
#include "services/GameServices.h"
#include "services/LocalService.h"

namespace services::testing {

enum class Kind { Embedded, Daemon };

inline const char* kindName(Kind k) {
    return k == Kind::Embedded ? "Embedded" : "Daemon";
}
// Test names and failure messages show the kind by name.
inline void PrintTo(Kind k, std::ostream* os) {
    *os << kindName(k);
}

// Steps `world` until `f` completes (bounded: the daemon answers over real sockets), then
// returns its value or rethrows its failure.
template <class T>
T await(engine::World& world, engine::Future<T> f, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames && !f.ready(); ++i) {
        world.step();
        if (!f.ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!f.ready()) throw std::runtime_error("service call did not complete");
    world.step();
    return f.await_resume();
}

template <class T>
Reason failureOf(engine::World& world, engine::Future<T> f, std::string* type = nullptr) {
    try {
        await(world, std::move(f));
    } catch (const ServiceError& e) {
        if (type) *type = e.typeName();
        return e.reason();
    }
    return Reason::Unknown;
}

struct Peer {
    std::unique_ptr<engine::World> world;
    GameServices* services = nullptr;
};

// One service (embedded logic shared by the peers, or a daemon) with an injected clock.
class ServiceUnderTest {
public:
    ServiceUnderTest(Kind kind, std::filesystem::path dataDir = {})
        : kind_(kind), dataDir_(std::move(dataDir)) {
        start();
    }
    ~ServiceUnderTest() { stopDaemon(); }

    void start(std::uint16_t port = 0) {
        BackendDesc b{.clock = [this] { return now; }, .dataDir = dataDir_};
        if (kind_ == Kind::Embedded) {
            local_ = std::make_shared<LocalService>(LocalServiceDesc{.backend = b});
        } else {
            daemon_ =
                std::make_unique<Daemon>(DaemonDesc{.port = port, .dataDir = dataDir_, .clock = b.clock});
            std::string error;
            if (!daemon_->start(error)) throw std::runtime_error(error);
        }
    }
    void stopDaemon() {
        if (daemon_) daemon_->stop();
    }
    std::uint16_t port() const { return daemon_ ? daemon_->port() : 0; }
    Backend& backend() { return daemon_ ? daemon_->service().backend() : local_->backend(); }
    RelayServer& relay() { return daemon_ ? daemon_->service().relay() : local_->relay(); }

    Peer peer(const std::string& name) {
        Peer p;
        p.world = std::make_unique<engine::World>(engine::WorldDesc{.name = name, .echoLog = false});
        if (kind_ == Kind::Embedded) {
            p.services = &addEmbeddedServices(*p.world, {.service = local_});
        } else {
            std::string error;
            p.services = addHttpServices(*p.world, daemon_->url(), error);
            if (!p.services) throw std::runtime_error(error);
        }
        return p;
    }
    // A signed-in peer.
    Peer ready(const std::string& name) {
        Peer p = peer(name);
        await(*p.world, p.services->initialize());
        await(*p.world, p.services->signInAnonymously());
        return p;
    }

    double now = 5000.0;

private:
    Kind kind_;
    std::filesystem::path dataDir_;
    std::shared_ptr<LocalService> local_;
    std::unique_ptr<Daemon> daemon_;
};

}  // namespace services::testing
