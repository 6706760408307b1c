#include "services/LocalService.h"

namespace services {

LocalService::LocalService(LocalServiceDesc desc)
    : backend_(std::move(desc.backend)), relay_(backend_, desc.relay) {}

LocalService::~LocalService() {
    relay_.stop();
}

bool LocalService::startRelay(std::string& error) {
    std::lock_guard lock(relayMutex_);
    return relay_.start(error);
}

Reply LocalService::handle(std::string_view op, std::string_view bearerToken, std::string_view body) {
    if (op.starts_with("relay/") && !relay_.running()) {
        std::string error;
        startRelay(error);  // on failure the allocation call reports the relay as not running
    }
    return backend_.handle(op, bearerToken, body);
}

}  // namespace services
