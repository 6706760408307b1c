/*
 * Serves HTTP/1.0 and 1.1 over Boost.Asio and Beast with one I/O thread and a pool of workers.
 * accept() passes each socket to admit(), which refuses it with 503 or starts a Session; the
 * session reads a request, posts the handler to the pool and takes the answer back on the I/O
 * thread to write it. Sessions and their counts are touched by that thread alone while it runs, so
 * they need no lock. tick() enforces the deadlines and restarts a failed accept. stop() ends the
 * I/O thread before the pool, and start() may then be called again.
 */
#include "services/HttpServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace services {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Parser = http::request_parser<http::string_body>;
using Message = http::request<http::string_body>;

namespace {

// How often deadlines are checked against the server's clock (which tests may step).
constexpr auto kTick = std::chrono::milliseconds(20);

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool expectsContinue(const Message& m) {
    return beast::iequals(m[http::field::expect], "100-continue");
}

// The status to refuse a well-formed head with, 0 when the server serves it. (The parser itself
// refuses versions other than 1.0 and 1.1.)
int refusal(const Message& m) {
    if (m.method() == http::verb::unknown || m.target().empty() || m.target().front() != '/') return 400;
    // Bodies are served by Content-Length alone; any Transfer-Encoding, chunked included, is
    // turned away.
    if (m.count(http::field::transfer_encoding)) return 501;
    if (m.count(http::field::expect) && !expectsContinue(m)) return 417;
    return 0;
}

// The status to answer a request the parser refused with.
int statusFor(beast::error_code ec) {
    if (ec == http::error::header_limit) return 431;
    if (ec == http::error::body_limit || ec == http::error::buffer_overflow) return 413;
    return 400;
}

// A parse error to answer, unlike a peer that went away or an aborted read.
bool isMalformed(beast::error_code ec) {
    // Beast keeps its HTTP errors in a category of their own, so socket errors such as an abort or
    // reset fail the first test. end_of_stream and partial_message share that category but mean
    // the peer closed, so they are left out.
    return ec.category() == beast::error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

std::vector<std::pair<std::string, std::string>> headersOf(const Message& m) {
    std::vector<std::pair<std::string, std::string>> out;
    // Repeated headers stay separate entries in arrival order; lower-casing the names here is what
    // lets HttpRequest::header compare exactly and return the first.
    for (const auto& f : m) out.emplace_back(lower(f.name_string()), std::string(f.value()));
    return out;
}

std::string errorText(int status) {
    const char* reason = status == 413 ? "RequestTooLarge" : status == 503 ? "RateLimited" : "InvalidArgument";
    const char* message = status == 408   ? "request not received in time"
                          : status == 413 ? "request too large"
                          : status == 431 ? "request head too large"
                          : status == 503 ? "too many connections"
                                          : "malformed HTTP request";
    return std::string(R"({"error":{"reason":")") + reason + R"(","message":")" + message +
           R"(","type":"ServiceError"}})";
}

http::response<http::string_body> toMessage(const HttpResponse& r, bool keepAlive) {
    http::response<http::string_body> m;
    m.version(11);
    m.result(static_cast<unsigned>(r.status));
    m.set(http::field::content_type, r.contentType);
    m.set(http::field::connection, keepAlive ? "keep-alive" : "close");
    m.body() = r.body;
    m.prepare_payload();
    return m;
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
    // Preset for the parser failures below; refusal() then overwrites it, with 0 on success.
    status = 400;
    Parser parser;
    parser.header_limit(std::numeric_limits<std::uint32_t>::max());
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    beast::error_code ec;
    std::size_t used = parser.put(asio::buffer(head.data(), head.size()), ec);
    // The input must be exactly one complete head: a missing blank line fails, and so does any
    // byte after it.
    if (ec || !parser.is_header_done() || used != head.size()) return std::nullopt;
    const Message& m = parser.get();
    if ((status = refusal(m)) != 0) return std::nullopt;
    RequestHead out;
    out.method = m.method_string();
    out.target = m.target();
    out.minorVersion = static_cast<int>(m.version() % 10);
    out.headers = headersOf(m);
    out.contentLength = static_cast<std::size_t>(parser.content_length().value_or(0));
    out.keepAlive = m.keep_alive();
    out.expectContinue = expectsContinue(m);
    return out;
}

std::string serializeResponse(const HttpResponse& r, bool keepAlive) {
    std::ostringstream out;
    out << toMessage(r, keepAlive);
    return out.str();
}

// Holds what lives only between start() and stop(), so a null impl_ means stopped. Sessions report
// their own birth and death through opened() and closed(), which keep the set, the per-address
// counts and owner.open_ in step.
struct HttpServer::Impl {
    class Session;
    explicit Impl(HttpServer& s) : owner(s), workers(static_cast<std::size_t>(std::max(1, s.desc_.workers))) {}

    void accept();
    void admit(tcp::socket socket);
    void tick();
    void opened(Session* s, const std::string& address) {
        sessions.insert(s);
        ++perAddress[address];
        owner.open_ = sessions.size();
    }
    void closed(Session* s, const std::string& address) {
        sessions.erase(s);
        auto a = perAddress.find(address);
        if (a != perAddress.end() && --a->second == 0) perAddress.erase(a);
        owner.open_ = sessions.size();
    }

    HttpServer& owner;
    // Declared before the executors: sessions still queued there unregister as those go.
    std::unordered_map<std::string, std::size_t> perAddress;
    // Bare pointers that do not keep a session alive; its destructor removes its entry, so none
    // dangles.
    std::unordered_set<Session*> sessions;
    asio::io_context io{1};
    asio::thread_pool workers;
    tcp::acceptor acceptor{io};
    asio::steady_timer timer{io};
    bool accepting = false;
    std::thread thread;
};

// One connection: waits for a request, reads its head and body, hands it to a worker, writes
// the answer, and again while kept alive. Runs on the I/O thread only.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    // Registers the connection until the destructor runs. The buffer's cap, head limit plus body
    // limit plus 4096 bytes, bounds the unparsed input held for it.
    Session(Impl& server, tcp::socket socket, std::string address)
        : server_(server),
          desc_(server.owner.desc_),
          socket_(std::move(socket)),
          address_(std::move(address)),
          buffer_(desc_.maxHeadBytes + desc_.maxBodyBytes + 4096) {
        server_.opened(this, address_);
    }
    ~Session() { server_.closed(this, address_); }

    // Starts a round with a fresh parser, since one Beast parser reads one message; buffer_
    // carries over with any bytes of the next request.
    void awaitRequest() {
        begin(Phase::Idle);
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(desc_.maxHeadBytes, UINT32_MAX)));
        parser_->body_limit(desc_.maxBodyBytes);
        if (buffer_.size() > 0) return readHead();  // the next request came with the last
        // Waiting for readability consumes nothing, so the Idle phase lasts until input arrives
        // and the request deadline starts only then. If the wait fails or has expired, no new
        // operation holds the session, and releasing self closes the socket.
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (!ec && !self->expired_) self->readHead();
        });
    }

    // Closes what overran its phase's time; the pending operation then ends aborted.
    void sweep(double t) {
        if (expired_) return;
        bool idle = phase_ == Phase::Idle;
        double limit = idle ? desc_.idleTimeout : desc_.requestDeadline;
        // Handlers have no time limit here. In the other phases, a limit of 5 and a start at 100
        // let t = 105 pass and expire t = 105.02.
        if (phase_ == Phase::Working || t - since_ <= limit) return;
        if (!idle) ++server_.owner.timedOut_;
        // The flag is needed besides the cancel, because an operation that has already finished
        // may still report success to its callback.
        expired_ = true;
        beast::error_code ignored;
        socket_.cancel(ignored);
    }

private:
    enum class Phase { Idle, Reading, Working, Writing };

    // Restarts the clock and clears the expiry, which gives a 408 answer its own full
    // requestDeadline to be written.
    void begin(Phase p) {
        phase_ = p;
        since_ = server_.owner.now();
        expired_ = false;
    }

    void readHead() {
        // One Reading phase covers the head, the 100 Continue and the body: the later steps do not
        // call begin(), so a slow sender cannot renew its deadline.
        begin(Phase::Reading);
        http::async_read_header(socket_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (self->readFailed(ec)) return;
                                    // Refusing comes before the 100 Continue, so a client waiting
                                    // for it gets the error and is not asked for the body.
                                    if (int status = refusal(self->parser_->get())) return self->fail(status);
                                    if (expectsContinue(self->parser_->get())) return self->sendContinue();
                                    self->readBody();
                                });
    }

    void sendContinue() {
        // Kept in a member because async_write uses the message until it completes; response_ is a
        // member for the same reason.
        continue_ = {http::status::continue_, 11};
        http::async_write(socket_, continue_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!self->readFailed(ec)) self->readBody();
        });
    }

    void readBody() {
        if (parser_->is_done()) return dispatch();
        http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!self->readFailed(ec)) self->dispatch();
        });
    }

    // True when reading stopped: answered with an error, or dropped when the peer left.
    bool readFailed(beast::error_code ec) {
        // Taken before fail(), whose begin() clears expired_; reading the flag afterwards could
        // report an expired read as good and carry on with it.
        bool stopped = expired_ || ec;
        if (expired_)
            fail(408);
        else if (ec && isMalformed(ec))
            fail(statusFor(ec));
        return stopped;
    }

    void dispatch() {
        begin(Phase::Working);
        Message m = parser_->release();
        HttpRequest request{std::string(m.method_string()), std::string(m.target()), headersOf(m),
                            std::move(m.body()), address_};
        bool keepAlive = m.keep_alive();
        // The pool runs the handler, several at once when desc_.workers exceeds 1, so it must be
        // thread-safe. The captured self keeps the session alive meanwhile.
        asio::post(server_.workers, [self = shared_from_this(), request = std::move(request), keepAlive]() mutable {
            HttpResponse r;
            try {
                r = self->desc_.handler ? self->desc_.handler(request) : HttpResponse{404, {}};
            } catch (...) {
                r = {500, R"({"error":{"reason":"Unknown","message":"internal error","type":"ServiceError"}})"};
            }
            // Fetched first because self is moved into the posted task. That move also leaves the
            // last reference to the I/O thread, not the worker, so closed() runs there.
            auto& io = self->server_.io;
            asio::post(io, [self = std::move(self), r = std::move(r), keepAlive] { self->respond(r, keepAlive); });
        });
    }

    // Answers with an error and closes once it is written.
    void fail(int status) { respond({status, errorText(status)}, false); }

    void respond(const HttpResponse& r, bool keepAlive) {
        begin(Phase::Writing);
        response_ = toMessage(r, keepAlive);
        http::async_write(socket_, response_, [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
            // A kept connection loops back; otherwise the send side is shut and dropping self
            // closes the socket. ec is reused to swallow a shutdown error.
            if (!ec && !self->expired_ && keepAlive) return self->awaitRequest();
            self->socket_.shutdown(tcp::socket::shutdown_send, ec);
        });
    }

    Impl& server_;
    const HttpServerDesc& desc_;
    tcp::socket socket_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    http::response<http::empty_body> continue_;
    http::response<http::string_body> response_;
    Phase phase_ = Phase::Idle;
    double since_ = 0;  // the phase began at
    bool expired_ = false;
};

void HttpServer::Impl::accept() {
    accepting = true;
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        accepting = false;
        if (ec) return;  // out of descriptors or closing: the tick tries again
        admit(std::move(socket));
        accept();
    });
}

void HttpServer::Impl::admit(tcp::socket socket) {
    beast::error_code ec;
    auto peer = socket.remote_endpoint(ec);
    if (ec) return;
    std::string address = peer.address().to_string();
    auto same = perAddress.find(address);
    std::size_t fromThere = same == perAddress.end() ? 0 : same->second;
    if (sessions.size() >= owner.desc_.maxConnections || fromThere >= owner.desc_.maxConnectionsPerAddress) {
        std::string refusal = serializeResponse({503, errorText(503)}, false);
        // One non-blocking send, best effort: a peer that does not read cannot stall the I/O
        // thread, and the socket closes on return.
        socket.non_blocking(true, ec);
        socket.send(asio::buffer(refusal), 0, ec);
        ++owner.refused_;
        return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    // No list owns the session: the callback of its pending operation holds the shared_ptr once
    // this temporary goes.
    std::make_shared<Session>(*this, std::move(socket), std::move(address))->awaitRequest();
}

void HttpServer::Impl::tick() {
    timer.expires_after(kTick);
    timer.async_wait([this](beast::error_code ec) {
        if (ec) return;
        double t = owner.now();
        // sweep() only cancels; the aborted callbacks run after this loop, so no session leaves
        // the set while it is walked.
        for (Session* s : sessions) s->sweep(t);
        if (!accepting) accept();
        tick();
    });
}

HttpServer::HttpServer(HttpServerDesc desc) : desc_(std::move(desc)) {}

HttpServer::~HttpServer() {
    stop();
}

double HttpServer::now() const {
    return desc_.clock ? desc_.clock() : steadySeconds();
}

bool HttpServer::start(std::string& error) {
    if (impl_) return true;
    // Stays local until listening succeeds; a failure below destroys it and leaves start() free to
    // be called again.
    auto impl = std::make_unique<Impl>(*this);
    beast::error_code ec;
    tcp::resolver resolver(impl->io);
    auto found = resolver.resolve(tcp::v4(), desc_.address, std::to_string(desc_.port),
                                  tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        error = "cannot resolve " + desc_.address;
        return false;
    }
    tcp::acceptor& acceptor = impl->acceptor;
    tcp::endpoint endpoint = *found.begin();
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(512, ec);
    if (ec) {
        error = "cannot listen on " + desc_.address + ":" + std::to_string(desc_.port) + ": " + ec.message();
        return false;
    }
    port_ = acceptor.local_endpoint(ec).port();
    // Queued before the thread starts: run() returns at once on an io_context without work, and
    // the self-renewing tick then keeps it going.
    impl->accept();
    impl->tick();
    impl->thread = std::thread([io = &impl->io] { io->run(); });
    impl_ = std::move(impl);
    return true;
}

void HttpServer::stop() {
    // Must not be called from a handler, since it would join the pool thread it runs on.
    if (!impl_) return;
    impl_->io.stop();
    impl_->thread.join();
    impl_->workers.stop();  // handlers under way finish; their answers, and queued requests, are dropped
    impl_->workers.join();
    // Destroys the tasks that never ran and with them the sessions, whose closed() calls still
    // update this object.
    impl_.reset();
}

}  // namespace services
