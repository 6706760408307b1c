#pragma once

// The garupa-services daemon: the service logic over HTTP + JSON (POST /v1/<operation>, bearer
// session tokens) and the UDP relay. Runs on its own threads between start() and stop().

#include <functional>
#include <memory>
#include <string>

#include "services/HttpServer.h"
#include "services/LocalService.h"

namespace services {

struct DaemonDesc {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;       // HTTP; 0: a free port
    std::uint16_t relayPort = 0;  // UDP; 0: the HTTP port when that was given, else a free port
    std::filesystem::path dataDir;
    std::function<double()> clock;                // service time; empty: the system clock
    std::function<void(const std::string&)> log;  // request log; never sees tokens
    BackendDesc backend{};                        // clock and dataDir above override these
    HttpServerDesc http{};                        // limits and deadlines; address, port, handler set here
    RelayServerDesc relay{};                      // limits and deadlines; address, port set here
};

class Daemon {
public:
    explicit Daemon(DaemonDesc desc);
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool start(std::string& error);
    void stop();

    std::uint16_t port() const { return port_; }
    std::uint16_t relayPort() const;
    std::string url() const;
    LocalService& service() { return *service_; }
    HttpServer& http() { return *server_; }

private:
    DaemonDesc desc_;
    std::unique_ptr<LocalService> service_;
    std::unique_ptr<HttpServer> server_;
    std::uint16_t port_ = 0;
};

}  // namespace services
