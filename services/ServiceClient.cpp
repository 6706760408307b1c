/*
 * Turns game service operations into futures that are settled through the world's main-thread
 * queue. initialize() and a sign-in must succeed first; after that request() sends JSON through a
 * ServiceChannel, either straight into a LocalService or over HTTP from a worker thread, and
 * parses the reply. send() lies under all of it and renews an expired session once before it gives
 * up. Lobbies created here are remembered in hosted_, and onInput() keeps them alive with
 * heartbeats.
 */
#include "services/ServiceClient.h"

#include <httplib.h>

#include <condition_variable>
#include <thread>

#include "services/Crypto.h"
#include "services/LocalService.h"

namespace services {

namespace {

// The prefix of the operation picks the exception type: "lobby/create" gives LobbyServiceError,
// "relay/join" gives RelayServiceError, and names such as "auth" or "core" give the plain
// ServiceError.
std::exception_ptr makeError(const std::string& op, Reason reason, const std::string& message) {
    if (op.starts_with("lobby/")) return std::make_exception_ptr(LobbyServiceError(reason, message));
    if (op.starts_with("relay/")) return std::make_exception_ptr(RelayServiceError(reason, message));
    return std::make_exception_ptr(ServiceError(reason, message));
}

// In-process channel: the request runs at once on the calling (main) thread.
class EmbeddedChannel final : public ServiceChannel {
public:
    explicit EmbeddedChannel(std::shared_ptr<LocalService> service) : service_(std::move(service)) {}
    // complete runs before call() returns, so a caller must be ready for its callback at once.
    // ServiceClient::send() is, as its callback only posts to the main-thread queue.
    void call(std::string op, std::string token, std::string body,
              std::function<void(Response)> complete) override {
        Reply r = service_->handle(op, token, body);
        complete({r.status, std::move(r.body)});
    }

private:
    std::shared_ptr<LocalService> service_;
};

// HTTP channel: one worker thread sends the requests in call order.
class HttpChannel final : public ServiceChannel {
public:
    explicit HttpChannel(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {
        // Started in the body, not in the initialiser list: worker_ is declared before mutex_,
        // wake_ and jobs_, and run() uses those right away.
        worker_ = std::thread([this] { run(); });
    }
    // The join waits for a request already under way, so destruction can take as long as that
    // request's timeouts allow. Jobs still in the queue are dropped and their complete callbacks
    // never run.
    ~HttpChannel() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    void call(std::string op, std::string token, std::string body,
              std::function<void(Response)> complete) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({std::move(op), std::move(token), std::move(body), std::move(complete)});
        }
        wake_.notify_one();
    }

private:
    struct Job {
        std::string op, token, body;
        std::function<void(Response)> complete;
    };
    void run() {
        // The client belongs to the worker thread alone and needs no lock. It lives as long as the
        // loop, so the connection can be reused from one job to the next.
        httplib::Client client(baseUrl_);
        client.set_connection_timeout(2, 0);
        client.set_read_timeout(5, 0);
        client.set_write_timeout(5, 0);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        for (;;) {
            Job job;
            {
                // The lock covers only the queue and is released before the request goes out;
                // otherwise call() would block the main thread for the length of a network
                // exchange.
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            httplib::Headers headers;
            // Before the first sign-in the token is empty, and the request goes out without the
            // header.
            if (!job.token.empty()) headers.emplace("Authorization", "Bearer " + job.token);
            auto res = client.Post(("/v1/" + job.op).c_str(), headers, job.body, "application/json");
            // No result means that no HTTP reply arrived. It is passed on as status 0, which
            // errorOf() reports as NetworkError.
            if (res)
                job.complete({res->status, res->body});
            else
                job.complete({0, {}});
        }
    }

    std::string baseUrl_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
};

}  // namespace

ServiceClient::ServiceClient(engine::World& world, std::unique_ptr<ServiceChannel> channel, ServicesDesc desc)
    : world_(world), channel_(std::move(channel)), desc_(std::move(desc)) {}

// Completions already posted to the main-thread queue outlive this object. They share alive_, find
// it false and return before they touch any member.
ServiceClient::~ServiceClient() {
    *alive_ = false;
    channel_.reset();  // joins the worker: nothing completes after this
}

// The token is read at the time of the call, so a resend after a new sign-in carries the new one.
// done receives the raw reply whatever its status; callers judge it themselves.
void ServiceClient::send(const std::string& op, std::string body, Done done, bool retryAuth) {
    // The channel may complete on its worker thread, so that callback uses only what is captured
    // here. Members are touched in the posted function, after the alive check.
    engine::MainThreadQueue* queue = &world_.mainThread();
    auto alive = alive_;
    channel_->call(op, session_.sessionToken, body,
                   [this, queue, alive, op, body, done, retryAuth](ServiceChannel::Response r) {
                       queue->post([this, alive, op, body, done, retryAuth, r] {
                           if (!*alive) return;
                           // A 401 while signed in is taken as an expired session: sign in again,
                           // then resend with retryAuth false, so a second 401 goes to done
                           // instead of looping. If the sign-in fails, done gets the first 401
                           // reply, not the sign-in's error.
                           if (r.status == 401 && retryAuth && isSignedIn()) {
                               signIn([this, op, body, done, r](std::exception_ptr e) {
                                   if (e)
                                       done(r);
                                   else
                                       send(op, body, done, false);
                               });
                               return;
                           }
                           done(r);
                       });
                   });
}

std::exception_ptr ServiceClient::errorOf(const std::string& op, const ServiceChannel::Response& r) const {
    if (r.status == 0) return makeError(op, Reason::NetworkError, "the game services cannot be reached");
    // Parsing without exceptions: a body that is not JSON, such as a proxy's HTML page, leaves the
    // generic message with the status number.
    Json j = Json::parse(r.body, nullptr, false);
    Reason reason = Reason::Unknown;
    std::string message = "request failed with status " + std::to_string(r.status);
    if (!j.is_discarded() && j.is_object() && j.contains("error") && j["error"].is_object()) {
        const Json& e = j["error"];
        // Each field is checked by itself, so an error object that has only a message still yields
        // that message, with Reason::Unknown.
        if (e.contains("reason") && e["reason"].is_string())
            reason = reasonFromName(e["reason"].get<std::string>());
        // The text comes from outside, so it is cut to 512 bytes and made printable before it can
        // reach a log.
        if (e.contains("message") && e["message"].is_string())
            message = printable(std::string_view(e["message"].get_ref<const std::string&>()).substr(0, 512));
    }
    return makeError(op, reason, message);
}

// Failures known before sending also come back through the future, so callers have one path for
// errors. parse turns the JSON of a 200 reply into T and may throw; the exception becomes a
// rejection.
template <class T, class Parse>
engine::Future<T> ServiceClient::request(const std::string& op, Json body, Parse parse) {
    Future<T> f(world_.mainThread());
    if (state_ != InitState::Initialized) {
        f.reject(makeError(op, Reason::NotInitialized, "the game services are not initialised"));
        return f;
    }
    if (!isSignedIn()) {
        f.reject(makeError(op, Reason::NotSignedIn, "no player is signed in"));
        return f;
    }
    std::string text;
    try {
        text = body.dump();
    } catch (const std::exception&) {  // text that is not UTF-8
        f.reject(makeError(op, Reason::InvalidArgument, "request text is not UTF-8"));
        return f;
    }
    // The callback holds a copy of f that settles the same result as the one returned.
    send(op, std::move(text), [this, f, op, parse](ServiceChannel::Response r) mutable {
        if (r.status != 200) {
            f.reject(errorOf(op, r));
            return;
        }
        // ServiceError is caught first to keep its detail: a reply without lobby ids is reported
        // as malformed reply: "lobbyIds" missing. JSON exceptions get the short text.
        try {
            Json j = Json::parse(r.body);
            f.resolve(parse(j));
        } catch (const ServiceError& e) {
            f.reject(makeError(op, Reason::Unknown, std::string("malformed reply: ") + e.what()));
        } catch (const std::exception&) {
            f.reject(makeError(op, Reason::Unknown, "malformed reply"));
        }
    });
    return f;
}

// ---- core ------------------------------------------------------------------------------------

engine::Future<engine::Unit> ServiceClient::initialize() {
    Future<Unit> f(world_.mainThread());
    if (state_ == InitState::Initialized) {
        f.resolve({});
        return f;
    }
    // Added before the state is tested, so the first caller waits in the same list as later ones.
    // Three calls during start-up make one health request, and its reply settles all three
    // futures.
    initWaiters_.push_back(f);
    if (state_ == InitState::Initializing) return f;
    state_ = InitState::Initializing;
    send(
        "health", "{}",
        [this](ServiceChannel::Response r) {
            // The list is emptied and the state set before a future is settled, so code that
            // reacts by calling initialize() meets the final state. After a failure that state is
            // Uninitialized, and a new call tries again.
            auto waiters = std::move(initWaiters_);
            initWaiters_.clear();
            if (r.status == 200) {
                state_ = InitState::Initialized;
                for (auto& w : waiters) w.resolve({});
            } else {
                state_ = InitState::Uninitialized;
                for (auto& w : waiters) w.reject(errorOf("core", r));
            }
        },
        false);
    return f;
}

// Returns the secret that stands for this installation at sign-in. A missing or too short one is
// replaced by 24 random bytes, written as 48 hex digits, and saved at once so that the next run
// presents the same one.
std::string ServiceClient::installation() {
    auto& prefs = world_.prefs();
    std::string secret = prefs.getString(desc_.installationKey);
    if (secret.size() < 16) {
        secret = toHex(randomBytes(24));
        prefs.setString(desc_.installationKey, secret);
        prefs.save();
    }
    return secret;
}

void ServiceClient::signIn(std::function<void(std::exception_ptr)> done) {
    // Requests that meet a 401 at the same time share one sign-in: each adds its callback, and
    // only the first sends.
    reauthWaiters_.push_back(std::move(done));
    if (signingIn_) return;
    signingIn_ = true;
    Json body = {{"installation", installation()}};
    // Sent with retryAuth false. Otherwise a 401 to a renewal would call signIn() while signingIn_
    // is still true, join the waiters of this very request and never finish.
    send(
        "auth/anonymous", body.dump(),
        [this](ServiceChannel::Response r) {
            signingIn_ = false;
            std::exception_ptr error;
            if (r.status == 200) {
                Json j = Json::parse(r.body, nullptr, false);
                try {
                    if (j.is_discarded() || !j.is_object())
                        throw ServiceError(Reason::Unknown, "malformed reply");
                    // Both fields are read before the assignment, so a malformed reply leaves the
                    // previous session as it was.
                    session_ = {wire::getString(j, "playerId", 64), wire::getString(j, "sessionToken", 128)};
                    world_.log().info("Game services: signed in as " + printable(session_.playerId) + " (session " +
                                      redact(session_.sessionToken) + ")");
                } catch (const ServiceError& e) {
                    error = makeError("auth", Reason::Unknown, e.what());
                }
            } else {
                error = errorOf("auth", r);
            }
            // Moved out first, because a waiter may call signIn() again and add to the list while
            // this loop runs. On success each waiter gets a null exception pointer.
            auto waiters = std::move(reauthWaiters_);
            reauthWaiters_.clear();
            for (auto& w : waiters) w(error);
        },
        false);
}

engine::Future<SignInResult> ServiceClient::signInAnonymously() {
    Future<SignInResult> f(world_.mainThread());
    if (state_ != InitState::Initialized) {
        f.fail(ServiceError(Reason::NotInitialized, "the game services are not initialised"));
        return f;
    }
    if (isSignedIn()) {
        f.resolve(session_);
        return f;
    }
    signIn([this, f](std::exception_ptr e) mutable {
        if (e)
            f.reject(e);
        else
            f.resolve(session_);
    });
    return f;
}

// Purely local: no request is sent and the stored installation secret stays, so the next sign-in
// presents it again. Clearing hosted_ also ends the heartbeats.
void ServiceClient::signOut() {
    session_ = {};
    hosted_.clear();
}

void ServiceClient::onInput(engine::World& world) {
    double t = world.time().realtimeSinceStartup;
    if (!isSignedIn() || hosted_.empty() || t < nextHeartbeat_) return;
    // Counted from now, not from the last due time: with an interval of 10, a round sent at 100.3
    // makes the next due at 110.3, and a long stall leads to one round instead of a burst.
    nextHeartbeat_ = t + desc_.heartbeatInterval;
    for (const auto& id : hosted_) {
        // id is captured by value, as its entry in hosted_ may be gone when the reply comes.
        send("lobby/heartbeat", Json{{"lobbyId", id}}.dump(), [this, id](ServiceChannel::Response r) {
            // Only these two replies end the heartbeats for a lobby. After a network error or
            // another status the id stays and is tried again in the next round.
            if (r.status == 404 || r.status == 403) hosted_.erase(id);
        });
    }
}

// ---- lobbies ---------------------------------------------------------------------------------

engine::Future<Lobby> ServiceClient::createLobby(const std::string& name, int maxPlayers,
                                                 const CreateLobbyOptions& o) {
    Json body = {{"name", name},
                 {"maxPlayers", maxPlayers},
                 {"isPrivate", o.isPrivate},
                 {"data", wire::toJson(o.data)},
                 {"playerData", wire::toJson(o.playerData)}};
    return request<Lobby>("lobby/create", body, [this](const Json& j) {
        Lobby l = wire::lobbyFrom(j);
        // Only creating a lobby adds it to hosted_; the join calls do not, so a player who merely
        // joined sends no heartbeats for it.
        hosted_.insert(l.id);
        return l;
    });
}

engine::Future<Lobby> ServiceClient::joinLobbyByCode(const std::string& code, const JoinLobbyOptions& o) {
    return request<Lobby>("lobby/join-by-code", {{"code", code}, {"playerData", wire::toJson(o.playerData)}},
                          [](const Json& j) { return wire::lobbyFrom(j); });
}

engine::Future<Lobby> ServiceClient::joinLobbyById(const std::string& lobbyId, const JoinLobbyOptions& o) {
    return request<Lobby>("lobby/join-by-id",
                          {{"lobbyId", lobbyId}, {"playerData", wire::toJson(o.playerData)}},
                          [](const Json& j) { return wire::lobbyFrom(j); });
}

engine::Future<Lobby> ServiceClient::getLobby(const std::string& lobbyId) {
    return request<Lobby>("lobby/get", {{"lobbyId", lobbyId}},
                          [](const Json& j) { return wire::lobbyFrom(j); });
}

engine::Future<Lobby> ServiceClient::updatePlayer(const std::string& lobbyId, const std::string& playerId,
                                                  const UpdatePlayerOptions& o) {
    return request<Lobby>("lobby/update-player",
                          {{"lobbyId", lobbyId}, {"playerId", playerId}, {"data", wire::toJson(o.data)}},
                          [](const Json& j) { return wire::lobbyFrom(j); });
}

engine::Future<engine::Unit> ServiceClient::removePlayer(const std::string& lobbyId,
                                                         const std::string& playerId) {
    return request<Unit>("lobby/remove-player", {{"lobbyId", lobbyId}, {"playerId", playerId}},
                         [this, lobbyId, playerId](const Json&) {
                             // Heartbeats stop only when the player leaves the lobby; removing
                             // someone else changes nothing here.
                             if (playerId == session_.playerId) hosted_.erase(lobbyId);
                             return Unit{};
                         });
}

engine::Future<engine::Unit> ServiceClient::deleteLobby(const std::string& lobbyId) {
    return request<Unit>("lobby/delete", {{"lobbyId", lobbyId}}, [this, lobbyId](const Json&) {
        // Erasing an id that was never hosted here does nothing, so no check is needed.
        hosted_.erase(lobbyId);
        return Unit{};
    });
}

engine::Future<std::vector<std::string>> ServiceClient::getJoinedLobbies() {
    return request<std::vector<std::string>>("lobby/joined", Json::object(), [](const Json& j) {
        std::vector<std::string> ids;
        auto it = j.find("lobbyIds");
        if (it == j.end() || !it->is_array()) throw ServiceError(Reason::Unknown, "\"lobbyIds\" missing");
        // One entry that is not a string rejects the whole reply, while an empty array is a valid
        // answer and gives an empty list.
        for (const auto& v : *it) {
            if (!v.is_string()) throw ServiceError(Reason::Unknown, "lobby id must be a string");
            ids.push_back(v.get<std::string>());
        }
        return ids;
    });
}

engine::Future<QueryResponse> ServiceClient::queryLobbies(const QueryLobbiesOptions& options) {
    return request<QueryResponse>("lobby/query", wire::toJson(options),
                                  [](const Json& j) { return wire::queryResponseFrom(j); });
}

// ---- relay -----------------------------------------------------------------------------------

engine::Future<Allocation> ServiceClient::createAllocation(int maxConnections,
                                                           std::optional<std::string> region) {
    Json body = {{"maxConnections", maxConnections}};
    // Without a region the key is left out altogether; an empty string given by the caller is
    // still sent.
    if (region) body["region"] = *region;
    return request<Allocation>("relay/create-allocation", body,
                               [](const Json& j) { return wire::allocationFrom(j); });
}

engine::Future<std::string> ServiceClient::getJoinCode(const std::string& allocationId) {
    return request<std::string>("relay/join-code", {{"allocationId", allocationId}},
                                [](const Json& j) { return wire::getString(j, "joinCode", 16); });
}

// The result feeds clientRelayData(), as that of createAllocation() feeds hostRelayData().
engine::Future<JoinAllocation> ServiceClient::joinAllocation(const std::string& joinCode) {
    return request<JoinAllocation>("relay/join", {{"joinCode", joinCode}},
                                   [](const Json& j) { return wire::joinAllocationFrom(j); });
}

engine::Future<engine::Unit> ServiceClient::releaseAllocation(const std::string& allocationId) {
    // The content of the reply is ignored, but request() still parses it, so a 200 with an empty
    // body is rejected as malformed.
    return request<Unit>("relay/release", {{"allocationId", allocationId}}, [](const Json&) { return Unit{}; });
}

// ---- factories -------------------------------------------------------------------------------

GameServices& addEmbeddedServices(engine::World& world, EmbeddedDesc desc) {
    // Worlds that are given the same LocalService can meet in its lobbies. Without one, each call
    // creates a service of its own.
    auto service = desc.service ? desc.service : std::make_shared<LocalService>();
    return world.addSystem<ServiceClient>(world, std::make_unique<EmbeddedChannel>(std::move(service)),
                                          desc.services);
}

GameServices* addHttpServices(engine::World& world, const std::string& baseUrl, std::string& error,
                              ServicesDesc desc) {
    // The scheme is 7 characters long, so something must follow it; an https URL is refused.
    // Nothing is contacted here: a server that cannot be reached first shows when initialize()
    // fails.
    if (!baseUrl.starts_with("http://") || baseUrl.size() <= 7 || baseUrl.size() > 256) {
        error = "services URL must look like http://HOST:PORT";
        return nullptr;
    }
    std::string url = baseUrl;
    while (url.size() > 7 && url.back() == '/') url.pop_back();
    return &world.addSystem<ServiceClient>(world, std::make_unique<HttpChannel>(url), desc);
}

GameServices* addGameServices(engine::World& world, const std::string& servicesUrl, std::string& error) {
    // An empty URL selects the in-process service, so null and an error can come only from the
    // HTTP branch.
    if (servicesUrl.empty()) return &addEmbeddedServices(world);
    return addHttpServices(world, servicesUrl, error);
}

}  // namespace services
