#include "services/Daemon.h"

#include <httplib.h>

#include "services/Wire.h"

namespace services {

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
    b.dataDir = desc_.dataDir;
    service_ = std::make_unique<LocalService>(LocalServiceDesc{
        .backend = b,
        .relay = {.address = desc_.address, .port = desc_.relayPort ? desc_.relayPort : desc_.port}});
    server_ = std::make_unique<httplib::Server>();
    auto& svr = *server_;
    svr.set_payload_max_length(wire::kMaxRequestBytes);
    svr.set_tcp_nodelay(true);
    svr.set_read_timeout(5, 0);
    svr.set_write_timeout(5, 0);
    auto log = desc_.log;
    auto* service = service_.get();
    svr.Post(R"(/v1/([a-z\-/]{1,40}))", [service, log](const httplib::Request& req, httplib::Response& res) {
        std::string op = req.matches[1];
        std::string auth = req.get_header_value("Authorization");
        std::string token = auth.starts_with("Bearer ") ? auth.substr(7) : std::string();
        Reply r = service->handle(op, token, req.body);
        res.status = r.status;
        res.set_content(r.body, "application/json");
        if (log) log(req.remote_addr + " " + op + " " + std::to_string(r.status));
    });
    svr.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* message = res.status == 404 ? "no such operation" : "malformed HTTP request";
        res.set_content(std::string(R"({"error":{"reason":"InvalidArgument","message":")") + message +
                            R"(","type":"ServiceError"}})",
                        "application/json");
    });
    int port = desc_.port == 0 ? svr.bind_to_any_port(desc_.address)
                               : (svr.bind_to_port(desc_.address, desc_.port) ? desc_.port : -1);
    if (port <= 0) {
        error = "cannot listen on " + desc_.address + ":" + std::to_string(desc_.port);
        server_.reset();
        return false;
    }
    port_ = static_cast<std::uint16_t>(port);
    if (!service_->startRelay(error)) {
        server_.reset();
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void Daemon::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    service_.reset();
}

}  // namespace services
