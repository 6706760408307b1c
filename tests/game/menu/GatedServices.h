/*
 * Wraps the embedded services so that a test can hold back the reply to one chosen operation and
 * act while the caller waits. A call reaches `inner` at once; the operations routed through pass()
 * are also counted, may have their ids recorded, and hand their result on through a second future.
 * The service has therefore already done the work while the caller still knows nothing of it.
 * `inner` must be set before the first call and `held` before the operation to be stopped.
 */
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "services/GameServices.h"

namespace menu_test {

using engine::Unit;
template <class T>
using Future = engine::Future<T>;

// Game services that pass every call on to the embedded ones; the reply of the operation named
// `held` waits until release(). Records the allocations and lobbies handed out and the queries.
class GatedServices final : public services::GameServices {
public:
    explicit GatedServices(engine::World& w) : world_(w), gate_(w.mainThread()) {}
    services::GameServices* inner = nullptr;
    // Must match a name given to pass(). Operations that go straight to `inner`, such as
    // deleteLobby or releaseAllocation, cannot be held, so a start that cleans up after itself is
    // not blocked by the gate.
    std::string held;
    bool called = false;  // the held operation was asked for
    // Filled by createAllocation and joinAllocation alike, so it covers the host's side and the
    // client's side.
    std::vector<std::string> allocations;
    std::vector<std::string> lobbies;
    std::vector<services::QueryLobbiesOptions> queries;
    std::map<std::string, int> calls;  // per operation that passes through the gate
    // Opens the one gate that all held calls wait on.
    void release() { gate_.resolve({}); }

    services::InitState state() const override { return inner->state(); }
    Future<Unit> initialize() override { return inner->initialize(); }
    bool isSignedIn() const override { return inner->isSignedIn(); }
    Future<services::SignInResult> signInAnonymously() override { return inner->signInAnonymously(); }
    std::string playerId() const override { return inner->playerId(); }
    void signOut() override { inner->signOut(); }
    Future<services::Lobby> createLobby(const std::string& name, int maxPlayers,
                                        const services::CreateLobbyOptions& options) override {
        return pass("createLobby", inner->createLobby(name, maxPlayers, options), &lobbies);
    }
    Future<services::Lobby> joinLobbyByCode(const std::string& code, const services::JoinLobbyOptions& o) override {
        return pass("joinLobbyByCode", inner->joinLobbyByCode(code, o));
    }
    Future<services::Lobby> joinLobbyById(const std::string& id, const services::JoinLobbyOptions& o) override {
        return pass("joinLobbyById", inner->joinLobbyById(id, o));
    }
    Future<services::Lobby> getLobby(const std::string& id) override { return pass("getLobby", inner->getLobby(id)); }
    Future<services::Lobby> updatePlayer(const std::string& lobbyId, const std::string& playerId,
                                         const services::UpdatePlayerOptions& o) override {
        return pass("updatePlayer", inner->updatePlayer(lobbyId, playerId, o));
    }
    Future<Unit> removePlayer(const std::string& lobbyId, const std::string& playerId) override {
        return inner->removePlayer(lobbyId, playerId);
    }
    Future<Unit> deleteLobby(const std::string& id) override { return inner->deleteLobby(id); }
    Future<std::vector<std::string>> getJoinedLobbies() override { return inner->getJoinedLobbies(); }
    Future<services::QueryResponse> queryLobbies(const services::QueryLobbiesOptions& o) override {
        // Stored before the call is made, so the last entry is the latest request even while its
        // reply is pending.
        queries.push_back(o);
        return pass("queryLobbies", inner->queryLobbies(o));
    }
    Future<services::Allocation> createAllocation(int maxConnections, std::optional<std::string> region) override {
        return pass("createAllocation", inner->createAllocation(maxConnections, region), &allocations);
    }
    Future<std::string> getJoinCode(const std::string& allocationId) override {
        return pass("getJoinCode", inner->getJoinCode(allocationId));
    }
    Future<services::JoinAllocation> joinAllocation(const std::string& joinCode) override {
        return pass("joinAllocation", inner->joinAllocation(joinCode), &allocations);
    }
    Future<Unit> releaseAllocation(const std::string& allocationId) override {
        return inner->releaseAllocation(allocationId);
    }
    std::vector<std::string> hostedLobbies() const override { return inner->hostedLobbies(); }

private:
    // The future passed in belongs to a call that has already been made, since the argument is
    // evaluated first. Only the reply can be delayed here, not the request.
    template <class T>
    Future<T> pass(const std::string& op, Future<T> f, std::vector<std::string>* ids = nullptr) {
        ++calls[op];
        const bool hold = op == held;
        // Stays true once set, so a later call of another operation does not hide that the held
        // one was reached.
        called = called || hold;
        Future<T> out(world_.mainThread());
        // Everything the task needs is passed as a parameter, because captures of this temporary
        // lambda would be gone when the coroutine resumes. Copies of a future share one result, so
        // resolving the copy here completes the one returned below.
        world_.runTask([](Future<T> f, Future<T> out, std::optional<Future<Unit>> gate,
                          std::vector<std::string>* ids) -> engine::Task<void> {
            try {
                T v = co_await f;
                // Picks the id field at compile time. Results with neither field, such as the join
                // code string, record nothing.
                if constexpr (requires { v.allocationId; }) {
                    if (ids) ids->push_back(v.allocationId);
                } else if constexpr (requires { v.id; }) {
                    if (ids) ids->push_back(v.id);
                }
                // Comes after the id is recorded, so a test can see what was handed out before the
                // caller does. A failed call never gets here: its exception goes to the caller
                // without waiting for the gate.
                if (gate) co_await *gate;
                out.resolve(std::move(v));
            } catch (...) {
                out.reject(std::current_exception());
            }
        }(f, out, hold ? std::optional(gate_) : std::nullopt, ids));
        return out;
    }
    engine::World& world_;
    Future<Unit> gate_;
};

}  // namespace menu_test
