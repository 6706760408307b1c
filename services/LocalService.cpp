#include "services/LocalService.h"

namespace services {

namespace {

// The relay's deadlines follow the service clock unless given their own.
RelayServerDesc withClock(RelayServerDesc relay, const BackendDesc& backend) {
    if (!relay.clock) relay.clock = backend.clock;
    return relay;
}

}  // namespace

LocalService::LocalService(LocalServiceDesc desc)
    : backend_(desc.backend), relay_(backend_, withClock(desc.relay, desc.backend)) {}

LocalService::~LocalService() {
    relay_.stop();
}

bool LocalService::startRelay(std::string& error) {
    std::lock_guard lock(relayMutex_);
    return relay_.start(error);
}

Reply LocalService::handle(std::string_view op, std::string_view bearerToken, std::string_view body,
                           std::string_view address) {
    if (op.starts_with("relay/") && !relay_.running()) {
        std::string error;
        startRelay(error);  // on failure the allocation call reports the relay as not running
    }
    return backend_.handle(op, bearerToken, body, address);
}

}  // namespace services
