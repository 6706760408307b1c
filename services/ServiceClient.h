/*
 * Puts every lobby, relay and sign-in call behind one owned channel and hands the results back as
 * Futures. The session, the init state and the set of hosted lobbies live in members, so state(),
 * isSignedIn(), playerId() and hostedLobbies() answer at once from them without a request.
 */
#pragma once

// The GameServices implementation over a ServiceChannel: the embedded service and the daemon
// client differ only in the channel. Requests carry the session token; a 401 reply (the
// daemon restarted, the session expired) triggers one silent sign-in with the installation
// secret and a retry, so the player id stays the same.

#include <deque>
#include <functional>
#include <set>

#include "services/GameServices.h"
#include "services/Wire.h"

namespace services {

class ServiceClient final : public GameServices {
public:
    ServiceClient(engine::World& world, std::unique_ptr<ServiceChannel> channel, ServicesDesc desc);
    ~ServiceClient() override;

    InitState state() const override { return state_; }
    Future<Unit> initialize() override;
    // Looks at the player id alone, not at the token, so a session whose token has expired still
    // counts as signed in.
    bool isSignedIn() const override { return !session_.playerId.empty(); }
    Future<SignInResult> signInAnonymously() override;
    std::string playerId() const override { return session_.playerId; }
    void signOut() override;

    Future<Lobby> createLobby(const std::string& name, int maxPlayers,
                              const CreateLobbyOptions& options) override;
    Future<Lobby> joinLobbyByCode(const std::string& code, const JoinLobbyOptions& options) override;
    Future<Lobby> joinLobbyById(const std::string& lobbyId, const JoinLobbyOptions& options) override;
    Future<Lobby> getLobby(const std::string& lobbyId) override;
    Future<Lobby> updatePlayer(const std::string& lobbyId, const std::string& playerId,
                               const UpdatePlayerOptions& options) override;
    Future<Unit> removePlayer(const std::string& lobbyId, const std::string& playerId) override;
    Future<Unit> deleteLobby(const std::string& lobbyId) override;
    Future<std::vector<std::string>> getJoinedLobbies() override;
    Future<QueryResponse> queryLobbies(const QueryLobbiesOptions& options) override;

    Future<Allocation> createAllocation(int maxConnections, std::optional<std::string> region) override;
    Future<std::string> getJoinCode(const std::string& allocationId) override;
    Future<JoinAllocation> joinAllocation(const std::string& joinCode) override;
    Future<Unit> releaseAllocation(const std::string& allocationId) override;

    // Returns a copy, so later changes to hosted_ do not reach the caller. The set holds each id
    // once and in string order: adding "b", "a", "b" lists "a", "b".
    std::vector<std::string> hostedLobbies() const override { return {hosted_.begin(), hosted_.end()}; }

    void onInput(engine::World& world) override;

private:
    using Json = wire::json;
    using Done = std::function<void(ServiceChannel::Response)>;

    // Sends on the channel; `done` runs on the main thread.
    void send(const std::string& op, std::string body, Done done, bool retryAuth = true);
    void signIn(std::function<void(std::exception_ptr)> done);
    std::string installation();
    // T appears only in the result and cannot be deduced, so a call has to name it, as in
    // request<Lobby>(op, body, parse); Parse follows from the argument.
    template <class T, class Parse>
    Future<T> request(const std::string& op, Json body, Parse parse);
    std::exception_ptr errorOf(const std::string& op, const ServiceChannel::Response& r) const;

    // Held by reference: the world has to outlive this client.
    engine::World& world_;
    // The constructor takes it by unique_ptr, so the caller gives up ownership.
    std::unique_ptr<ServiceChannel> channel_;
    ServicesDesc desc_;
    InitState state_ = InitState::Uninitialized;
    SignInResult session_;
    std::vector<Future<Unit>> initWaiters_;
    std::vector<Future<SignInResult>> signInWaiters_;
    std::vector<std::function<void(std::exception_ptr)>> reauthWaiters_;
    bool signingIn_ = false;
    std::set<std::string> hosted_;
    double nextHeartbeat_ = 0;
    // On the heap and shared, so code holding a copy of the pointer can still read the flag after
    // this object is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services
