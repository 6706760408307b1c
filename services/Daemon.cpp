/*
 * Joins the service logic, its HTTP front end and the relay into one start and stop. start()
 * builds the service, then the HTTP server whose handler calls it, and starts the relay last; a
 * failure at any step takes down what was built. A request passes from the handler's path check
 * through LocalService::handle and back as a status and body.
 */
#include "services/Daemon.h"

#include "services/Wire.h"

namespace services {

namespace {

// The texts go into the JSON unescaped, so pass literals without quotes or backslashes.
HttpResponse errorReply(int status, const char* reason, const char* message) {
    return {status, std::string(R"({"error":{"reason":")") + reason + R"(","message":")" + message +
                        R"(","type":"ServiceError"}})"};
}

// The operation named by "/v1/<op>": lower-case letters, '-' and '/', at most 40.
std::optional<std::string> operationOf(const std::string& target) {
    if (!target.starts_with("/v1/")) return std::nullopt;
    std::string op = target.substr(4);
    if (op.empty() || op.size() > 40) return std::nullopt;
    for (char c : op)
        if (!((c >= 'a' && c <= 'z') || c == '-' || c == '/')) return std::nullopt;
    return op;
}

}  // namespace

Daemon::Daemon(DaemonDesc desc) : desc_(std::move(desc)) {}

Daemon::~Daemon() {
    stop();
}

std::uint16_t Daemon::relayPort() const {
    return service_ ? service_->relay().port() : 0;
}

std::string Daemon::url() const {
    return "http://" + desc_.address + ":" + std::to_string(port_);
}

bool Daemon::start(std::string& error) {
    if (server_) return true;
    BackendDesc b = desc_.backend;
    if (desc_.clock) b.clock = desc_.clock;
    if (!b.log) b.log = desc_.log;
    b.dataDir = desc_.dataDir;
    RelayServerDesc relay = desc_.relay;
    relay.address = desc_.address;
    // With port 8080 and relayPort 0 the relay gets UDP 8080; with both 0 it gets 0, not the port
    // HTTP picked.
    relay.port = desc_.relayPort ? desc_.relayPort : desc_.port;
    try {
        service_ = std::make_unique<LocalService>(LocalServiceDesc{.backend = b, .relay = relay});
    } catch (const std::exception& e) {
        error = fullText(e);
        return false;
    }
    HttpServerDesc http = desc_.http;
    http.address = desc_.address;
    http.port = desc_.port;
    http.maxBodyBytes = wire::kMaxRequestBytes;
    auto log = desc_.log;
    // The handler holds a bare pointer, so the service must outlive the server; hence each
    // teardown below resets server_ first.
    auto* service = service_.get();
    http.handler = [service, log](const HttpRequest& req) -> HttpResponse {
        if (req.method == "GET" && req.target == "/v1/health") return {200, R"({"ok":true})"};
        auto op = operationOf(req.target);
        if (req.method != "POST" || !op) return errorReply(404, "InvalidArgument", "no such operation");
        std::string auth = req.header("authorization");
        // Any other scheme, or no header, reaches the service as an empty token.
        std::string token = auth.starts_with("Bearer ") ? auth.substr(7) : std::string();
        Reply r = service->handle(*op, token, req.body, req.remoteAddress);
        if (log) log(req.remoteAddress + " " + *op + " " + std::to_string(r.status));
        return {r.status, std::move(r.body)};
    };
    server_ = std::make_unique<HttpServer>(std::move(http));
    if (!server_->start(error)) {
        server_.reset();
        service_.reset();
        return false;
    }
    // Read back after the start, since port 0 lets the system choose.
    port_ = server_->port();
    if (!service_->startRelay(error)) {
        server_.reset();
        service_.reset();
        return false;
    }
    return true;
}

void Daemon::stop() {
    if (server_) server_->stop();
    server_.reset();
    service_.reset();
}

}  // namespace services
