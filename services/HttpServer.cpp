#include "services/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace services {

namespace {

constexpr std::size_t kMaxHeaders = 64;
constexpr std::size_t kMaxTargetBytes = 2048;
constexpr int kPollMs = 20;

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Each comma-separated token of a header value, trimmed and lower-cased.
std::vector<std::string> tokens(std::string_view value) {
    std::vector<std::string> out;
    while (true) {
        auto comma = value.find(',');
        out.push_back(lower(trimOws(value.substr(0, comma))));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return out;
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 417:
            return "Expectation Failed";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string HttpRequest::header(std::string_view lowerName) const {
    for (const auto& [k, v] : headers)
        if (k == lowerName) return v;
    return {};
}

std::optional<RequestHead> parseRequestHead(std::string_view head, int& status) {
    status = 400;
    if (!head.ends_with("\r\n\r\n")) return std::nullopt;
    head.remove_suffix(2);  // each line below ends with CRLF
    RequestHead out;
    bool haveLength = false, first = true;
    while (!head.empty()) {
        auto end = head.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 2);
        if (line.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
        if (first) {
            first = false;
            auto sp1 = line.find(' ');
            auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
                return std::nullopt;
            std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                             version = line.substr(sp2 + 1);
            if (method.empty() || method.size() > 16 ||
                !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
                return std::nullopt;
            if (target.empty() || target.size() > kMaxTargetBytes || target[0] != '/' ||
                !std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
                return std::nullopt;
            if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.' ||
                !std::isdigit(static_cast<unsigned char>(version[5])) ||
                !std::isdigit(static_cast<unsigned char>(version[7])))
                return std::nullopt;
            if (version[5] != '1' || (version[7] != '0' && version[7] != '1')) {
                status = 505;
                return std::nullopt;
            }
            out.method = method;
            out.target = target;
            out.minorVersion = version[7] - '0';
            out.keepAlive = out.minorVersion == 1;
            continue;
        }
        if (out.headers.size() >= kMaxHeaders) {
            status = 431;
            return std::nullopt;
        }
        auto colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos || colon > 64) return std::nullopt;
        std::string_view name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); }))
            return std::nullopt;  // also refuses folded lines, which start with white space
        std::string_view value = trimOws(line.substr(colon + 1));
        for (char ch : value) {
            auto c = static_cast<unsigned char>(ch);
            if (c != '\t' && (c < 0x20 || c == 0x7F)) return std::nullopt;
        }
        std::string key = lower(name);
        if (key == "content-length") {
            if (value.empty() || value.size() > 9 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return std::nullopt;
            std::size_t n = std::stoul(std::string(value));
            if (haveLength && n != out.contentLength) return std::nullopt;
            haveLength = true;
            out.contentLength = n;
        } else if (key == "transfer-encoding") {
            status = 501;
            return std::nullopt;
        } else if (key == "connection") {
            for (const auto& t : tokens(value)) {
                if (t == "close") out.keepAlive = false;
                if (t == "keep-alive" && out.minorVersion == 0) out.keepAlive = true;
            }
        } else if (key == "expect") {
            if (lower(value) != "100-continue") {
                status = 417;
                return std::nullopt;
            }
            out.expectContinue = true;
        }
        out.headers.emplace_back(std::move(key), std::string(value));
    }
    if (first) return std::nullopt;
    return out;
}

std::string serializeResponse(const HttpResponse& r, bool keepAlive) {
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) + "\r\n";
    out += "Content-Type: " + r.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    out += r.body;
    return out;
}

struct HttpServer::Conn {
    enum class State { Reading, Working, Writing };
    int fd = -1;
    std::string address;
    std::string in, out;
    std::size_t sent = 0;
    State state = State::Reading;
    double since = 0;  // Reading: connection idle since, or request begun at; Writing: write begun at
    bool started = false;
    bool keepAlive = true, closeAfterWrite = false, continueSent = false;
    std::optional<RequestHead> head;
    std::size_t headBytes = 0;
};

HttpServer::HttpServer(HttpServerDesc desc) : desc_(std::move(desc)) {}

HttpServer::~HttpServer() {
    stop();
}

double HttpServer::now() const {
    return desc_.clock ? desc_.clock() : steadySeconds();
}

void HttpServer::wake() {
    char b = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_[1], &b, 1);
}

bool HttpServer::start(std::string& error) {
    if (io_.joinable()) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string port = std::to_string(desc_.port);
    if (getaddrinfo(desc_.address.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot resolve " + desc_.address;
        return false;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    bool ok = listenFd_ >= 0 && ::bind(listenFd_, found->ai_addr, found->ai_addrlen) == 0 &&
              ::listen(listenFd_, 512) == 0;
    freeaddrinfo(found);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (!ok || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &len) != 0 ||
        ::pipe2(wakeFd_, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = "cannot listen on " + desc_.address + ":" + std::to_string(desc_.port) + ": " + std::strerror(errno);
        stop();
        return false;
    }
    port_ = ntohs(bound.sin_port);
    stop_ = false;
    io_ = std::thread([this] { loop(); });
    for (int i = 0; i < std::max(1, desc_.workers); ++i) workers_.emplace_back([this] { work(); });
    return true;
}

void HttpServer::stop() {
    stop_ = true;
    jobReady_.notify_all();
    if (wakeFd_[1] >= 0) wake();
    if (io_.joinable()) io_.join();
    for (auto& w : workers_) w.join();
    workers_.clear();
    for (int* fd : {&listenFd_, &wakeFd_[0], &wakeFd_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    jobs_.clear();
    done_.clear();
}

void HttpServer::work() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            jobReady_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        HttpResponse r;
        try {
            r = desc_.handler ? desc_.handler(job.request) : HttpResponse{404, {}};
        } catch (...) {
            r = {500, R"({"error":{"reason":"Unknown","message":"internal error","type":"ServiceError"}})"};
        }
        {
            std::lock_guard lock(mutex_);
            done_.push_back({job.conn, serializeResponse(r, job.keepAlive), job.keepAlive});
        }
        wake();
    }
}

void HttpServer::loop() {
    std::unordered_map<std::uint64_t, std::unique_ptr<Conn>> conns;
    std::unordered_map<std::string, std::size_t> perAddress;
    std::uint64_t nextId = 1;
    const std::size_t maxRequest = desc_.maxHeadBytes + desc_.maxBodyBytes;

    auto errorText = [](int status) {
        const char* reason = status == 413 ? "RequestTooLarge" : status == 503 ? "RateLimited" : "InvalidArgument";
        const char* message = status == 408   ? "request not received in time"
                              : status == 413 ? "request too large"
                              : status == 431 ? "request head too large"
                              : status == 503 ? "too many connections"
                                              : "malformed HTTP request";
        return std::string(R"({"error":{"reason":")") + reason + R"(","message":")" + message +
               R"(","type":"ServiceError"}})";
    };
    auto close = [&](std::uint64_t id) {
        auto it = conns.find(id);
        if (it == conns.end()) return;
        ::close(it->second->fd);
        auto a = perAddress.find(it->second->address);
        if (a != perAddress.end() && --a->second == 0) perAddress.erase(a);
        conns.erase(it);
        open_ = conns.size();
    };
    // Answers with an error and closes once it is written.
    auto fail = [&](Conn& c, int status) {
        c.out = serializeResponse({status, errorText(status)}, false);
        c.sent = 0;
        c.state = Conn::State::Writing;
        c.closeAfterWrite = true;
        c.since = now();
    };
    // Moves a complete request of `c` to the workers.
    auto process = [&](std::uint64_t id, Conn& c) {
        if (c.state != Conn::State::Reading || c.in.empty()) return;
        if (!c.head) {
            auto end = c.in.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (c.in.size() > desc_.maxHeadBytes) fail(c, 431);
                return;
            }
            if (end + 4 > desc_.maxHeadBytes) return fail(c, 431);
            int status = 400;
            c.head = parseRequestHead(std::string_view(c.in).substr(0, end + 4), status);
            if (!c.head) return fail(c, status);
            if (c.head->contentLength > desc_.maxBodyBytes) return fail(c, 413);
            c.headBytes = end + 4;
        }
        std::size_t total = c.headBytes + c.head->contentLength;
        if (c.in.size() < total) {
            if (c.head->expectContinue && !c.continueSent) {
                c.continueSent = true;
                static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            return;
        }
        Job job{id, {}, c.head->keepAlive};
        job.request.method = std::move(c.head->method);
        job.request.target = std::move(c.head->target);
        job.request.headers = std::move(c.head->headers);
        job.request.body = c.in.substr(c.headBytes, c.head->contentLength);
        job.request.remoteAddress = c.address;
        c.in.erase(0, total);
        c.head.reset();
        c.continueSent = false;
        c.state = Conn::State::Working;
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        jobReady_.notify_one();
    };

    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    while (!stop_) {
        fds.assign({{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}});
        ids.assign(2, 0);
        for (auto& [id, c] : conns) {
            short events = c->state == Conn::State::Reading   ? POLLIN
                           : c->state == Conn::State::Writing ? POLLOUT
                                                              : 0;
            fds.push_back({c->fd, events, 0});
            ids.push_back(id);
        }
        ::poll(fds.data(), fds.size(), kPollMs);
        if (stop_) break;
        double t = now();

        if (fds[1].revents & POLLIN) {
            char buf[256];
            while (::read(wakeFd_[0], buf, sizeof buf) > 0) {
            }
        }
        std::deque<Done> finished;
        {
            std::lock_guard lock(mutex_);
            finished.swap(done_);
        }
        for (auto& d : finished) {
            auto it = conns.find(d.conn);
            if (it == conns.end()) continue;
            Conn& c = *it->second;
            c.out = std::move(d.bytes);
            c.sent = 0;
            c.keepAlive = d.keepAlive;
            c.state = Conn::State::Writing;
            c.since = t;
        }

        if (fds[0].revents & POLLIN) {
            while (true) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                std::string address = text;
                if (conns.size() >= desc_.maxConnections || perAddress[address] >= desc_.maxConnectionsPerAddress) {
                    if (perAddress[address] == 0) perAddress.erase(address);
                    std::string refusal = serializeResponse({503, errorText(503)}, false);
                    ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    ::close(fd);
                    ++refused_;
                    continue;
                }
                int yes = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                auto c = std::make_unique<Conn>();
                c->fd = fd;
                c->address = address;
                c->since = t;
                ++perAddress[address];
                conns.emplace(nextId++, std::move(c));
                open_ = conns.size();
            }
        }

        for (std::size_t i = 2; i < fds.size(); ++i) {
            auto it = conns.find(ids[i]);
            if (it == conns.end()) continue;
            Conn& c = *it->second;
            short re = fds[i].revents;
            if (c.state == Conn::State::Reading && (re & (POLLIN | POLLHUP | POLLERR))) {
                bool closed = false;
                char buf[4096];
                while (c.in.size() <= maxRequest) {
                    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                    if (n > 0) {
                        if (!c.started) {
                            c.started = true;
                            c.since = t;
                        }
                        c.in.append(buf, static_cast<std::size_t>(n));
                        continue;
                    }
                    closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
                    break;
                }
                process(ids[i], c);
                if (closed) {
                    // A peer that stopped sending still gets the answer to a whole request.
                    if (c.state == Conn::State::Reading)
                        close(ids[i]);
                    else
                        c.closeAfterWrite = true;
                }
            } else if (c.state == Conn::State::Writing && (re & (POLLOUT | POLLHUP | POLLERR))) {
                while (c.sent < c.out.size()) {
                    ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                    if (n > 0) {
                        c.sent += static_cast<std::size_t>(n);
                        continue;
                    }
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
                    c.closeAfterWrite = true;
                    c.sent = c.out.size();
                }
                if (c.sent < c.out.size()) continue;
                if (c.closeAfterWrite || !c.keepAlive) {
                    close(ids[i]);
                    continue;
                }
                c.out.clear();
                c.state = Conn::State::Reading;
                c.started = !c.in.empty();
                c.since = t;
                process(ids[i], c);
            }
        }

        // Deadlines.
        std::vector<std::uint64_t> expired;
        for (auto& [id, c] : conns) {
            if (c->state == Conn::State::Reading) {
                if (!c->started && t - c->since > desc_.idleTimeout) expired.push_back(id);
                if (c->started && t - c->since > desc_.requestDeadline) {
                    ++timedOut_;
                    fail(*c, 408);
                }
            } else if (c->state == Conn::State::Writing && t - c->since > desc_.requestDeadline) {
                ++timedOut_;
                expired.push_back(id);
            }
        }
        for (auto id : expired) close(id);
    }
    for (auto& [id, c] : conns) ::close(c->fd);
    open_ = 0;
}

}  // namespace services
