#pragma once

// The service logic with its relay: what the embedded service runs in-process and what the
// daemon serves over HTTP. The relay starts at the first relay request (or start()).

#include <memory>
#include <mutex>

#include "services/Backend.h"
#include "services/RelayServer.h"

namespace services {

struct LocalServiceDesc {
    BackendDesc backend{};
    RelayServerDesc relay{};
};

class LocalService {
public:
    explicit LocalService(LocalServiceDesc desc = {});
    ~LocalService();

    Backend& backend() { return backend_; }
    RelayServer& relay() { return relay_; }
    bool startRelay(std::string& error);
    Reply handle(std::string_view op, std::string_view bearerToken, std::string_view body,
                 std::string_view address = {});

private:
    Backend backend_;
    RelayServer relay_;
    std::mutex relayMutex_;
};

}  // namespace services
