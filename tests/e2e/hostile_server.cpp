// Runs `garupa --server` as its own process and attacks it as hostile peers would: 62 peers that
// connect and never ask for approval (from 62 addresses, so the per-address limit does not stop
// them), one that sends a packet of tiny messages before approval, and one that sends a 16 MB
// packet; together they hold all 64 slots. Once the server has sent them away, an honest client
// must be approved within a second, the server must still run, its memory must not have grown
// with the attack and its log must be short.
//
//   garupa_hostile_check GARUPA WORKDIR        exit 0 and "PASSED" when every check held

#include <arpa/inet.h>
#include <fcntl.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/EnetTransport.h"
#include "net/NetworkSession.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
double seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

int failures = 0;
void check(bool ok, const std::string& what) {
    std::cout << (ok ? "ok: " : "FAILED: ") << what << std::endl;
    if (!ok) ++failures;
}

std::uint16_t freeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

long rssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

bool running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// An honest client: true once approved within `limit` seconds; `took` says how long it took.
bool honestClientApproved(std::uint16_t port, double limit, double& took) {
    net::NetworkSession client(net::SessionDesc{
        .transport = std::make_unique<net::EnetTransport>(net::EnetDesc{.serviceTimeoutMs = 1}),
        .clock = seconds,
    });
    const double start = seconds();
    if (!client.startClient({.address = "127.0.0.1", .port = port})) return false;
    while (seconds() - start < limit) {
        client.receive();
        client.flush();
        if (client.isConnectedClient()) {
            took = seconds() - start;
            client.shutdown();
            return true;
        }
    }
    took = seconds() - start;
    return false;
}

struct Attacker {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false, gone = false;
    ~Attacker() {
        if (host) enet_host_destroy(host);
    }
    void service() {
        ENetEvent ev;
        while (host && enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) gone = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
};

std::unique_ptr<Attacker> attackFrom(const std::string& from, std::uint16_t port) {
    auto a = std::make_unique<Attacker>();
    ENetAddress bindAt{};
    enet_address_set_host(&bindAt, from.c_str());
    bindAt.port = 0;
    a->host = enet_host_create(&bindAt, 1, 2, 0, 0);
    if (!a->host) return a;
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    a->peer = enet_host_connect(a->host, &to, 2, 0);
    return a;
}

void sendTinyMessages(Attacker& a, std::size_t bytes) {
    ENetPacket* p = enet_packet_create(nullptr, bytes, ENET_PACKET_FLAG_RELIABLE);
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        p->data[i] = static_cast<std::uint8_t>(net::MessageType::Variables);
        p->data[i + 1] = 0x01;  // packed length 0
    }
    if (enet_peer_send(a.peer, 0, p) != 0) enet_packet_destroy(p);
    enet_host_flush(a.host);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: garupa_hostile_check GARUPA WORKDIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    const std::filesystem::path logPath = dir / "server.log";
    const std::uint16_t port = freeUdpPort();
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const std::string prefs = (dir / "server.prefs.json").string();

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    std::vector<std::string> args = {argv[1], "--server", "--listen", listen, "--seconds", "90", "--prefs", prefs};
    std::vector<char*> cargs;
    for (auto& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t server = 0;
    const int spawned = posix_spawn(&server, argv[1], &files, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        std::cerr << "cannot start " << argv[1] << "\n";
        return 1;
    }
    auto stop = [&] {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    };
    const double bootStart = seconds();
    while (readFile(logPath).find("Dedicated server listening") == std::string::npos && seconds() - bootStart < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (enet_initialize() != 0) return 1;

    double took = 0;
    check(honestClientApproved(port, 5.0, took), "an honest client is approved before the attack");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long rssBefore = rssKb(server);
    const std::string logBefore = readFile(logPath);
    const std::size_t linesBefore = static_cast<std::size_t>(std::count(logBefore.begin(), logBefore.end(), '\n'));

    // The attack: every slot taken.
    std::vector<std::unique_ptr<Attacker>> idle;
    for (int k = 0; k < 62; ++k) idle.push_back(attackFrom("127.0.1." + std::to_string(k + 1), port));
    auto tiny = attackFrom("127.0.2.1", port);
    auto huge = attackFrom("127.0.2.2", port);
    const double attackStart = seconds();
    auto serviceAll = [&] {
        for (auto& a : idle) a->service();
        tiny->service();
        huge->service();
    };
    bool sentTiny = false, sentHuge = false;
    while (seconds() - attackStart < 3) {
        serviceAll();
        if (tiny->connected && !sentTiny) sendTinyMessages(*tiny, net::kMaxPacketBytes), sentTiny = true;
        if (huge->connected && !sentHuge) sendTinyMessages(*huge, 16u << 20), sentHuge = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int connected = 0;
    for (auto& a : idle) connected += a->connected;
    check(connected == 62 && sentTiny && sentHuge, "62 idle peers and two flooders hold the server's slots");
    check(tiny->gone, "the peer that sent messages before approval was sent away at once");

    // The attack ends when the server has sent the idle peers away (5 s after they came).
    double attackEnd = 0;
    while (seconds() - attackStart < 12) {
        serviceAll();
        int gone = 0;
        for (auto& a : idle) gone += a->gone;
        if (gone == 62) {
            attackEnd = seconds();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    check(attackEnd > 0, "the idle peers were sent away at the approval deadline");
    const bool approved = honestClientApproved(port, 5.0, took);
    check(approved && took < 1.0,
          "an honest client is approved within a second of the attack ending (" + std::to_string(took) + " s)");
    check(running(server), "the dedicated server is still running");
    const long rssAfter = rssKb(server);
    check(rssBefore > 0 && rssAfter - rssBefore < 32 * 1024,
          "server memory grew by " + std::to_string(rssAfter - rssBefore) + " kB (bound 32 MB)");
    const std::string log = readFile(logPath);
    const std::size_t lines = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    check(lines - linesBefore < 200, "the attack added " + std::to_string(lines - linesBefore) + " log lines (bound 200)");
    stop();
    idle.clear();
    tiny.reset();
    huge.reset();
    enet_deinitialize();
    if (failures) {
        std::cout << "server log:\n" << log.substr(0, 4000) << std::endl;
        return 1;
    }
    std::cout << "PASSED" << std::endl;
    return 0;
}
