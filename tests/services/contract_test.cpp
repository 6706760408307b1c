// One contract for the embedded service and the daemon: both must give the same results.

#include <thread>

#include "Support.h"

using namespace services;
using namespace services::testing;

namespace {

// Each TEST_P below runs once per Kind, against a fresh ServiceUnderTest. Tests take peers from
// it, each with its own world and client, and pass that world to await or failureOf along with the
// pending call. Expectations name no kind, so a difference between the two services shows as a
// failure of one instance.
class Contract : public ::testing::TestWithParam<Kind> {
protected:
    ServiceUnderTest service{GetParam()};
};

TEST_P(Contract, InitialiseAndSignInJoinRunningCalls) {
    // peer() gives a client that is not yet initialised; the other tests use ready(), whose client
    // already has a player id.
    Peer p = service.peer("p");
    auto& s = *p.services;
    EXPECT_EQ(s.state(), InitState::Uninitialized);
    EXPECT_EQ(failureOf(*p.world, s.signInAnonymously()), Reason::NotInitialized);
    auto first = s.initialize();
    // The second call comes while the first still runs. Only the second is awaited, and the first
    // must be ready by then too.
    auto second = s.initialize();
    EXPECT_EQ(s.state(), InitState::Initializing);
    await(*p.world, second);
    EXPECT_TRUE(first.ready());
    EXPECT_EQ(s.state(), InitState::Initialized);
    EXPECT_TRUE(s.initialize().ready());  // after success: at once

    // Once initialised, the same kind of call fails for the next missing step, the sign-in.
    EXPECT_EQ(failureOf(*p.world, s.getJoinedLobbies()), Reason::NotSignedIn);
    auto a = s.signInAnonymously();
    // Two sign-ins at once must end as one player, not two.
    auto b = s.signInAnonymously();
    SignInResult ra = await(*p.world, a);
    SignInResult rb = await(*p.world, b);
    EXPECT_TRUE(s.isSignedIn());
    EXPECT_EQ(ra.playerId, rb.playerId);
    EXPECT_EQ(s.playerId(), ra.playerId);
    EXPECT_FALSE(ra.sessionToken.empty());
    // The token never reaches the log in full.
    for (const auto& line : p.world->log().lines())
        EXPECT_EQ(line.text.find(ra.sessionToken), std::string::npos);
}

TEST_P(Contract, PlayerIdIsStablePerInstallation) {
    Peer p = service.ready("p");
    std::string id = p.services->playerId();
    // Signing out ends the session but not the identity: the same installation gets its old id
    // back.
    p.services->signOut();
    EXPECT_EQ(await(*p.world, p.services->signInAnonymously()).playerId, id);
    Peer other = service.ready("other");
    EXPECT_NE(other.services->playerId(), id);
}

TEST_P(Contract, HostAndClientMeetInALobby) {
    Peer host = service.ready("host"), client = service.ready("client"), outsider = service.ready("outsider");
    // Member visibility is checked from both sides below: the client reads the code after joining,
    // while the outsider's query result lacks it.
    CreateLobbyOptions opts{.isPrivate = false, .data = {{"joinCode", {Visibility::Member, "RELAY1"}}}};
    // The name ends in a zero-width space, so it looks like the valid one below but is refused.
    EXPECT_EQ(failureOf(*host.world, host.services->createLobby("Sala\u200B", 4, opts)),
              Reason::InvalidArgument);
    Lobby created = await(*host.world, host.services->createLobby("Sala", 4, opts));
    EXPECT_EQ(created.name, "Sala");
    EXPECT_EQ(created.maxPlayers, 4);
    EXPECT_EQ(created.data.at("joinCode").value, "RELAY1");
    // This list is read from the client directly, without a call to wait for.
    EXPECT_EQ(host.services->hostedLobbies(), std::vector<std::string>{created.id});

    Lobby joined = await(*client.world, client.services->joinLobbyByCode(created.lobbyCode));
    EXPECT_EQ(joined.id, created.id);
    EXPECT_EQ(joined.data.at("joinCode").value, "RELAY1");
    // An assertion, because the next line indexes the second player. The host comes first and the
    // client, who joined later, second.
    ASSERT_EQ(joined.players.size(), 2u);
    EXPECT_EQ(joined.players[1].id, client.services->playerId());

    // More than -1 free slots is true for every lobby, even a full one with 0.
    auto listed = await(*outsider.world, outsider.services->queryLobbies(
                                             {.filters = {{QueryField::AvailableSlots, QueryOp::Gt, "-1"}}}));
    ASSERT_EQ(listed.results.size(), 1u);
    EXPECT_EQ(listed.results[0].data.count("joinCode"), 0u);

    await(*client.world, client.services->updatePlayer(created.id, client.services->playerId(),
                                                       {{{"PlayerName", {Visibility::Member, "Bia"}}}}));
    // The host reads the lobby afresh, since the Lobby it got on creation is a copy from before
    // the client joined.
    Lobby seen = await(*host.world, host.services->getLobby(created.id));
    EXPECT_EQ(seen.players.at(1).data.at("PlayerName").value, "Bia");
    EXPECT_EQ(await(*client.world, client.services->getJoinedLobbies()),
              std::vector<std::string>{created.id});

    std::string type;
    // Being a member is not enough to delete a lobby; that takes its host.
    EXPECT_EQ(failureOf(*client.world, client.services->deleteLobby(created.id), &type), Reason::Forbidden);
    EXPECT_EQ(type, "LobbyServiceError");
    // A player's data cannot be changed by somebody else either.
    EXPECT_EQ(failureOf(*outsider.world,
                        outsider.services->updatePlayer(created.id, client.services->playerId(), {})),
              Reason::Forbidden);

    await(*client.world, client.services->removePlayer(created.id, client.services->playerId()));
    EXPECT_TRUE(await(*client.world, client.services->getJoinedLobbies()).empty());
    await(*host.world, host.services->deleteLobby(created.id));
    EXPECT_TRUE(host.services->hostedLobbies().empty());
    // The lobby is gone for others too, not just from the host's own list.
    EXPECT_EQ(failureOf(*client.world, client.services->joinLobbyById(created.id)), Reason::LobbyNotFound);
}

TEST_P(Contract, PrivateAndFullLobbies) {
    Peer host = service.ready("host"), a = service.ready("a"), b = service.ready("b");
    Lobby priv = await(*host.world, host.services->createLobby("priv", 2, {.isPrivate = true}));
    Lobby duo = await(*host.world, host.services->createLobby("duo", 2, {}));
    // Both lobbies hold two, so the host and `a` fill them. That leaves `b` a full lobby to fail
    // on.
    await(*a.world, a.services->joinLobbyByCode(priv.lobbyCode));
    await(*a.world, a.services->joinLobbyById(duo.id));
    std::string type;
    EXPECT_EQ(failureOf(*b.world, b.services->joinLobbyByCode(duo.lobbyCode), &type), Reason::LobbyFull);
    EXPECT_EQ(type, "LobbyServiceError");
    auto page = await(
        *b.world, b.services->queryLobbies({.filters = {{QueryField::AvailableSlots, QueryOp::Gt, "-1"}}}));
    // The private lobby is absent from the query although `b` filters nothing out. The full one is
    // listed with 0 free slots.
    ASSERT_EQ(page.results.size(), 1u);
    EXPECT_EQ(page.results[0].id, duo.id);
    EXPECT_EQ(page.results[0].availableSlots, 0);
}

TEST_P(Contract, PagingAndNameFilterThroughTheClient) {
    Peer host = service.ready("host"), viewer = service.ready("viewer");
    // Even numbers become "Garagem" and odd ones "Pista", six of each, created in the order 0 to
    // 11.
    for (int i = 0; i < 12; ++i)
        await(*host.world,
              host.services->createLobby((i % 2 ? "Pista " : "Garagem ") + std::to_string(i), 4, {}));
    // The false asks for descending order, so the newest lobby, "Pista 11", comes first and
    // "Garagem 0" last.
    QueryLobbiesOptions q{.filters = {{QueryField::AvailableSlots, QueryOp::Gt, "-1"}},
                          .order = {{QueryField::Created, false}}};
    auto first = await(*viewer.world, viewer.services->queryLobbies(q));
    // A page holds 10 results by default, which splits the 12 lobbies into 10 and 2.
    ASSERT_EQ(first.results.size(), 10u);
    EXPECT_EQ(first.results[0].name, "Pista 11");
    ASSERT_TRUE(first.continuationToken);
    // The token continues the same query, so filters and order stay as they were.
    q.continuationToken = first.continuationToken;
    auto second = await(*viewer.world, viewer.services->queryLobbies(q));
    ASSERT_EQ(second.results.size(), 2u);
    EXPECT_EQ(second.results[1].name, "Garagem 0");
    EXPECT_FALSE(second.continuationToken);

    // The next query has another filter and must start from its first page.
    q.continuationToken.reset();
    // The upper-case text matches "Pista 1" to "Pista 11", so the name filter ignores case.
    q.filters.push_back({QueryField::Name, QueryOp::Contains, "PISTA"});
    EXPECT_EQ(await(*viewer.world, viewer.services->queryLobbies(q)).results.size(), 6u);
}

TEST_P(Contract, ContinuationsResumeOnTheMainThread) {
    Peer p = service.ready("p");
    const auto mainThread = std::this_thread::get_id();
    std::thread::id resumedOn;
    int steps = 0;
    // The lambda takes what it needs as parameters and captures nothing. The lambda object dies at
    // the end of this statement, while the coroutine goes on and keeps its parameters in its own
    // frame; captures would dangle after the first suspension. The referenced objects outlive the
    // task.
    auto task = [](GameServices& s, std::thread::id& on, int& steps) -> engine::Task<void> {
        auto created = s.createLobby("async", 4, {});
        co_await created;
        on = std::this_thread::get_id();
        auto joined = s.getJoinedLobbies();
        auto ids = co_await joined;
        steps = static_cast<int>(ids.size());
    }(*p.services, resumedOn, steps);
    // The task moves on only while the world steps. The short sleep gives a real daemon time to
    // answer, and the limit of 3000 rounds ends the test if it never does.
    for (int i = 0; i < 3000 && !task.done(); ++i) {
        p.world->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(task.done());
    // An exception inside the coroutine is kept in the task. Rethrowing it here puts its text into
    // the test output.
    if (auto e = task.error()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            ADD_FAILURE() << fullText(x);
        }
    }
    EXPECT_EQ(resumedOn, mainThread);
    EXPECT_EQ(steps, 1);
}

TEST_P(Contract, HostHeartbeatKeepsItsLobbyWhileItsSessionLives) {
    Peer host = service.ready("host"), viewer = service.ready("viewer");
    Lobby l = await(*host.world, host.services->createLobby("alive", 4, {}));
    // 60 s of service time with the host's frames running: its heartbeats keep the lobby.
    for (int i = 0; i < 12; ++i) {
        // Service time and world time are separate clocks. Each round moves the first by 5 s and
        // the second by 330 / 60 = 5.5 s, so heartbeats timed by frames keep pace with the
        // service.
        service.now += 5;
        for (int f = 0; f < 330; ++f) host.world->step(1.0f / 60.0f);  // 5.5 s of world time
        // Reading the lobby each round shows the round in which it was lost, if it ever is.
        await(*host.world, host.services->getLobby(l.id));
    }
    EXPECT_EQ(await(*viewer.world, viewer.services->getLobby(l.id)).id, l.id);
    host.services->signOut();  // the session ends: no more heartbeats
    // The lobby has just outlived 60 s with heartbeats; 31 s without them are enough to lose it.
    service.now += 31;
    EXPECT_EQ(failureOf(*viewer.world, viewer.services->getLobby(l.id)), Reason::LobbyNotFound);
}

TEST_P(Contract, RelayJoinCodeRules) {
    Peer host = service.ready("host"), client = service.ready("client");
    Allocation a = await(*host.world, host.services->createAllocation(4));
    EXPECT_EQ(a.allocationIdBytes.size(), 16u);
    EXPECT_EQ(a.relayServer.ipv4, "127.0.0.1");
    EXPECT_NE(a.relayServer.port, 0);
    EXPECT_EQ(a.region, "local");
    std::string code = await(*host.world, host.services->getJoinCode(a.allocationId));
    EXPECT_EQ(code.size(), kJoinCodeLength);
    for (char c : code) EXPECT_NE(kCodeAlphabet.find(c), std::string_view::npos);
    // Asking again returns the same code, so one already handed to a friend stays valid.
    EXPECT_EQ(await(*host.world, host.services->getJoinCode(a.allocationId)), code);
    std::string type;
    EXPECT_EQ(failureOf(*client.world, client.services->getJoinCode(a.allocationId), &type),
              Reason::Forbidden);
    EXPECT_EQ(type, "RelayServiceError");
    // The wrong code has the right form. Should the real one happen to be AAAAAA, BBBBBB is tried
    // instead.
    EXPECT_EQ(
        failureOf(*client.world, client.services->joinAllocation(code == "AAAAAA" ? "BBBBBB" : "AAAAAA")),
        Reason::JoinCodeNotFound);
    JoinAllocation j = await(*client.world, client.services->joinAllocation(code));
    // The client learns the host's connection data but gets an allocation id and a key of its own.
    EXPECT_EQ(j.hostConnectionData, a.connectionData);
    EXPECT_NE(j.allocationId, a.allocationId);
    EXPECT_NE(j.key, a.key);
}

// The kind's name becomes the suffix of the test name, so a failure shows which service it came
// from.
INSTANTIATE_TEST_SUITE_P(Services, Contract, ::testing::Values(Kind::Embedded, Kind::Daemon),
                         [](const auto& info) { return std::string(kindName(info.param)); });

TEST(DaemonRestart, KeepsPlayerIdentitiesAndDropsLobbiesCleanly) {
    // The process id keeps test runs that overlap apart, and the removal below clears what an
    // earlier process with the same id left behind.
    auto dir = std::filesystem::temp_directory_path() / ("garupa-daemon-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ServiceUnderTest service(Kind::Daemon, dir);
    Peer host = service.ready("host");
    std::string id = host.services->playerId();
    Lobby l = await(*host.world, host.services->createLobby("before", 4, {}));
    // The client keeps the address it was made with, so the daemon has to come back on the same
    // port.
    std::uint16_t port = service.port();
    service.stopDaemon();
    // With the daemon down the call fails as a network error and not as a lost session.
    EXPECT_EQ(failureOf(*host.world, host.services->getJoinedLobbies()), Reason::NetworkError);
    service.start(port);
    // The old session is unknown to the new daemon: the client signs in again, same player.
    EXPECT_TRUE(await(*host.world, host.services->getJoinedLobbies()).empty());
    EXPECT_EQ(host.services->playerId(), id);
    // Unlike the player, the lobby does not survive the restart.
    EXPECT_EQ(failureOf(*host.world, host.services->getLobby(l.id)), Reason::LobbyNotFound);
    EXPECT_TRUE(await(*host.world, host.services->queryLobbies()).results.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
