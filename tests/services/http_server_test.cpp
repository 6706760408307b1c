// The daemon's HTTP server under slow, idle, malformed and too many connections, on loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>

#include "Support.h"
#include "services/HttpServer.h"
#include "services/Wire.h"

using namespace services;
using namespace services::testing;

namespace {

// A loopback connection, from `from` (another 127.x address stands for another peer).
int connectTo(std::uint16_t port, const char* from = nullptr) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
        // The port stays 0, so the system picks a free one and only the source address is fixed.
        // Binding has to come before connecting.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure the socket is closed here, so a caller that gets -1 owns nothing.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // This timeout bounds every read on the socket. Without it, a server that keeps the connection
    // open would hang the test.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// One send may take only part of the bytes, so the loop drops what went out and goes on with the
// rest. An error ends it quietly, since the server may already have refused and closed; the reply
// is what tests look at. MSG_NOSIGNAL keeps a write to a closed connection from killing the test
// process with SIGPIPE.
void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Everything the server sends until it closes (or 2 s pass).
std::string readToEnd(int fd) {
    std::string out;
    char buf[4096];
    while (true) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means that the peer closed, a negative value an error or the timeout. Either way
        // the bytes read so far are returned.
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// Requests should make the server close, by "Connection: close" or by an error; otherwise the read
// ends only with the socket's timeout. A failed connection gives an empty reply, which statusOf
// turns into 0.
std::string exchange(std::uint16_t port, std::string_view request) {
    int fd = connectTo(port);
    if (fd < 0) return {};
    sendAll(fd, request);
    std::string reply = readToEnd(fd);
    ::close(fd);
    return reply;
}

// "HTTP/1.1 " takes 9 characters, so the status is at positions 9 to 11 and a usable reply has at
// least 12. "HTTP/1.1 408 ..." gives 408, anything else 0. With several replies in the string only
// the first counts.
int statusOf(const std::string& reply) {
    return reply.size() >= 12 && reply.starts_with("HTTP/1.1 ") ? std::stoi(reply.substr(9, 3)) : 0;
}

// The server works on its own threads, so its counters lag behind what a test does to its sockets.
// This polls about once per millisecond for some 2 s, then asks one last time for the result.
template <class F>
bool eventually(F&& done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(RequestHead, ParsesWhatClientsSendAndRefusesTheRest) {
    struct Case {
        const char* what;
        // A std::string can hold the zero byte of the NUL case. That case passes its length of 26,
        // because a plain literal would end at the zero.
        std::string head;
        int status;  // 0: parsed
    } cases[] = {
        {"POST with a body", "POST /v1/lobby/create HTTP/1.1\r\nHost: x\r\nContent-Length: 12\r\n\r\n", 0},
        {"GET, no headers", "GET /v1/health HTTP/1.1\r\n\r\n", 0},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", 0},
        {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", 400},
        {"no blank line", "GET / HTTP/1.1\r\n", 400},
        {"lower-case method", "get / HTTP/1.1\r\n\r\n", 400},
        {"target without slash", "GET v1 HTTP/1.1\r\n\r\n", 400},
        {"space in target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", 400},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"signed length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"length past 64 bits", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        {"folded header, joined", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 0},
        {"NUL in a value", std::string("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 26), 400},
        {"empty header name", "GET / HTTP/1.1\r\n: b\r\n\r\n", 400},
        {"unknown expectation", "GET / HTTP/1.1\r\nExpect: magic\r\n\r\n", 417},
        {"bytes past the blank line", "GET / HTTP/1.1\r\n\r\nGET", 400},
    };
    for (const auto& c : cases) {
        int status = 0;
        auto head = parseRequestHead(c.head, status);
        // The status counts only when no head came back; a parsed head is compared as 0.
        EXPECT_EQ(head ? 0 : status, c.status) << c.what;
    }
    int status = 0;
    // Mixed case and extra blanks are deliberate: the length must still be read as 7, "Close" must
    // still end keep-alive, and the header name must come out in lower case.
    auto h = parseRequestHead("POST /v1/x HTTP/1.1\r\nCONTENT-length:  7 \r\nConnection: Close\r\n\r\n", status);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->method, "POST");
    EXPECT_EQ(h->target, "/v1/x");
    EXPECT_EQ(h->minorVersion, 1);
    EXPECT_EQ(h->contentLength, 7u);
    EXPECT_FALSE(h->keepAlive);
    EXPECT_FALSE(h->expectContinue);
    EXPECT_TRUE(parseRequestHead("PUT /a HTTP/1.1\r\nExpect: 100-Continue\r\n\r\n", status)->expectContinue);
    EXPECT_EQ(h->headers[0].first, "content-length");
    // Without a Connection header, HTTP/1.0 closes after the answer. It stays open only when the
    // client asks for that, as in the next line.
    EXPECT_FALSE(parseRequestHead("GET / HTTP/1.0\r\n\r\n", status)->keepAlive);
    EXPECT_TRUE(parseRequestHead("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", status)->keepAlive);
}

// The fixture runs a whole daemon on a real loopback port, while the HTTP layer's deadlines follow
// `httpNow`. Tests open raw sockets to misbehave in exact ways, then jump that clock instead of
// waiting.
struct DaemonUnderAttack : ::testing::Test {
    // Atomic, because the server's threads read it while the test changes it. It is declared
    // before the daemon and so outlives it.
    std::atomic<double> httpNow{100.0};
    Daemon daemon{DaemonDesc{.http = {.clock = [this] { return httpNow.load(); }}}};

    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test talks to a
        // daemon that never started.
        ASSERT_TRUE(daemon.start(error)) << error;
    }
    // Wall time of one honest call through the game's client.
    template <class F>
    double timed(F&& call) {
        // Real time is measured here, not `httpNow`, because the question is whether the caller
        // was kept waiting.
        auto start = std::chrono::steady_clock::now();
        call();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::vector<int> openSockets(int n, std::string_view send) {
        std::vector<int> fds;
        for (int i = 0; i < n; ++i) {
            int fd = connectTo(daemon.port());
            // Opening stops at the first failure, so callers compare the size with what they asked
            // for. They also own the sockets and close them.
            if (fd < 0) break;
            sendAll(fd, send);
            fds.push_back(fd);
        }
        return fds;
    }
};

TEST_F(DaemonUnderAttack, FiftySlowSocketsLeaveHonestRequestsAnswered) {
    // The text breaks off inside a header name. With no blank line the head is never complete, and
    // the server has to keep waiting for more.
    std::vector<int> slow = openSockets(50, "POST /v1/auth/anonymous HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le");
    ASSERT_EQ(slow.size(), 50u);
    // Without this wait the honest calls could run before the server had taken in all the slow
    // sockets, and the test would prove little.
    ASSERT_TRUE(eventually([&] { return daemon.http().openConnections() == 50; }));

    engine::World world(engine::WorldDesc{.name = "honest", .echoLog = false});
    std::string error;
    GameServices* s = addHttpServices(world, daemon.url(), error);
    ASSERT_TRUE(s) << error;
    EXPECT_LT(timed([&] { await(world, s->initialize()); }), 1.0);
    EXPECT_LT(timed([&] { await(world, s->signInAnonymously()); }), 1.0);
    Lobby l;
    EXPECT_LT(timed([&] { l = await(world, s->createLobby("Sala", 4, {})); }), 1.0);
    EXPECT_LT(timed([&] { await(world, s->queryLobbies()); }), 1.0);

    // The slow sockets keep trickling; past the deadline each gets a 408 and is closed.
    for (int fd : slow) sendAll(fd, "n");
    // Jumping the clock passes the deadline at once. The byte just sent to each socket must not
    // extend it.
    httpNow = httpNow + 6.0;
    for (int fd : slow) {
        EXPECT_EQ(statusOf(readToEnd(fd)), 408);
        ::close(fd);
    }
    EXPECT_GE(daemon.http().timedOut(), 50u);
    // The honest player's session and lobby are untouched by the mass of closed connections.
    EXPECT_EQ(await(world, s->getLobby(l.id)).id, l.id);
}

TEST_F(DaemonUnderAttack, DeadlineRunsFromTheFirstByteAndAnsweredConnectionsIdleOut) {
    // A body that keeps trickling: the deadline counts from the request's first byte.
    int slowBody = connectTo(daemon.port());
    // Three bytes are announced and one is sent. A second follows later and the third never does.
    sendAll(slowBody, "POST /v1/lobby/joined HTTP/1.1\r\nContent-Length: 3\r\n\r\n{");
    // A kept-alive connection that asks nothing after its answer.
    int kept = connectTo(daemon.port());
    sendAll(kept, "GET /v1/health HTTP/1.1\r\n\r\n");
    char buf[512];
    // A single recv, since the connection stays open after the answer. Waiting for it also makes
    // sure that the request was served before the clock moves.
    ssize_t n = ::recv(kept, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(statusOf(std::string(buf, static_cast<std::size_t>(n))), 200);

    httpNow = httpNow + 3.0;
    sendAll(slowBody, " ");
    // Now 3.0 + 2.5 = 5.5 s have passed since the first byte but only 2.5 s since the latest one.
    // The 408 below shows that later bytes do not restart the deadline.
    httpNow = httpNow + 2.5;
    EXPECT_EQ(statusOf(readToEnd(slowBody)), 408);
    // The idle connection is closed without a 408, because no request was under way on it.
    EXPECT_EQ(readToEnd(kept), "");
    EXPECT_EQ(daemon.http().timedOut(), 1u);  // an idle connection is no missed deadline
    ::close(slowBody);
    ::close(kept);
}

TEST_F(DaemonUnderAttack, ExpectContinueGetsAGoAheadBeforeTheBody) {
    int fd = connectTo(daemon.port());
    // Only the head goes out. The client holds back the two body bytes until the server tells it
    // to go on.
    sendAll(fd, "POST /v1/lobby/joined HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
    char buf[512];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    // The exact comparison shows that nothing but the interim reply was sent before the body
    // arrived.
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "HTTP/1.1 100 Continue\r\n\r\n");
    sendAll(fd, "{}");
    ::shutdown(fd, SHUT_WR);
    // The final answer follows on the same connection. It is 401 because the request names no
    // session, and it shows that the body was taken and the operation reached.
    EXPECT_EQ(statusOf(readToEnd(fd)), 401);
    ::close(fd);
}

TEST_F(DaemonUnderAttack, IdleConnectionsPerAddressAreCappedAndTimedOut) {
    // The fixture changes only the clock of the HTTP settings, so the default cap applies.
    const std::size_t cap = HttpServerDesc{}.maxConnectionsPerAddress;
    std::vector<int> idle = openSockets(static_cast<int>(cap), "");
    // All idle sockets must be counted before one more connection can be expected to fail.
    ASSERT_TRUE(eventually([&] { return daemon.http().openConnections() == cap; }));
    std::string refused = exchange(daemon.port(), "GET /v1/health HTTP/1.1\r\n\r\n");
    EXPECT_EQ(statusOf(refused), 503) << refused;
    // The refusal carries a readable message and a reason in the body, so a client can tell it
    // from other failures.
    EXPECT_NE(refused.find("too many connections"), std::string::npos);
    EXPECT_NE(refused.find("\"reason\":\"RateLimited\""), std::string::npos);

    httpNow = httpNow + 6.0;  // past the idle timeout
    ASSERT_TRUE(eventually([&] { return daemon.http().openConnections() == 0; }));
    for (int fd : idle) {
        EXPECT_EQ(readToEnd(fd), "");  // closed without a word: it never asked anything
        ::close(fd);
    }
    // With the idle connections gone, the same address is served again.
    EXPECT_EQ(statusOf(exchange(daemon.port(), "GET /v1/health HTTP/1.1\r\nConnection: close\r\n\r\n")), 200);
}

TEST(HttpServerCaps, RefusesPastThePerAddressAndTheTotalCap) {
    // The total is one above the cap per address, so one address can be full while there is still
    // room for another.
    HttpServer server(HttpServerDesc{.maxConnections = 3,
                                     .maxConnectionsPerAddress = 2,
                                     .handler = [](const HttpRequest&) { return HttpResponse{200, "{}"}; }});
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    std::vector<int> held;
    // Opens a connection that sends nothing and waits until the server counts it. Comparing with
    // held.size() also waits until a connection answered just before is gone from the count.
    auto hold = [&](const char* from) {
        held.push_back(connectTo(server.port(), from));
        return eventually([&] { return server.openConnections() == held.size(); });
    };
    ASSERT_TRUE(hold("127.0.0.1"));
    ASSERT_TRUE(hold("127.0.0.1"));
    // Closing after the answer frees the place again, so a probe that was served does not use up
    // the total.
    std::string request = "GET / HTTP/1.1\r\nConnection: close\r\n\r\n";
    auto from = [&](const char* address) {
        int fd = connectTo(server.port(), address);
        sendAll(fd, request);
        int status = statusOf(readToEnd(fd));
        ::close(fd);
        return status;
    };
    EXPECT_EQ(from("127.0.0.1"), 503);  // its address is full
    EXPECT_EQ(from("127.0.0.2"), 200);  // another address is not
    // This makes two connections from the first address and one from the second, the total of 3.
    // The next address holds none itself and is still refused.
    ASSERT_TRUE(hold("127.0.0.2"));
    EXPECT_EQ(from("127.0.0.3"), 503);  // all are full
    // Just the two 503 answers count as refused.
    EXPECT_EQ(server.refused(), 2u);
    for (int fd : held) ::close(fd);
    ASSERT_TRUE(eventually([&] { return server.openConnections() == 0; }));
    EXPECT_EQ(from("127.0.0.1"), 200);
}

TEST(HttpServerStart, ReportsAPortInUse) {
    HttpServer first(HttpServerDesc{});
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;
    // The second server asks for the very port the first one holds and must fail in start(), with
    // an error that names address and port.
    HttpServer second(HttpServerDesc{.port = first.port()});
    EXPECT_FALSE(second.start(error));
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos) << error;
}

TEST(HttpServerLimits, HeadAndBodyLimitsComeFromTheDesc) {
    HttpServer server(HttpServerDesc{.maxHeadBytes = 1024,
                                     .maxBodyBytes = 100,
                                     .handler = [](const HttpRequest& r) {
                                         return HttpResponse{200, std::to_string(r.body.size())};
                                     }});
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    // Builds a request whose head is exactly `headBytes` long, blank line included, by padding
    // header A. For 1024 and 100 the fixed part is 60 bytes and the closing line breaks take 4,
    // which leaves 960 letters. The subtraction is unsigned, so `headBytes` must cover at least
    // the fixed part plus 4.
    auto request = [](std::size_t headBytes, std::size_t bodyBytes) {
        std::string head = "POST / HTTP/1.1\r\nConnection: close\r\nContent-Length: " + std::to_string(bodyBytes) +
                           "\r\nA: ";
        head += std::string(headBytes - head.size() - 4, 'a') + "\r\n\r\n";
        return head + std::string(bodyBytes, 'b');
    };
    // The first case sits exactly on both limits and passes, so the limits are inclusive. The
    // others exceed one limit each, and the status tells which: 431 for the head, 413 for the
    // body.
    struct Case {
        std::size_t head, body;
        int status;
    } cases[] = {{1024, 100, 200}, {1100, 0, 431}, {200, 101, 413}, {9000, 0, 431}};
    for (const auto& c : cases) {
        std::string reply = exchange(server.port(), request(c.head, c.body));
        EXPECT_EQ(statusOf(reply), c.status) << c.head << " + " << c.body << ": " << reply;
    }
}

TEST_F(DaemonUnderAttack, MalformedRequestsGetAClearStatusAndTheDaemonStaysUp) {
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* reason;  // of the error body the HTTP layer writes; none: the daemon's own
    } cases[] = {
        {"garbage", "\x16\x03\x01 hello\r\n\r\n", 400, "InvalidArgument"},
        {"head too large", "GET / HTTP/1.1\r\nA: " + std::string(9000, 'a') + "\r\n\r\n", 431, "InvalidArgument"},
        {"head without end", "GET / HTTP/1.1\r\nA: " + std::string(9000, 'a'), 431, "InvalidArgument"},
        {"body too large", "POST /v1/auth/anonymous HTTP/1.1\r\nContent-Length: 20000\r\n\r\n", 413,
         "RequestTooLarge"},
        {"chunked body", "POST /v1/auth/anonymous HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501,
         "InvalidArgument"},
        {"unknown operation", "POST /v1/LOBBY HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 404,
         nullptr},
        {"wrong method", "GET /v1/lobby/query HTTP/1.1\r\nConnection: close\r\n\r\n", 404, nullptr},
        {"no session", "POST /v1/lobby/joined HTTP/1.1\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}", 401,
         nullptr},
    };
    for (const auto& c : cases) {
        // Each case gets a new connection, so a refusal cannot affect the next one.
        std::string reply = exchange(daemon.port(), c.request);
        EXPECT_EQ(statusOf(reply), c.status) << c.what << ": " << reply;
        // Whichever layer answers, the body holds an error object that the client can read.
        EXPECT_NE(reply.find("\"error\""), std::string::npos) << c.what;
        if (c.reason) {
            EXPECT_NE(reply.find(std::string("\"reason\":\"") + c.reason + "\""), std::string::npos)
                << c.what << ": " << reply;
        }
    }
    // Two requests in one write on a kept-alive connection: two answers in order.
    std::string two = exchange(daemon.port(),
                               "GET /v1/health HTTP/1.1\r\n\r\n"
                               "POST /v1/Nothing HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // statusOf sees only the first reply, so 200 here and a 404 further on prove the order. The
    // close in the second request ends the read.
    EXPECT_EQ(statusOf(two), 200);
    EXPECT_NE(two.find("HTTP/1.1 404"), std::string::npos) << two;
    // A client that shuts its sending side after the request still gets the answer.
    int fd = connectTo(daemon.port());
    // This request does not ask to close. Shutting the sending side tells the server that no more
    // will come, and the answer must still arrive before it closes.
    sendAll(fd, "GET /v1/health HTTP/1.1\r\n\r\n");
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(statusOf(readToEnd(fd)), 200);
    ::close(fd);
    // After all of the above, an ordinary HTTP client must still get a normal answer from the same
    // daemon.
    httplib::Client client(daemon.url());
    auto health = client.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

}  // namespace
