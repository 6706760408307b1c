#pragma once

// The daemon's HTTP/1.1 server, on Boost.Beast over Boost.Asio. One I/O thread reads and writes
// every connection asynchronously, so a slow or idle socket holds only its buffer, never a
// worker; complete requests go to a few worker threads. Each request's head and body must arrive
// within a deadline counted from its first byte, a kept-alive connection may idle only so long,
// and connections are capped per peer address and in all. Bodies need a Content-Length (no
// chunked uploads).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services {

struct HttpRequest {
    std::string method, target;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
    std::string body;
    std::string remoteAddress;
    std::string header(std::string_view lowerName) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

// The head of a request (request line and header lines, through the blank line).
struct RequestHead {
    std::string method, target;
    int minorVersion = 1;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
    std::size_t contentLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;
};

// Parses `head` (ending with the empty line) as the server does; none with the status to answer
// (400, 417, 501) when it is malformed or asks for what the server does not do.
std::optional<RequestHead> parseRequestHead(std::string_view head, int& status);

struct HttpServerDesc {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: a free port
    std::size_t maxHeadBytes = 8 * 1024;
    std::size_t maxBodyBytes = 16 * 1024;
    double requestDeadline = 5.0;  // seconds for a request's head and body from its first byte
    double idleTimeout = 5.0;      // seconds a connection may wait for its (next) request
    std::size_t maxConnections = 512;
    std::size_t maxConnectionsPerAddress = 64;
    int workers = 4;
    std::function<double()> clock;  // seconds; empty: a steady clock
    std::function<HttpResponse(const HttpRequest&)> handler;
};

class HttpServer {
public:
    explicit HttpServer(HttpServerDesc desc);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool start(std::string& error);  // binds, then serves on its own threads
    void stop();
    std::uint16_t port() const { return port_; }
    std::size_t openConnections() const { return open_.load(); }
    // Connections closed for a missed deadline or refused for a cap.
    std::uint64_t timedOut() const { return timedOut_.load(); }
    std::uint64_t refused() const { return refused_.load(); }

private:
    struct Impl;
    double now() const;

    HttpServerDesc desc_;
    std::uint16_t port_ = 0;
    std::atomic<std::size_t> open_{0};
    std::atomic<std::uint64_t> timedOut_{0}, refused_{0};
    std::unique_ptr<Impl> impl_;  // while serving
};

// "HTTP/1.1 <status> <reason>" with the headers and body of `r`.
std::string serializeResponse(const HttpResponse& r, bool keepAlive);

}  // namespace services
