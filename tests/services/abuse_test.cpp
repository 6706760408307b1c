// Cheap attacks on the service logic, through its request form with the caller's address as the
// daemon passes it: each leaves honest players served.

#include <gtest/gtest.h>

#include <random>

#include "services/Backend.h"
#include "services/Crypto.h"
#include "services/Wire.h"

using namespace services;
using wire::json;

namespace {

// The fixture runs a Backend in process on a clock that tests move by hand, so time-based limits
// change only when `now` does. Its helpers send requests through Backend::handle with a chosen
// caller address and reduce the reply to a token or a status. This lets a test play many players
// behind one address, or many addresses, and count what got through.
struct Abuse : ::testing::Test {
    double now = 1000.0;
    // The clock reads `now` through `this`, so a change to it is seen by the next request. `now`
    // is declared first and is therefore set before the backend is built.
    Backend backend{BackendDesc{.clock = [this] { return now; }}};
    // The fixed seed gives the same installation names on every run.
    std::mt19937 random{1234};

    Abuse() { backend.setRelayEndpoint({"127.0.0.1", 9}); }

    std::string installation() {
        std::string s = "installation-";
        // Twenty letters from 'a' to 'z' make a repeated name practically impossible, so each
        // sign-in is a new identity.
        for (int i = 0; i < 20; ++i) s += static_cast<char>('a' + random() % 26);
        return s;
    }
    // The session token of a sign-in from `address`, or empty when it was refused.
    std::string signIn(const std::string& address, int* status = nullptr) {
        Reply r = backend.handle("auth/anonymous", "", json{{"installation", installation()}}.dump(), address);
        if (status) *status = r.status;
        // The body is parsed only on 200. Tests take the empty string as the sign of a refusal.
        return r.status == 200 ? json::parse(r.body)["sessionToken"].get<std::string>() : std::string();
    }
    int call(const std::string& op, const std::string& token, const json& body, const std::string& address) {
        return backend.handle(op, token, body.dump(), address).status;
    }
    int createLobby(const std::string& token, const std::string& address, const std::string& name = "Sala") {
        return call("lobby/create", token, {{"name", name}, {"maxPlayers", 4}}, address);
    }
    int createAllocation(const std::string& token, const std::string& address) {
        return call("relay/create-allocation", token, {{"maxConnections", 4}}, address);
    }
};

TEST_F(Abuse, FreeIdentitiesFromOneAddressCannotFillLobbiesOrAllocations) {
    const std::string attacker = "10.0.0.66", honest = "10.0.0.7";
    std::vector<std::string> tokens;
    for (int i = 0; i < 256; ++i) {
        now += 0.01;  // 256 sign-ins in under 3 s
        if (auto t = signIn(attacker); !t.empty()) tokens.push_back(t);
    }
    // The bounds bracket the burst plus what refills in 256 * 0.01 = 2.56 s, without pinning the
    // exact number.
    EXPECT_LE(tokens.size(), 25u);
    EXPECT_GE(tokens.size(), 15u);  // a burst of sign-ins from one machine still works
    int lobbies = 0, allocations = 0;
    // Each token tries 20 times, so 15 tokens already make 300 attempts of each kind. Landing
    // exactly on the limit shows that the count belongs to the address and not to the token.
    for (const auto& t : tokens)
        for (int i = 0; i < 20; ++i) {
            lobbies += createLobby(t, attacker) == 200;
            allocations += createAllocation(t, attacker) == 200;
        }
    // The fixture's backend overrides only the clock, so a default BackendDesc holds the limits in
    // force.
    BackendDesc limits;
    EXPECT_EQ(lobbies, limits.maxHostedLobbiesPerAddress);
    EXPECT_EQ(allocations, limits.maxAllocationsPerAddress);

    int status = 0;
    std::string mine = signIn(honest, &status);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(createLobby(mine, honest), 200);
    EXPECT_EQ(createAllocation(mine, honest), 200);
}

TEST_F(Abuse, SignInsPerAddressRefillOverTime) {
    int status = 0;
    // The clock stands still here, so nothing refills and the loop ends at the first refusal,
    // leaving its status behind.
    while (!signIn("10.0.0.66", &status).empty()) {
    }
    EXPECT_EQ(status, 429);
    EXPECT_FALSE(signIn("10.0.0.7").empty());  // another address is not affected
    now += 2.0;
    EXPECT_FALSE(signIn("10.0.0.66").empty());
    // In-process callers (the embedded service) have no address and no such limit.
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(signIn("").empty());
}

TEST_F(Abuse, MembershipsFromOneAddressAreCapped) {
    BackendDesc limits;
    std::vector<std::string> lobbyIds;
    for (int h = 0; h < 12; ++h) {
        std::string host = signIn("10.1.0." + std::to_string(h));
        for (int i = 0; i < 16; ++i) {
            Reply r = backend.handle("lobby/create", host, json{{"name", "Sala"}, {"maxPlayers", 10}}.dump(),
                                     "10.1.0." + std::to_string(h));
            ASSERT_EQ(r.status, 200) << r.body;
            lobbyIds.push_back(json::parse(r.body)["id"].get<std::string>());
        }
    }
    const std::string attacker = "10.0.0.66";
    int joined = 0;
    // Twenty identities try all 192 lobbies. With 10 places in a lobby they would be enough to
    // fill it if memberships were counted per player alone.
    for (int i = 0; i < 20; ++i) {
        std::string t = signIn(attacker);
        ASSERT_FALSE(t.empty());
        for (const auto& id : lobbyIds) joined += call("lobby/join-by-id", t, {{"lobbyId", id}}, attacker) == 200;
    }
    EXPECT_EQ(joined, limits.maxJoinedLobbiesPerAddress);
    // An honest player elsewhere still finds room.
    std::string mine = signIn("10.0.0.7");
    EXPECT_EQ(call("lobby/join-by-id", mine, {{"lobbyId", lobbyIds.back()}}, "10.0.0.7"), 200);
}

TEST(RateBuckets, OnePlayersBucketOutlivesManyOtherPlayers) {
    double now = 0;
    // A full bucket allows five calls, then one more per second. `now` stays at 0 until the end,
    // so an emptied bucket stays empty.
    Backend backend{BackendDesc{.clock = [&] { return now; }, .rateBurst = 5, .ratePerSecond = 1}};
    auto token = backend.signInAnonymously("installation-greedy-0123456").sessionToken;
    while (backend.handle("lobby/joined", token, "{}").status == 200) {
    }
    // Every other player makes one call and so uses a bucket too. If their number pushed out the
    // greedy player's empty bucket, a new full one would turn the 429 below into a 200.
    for (int i = 0; i < 10050; ++i) {
        auto other = backend.signInAnonymously("installation-other-" + std::to_string(100000 + i)).sessionToken;
        ASSERT_EQ(backend.handle("lobby/joined", other, "{}").status, 200);
    }
    EXPECT_EQ(backend.handle("lobby/joined", token, "{}").status, 429);
    // Buckets that filled up again are dropped: the same as new ones.
    now += 10;
    // Ten seconds at one per second exceed the burst of five, so even the empty bucket is full
    // again.
    EXPECT_EQ(backend.handle("lobby/joined", token, "{}").status, 200);
    now += 10;
    EXPECT_EQ(backend.handle("lobby/joined", token, "{}").status, 200);
    EXPECT_LE(backend.rateBucketCount(), 1u);
}

TEST(Sessions, EachIdentityKeepsItsNewestSessionsUntilTheyExpire) {
    double now = 0;
    Backend backend{BackendDesc{.clock = [&] { return now; }, .sessionLifetime = 100}};
    std::vector<std::string> tokens;
    // The installation name is the same each time, so these are 20 sessions of one player.
    for (int i = 0; i < 20; ++i) tokens.push_back(backend.signInAnonymously("installation-many-0123456").sessionToken);
    backend.signInAnonymously("installation-else-0123456");
    EXPECT_EQ(backend.sessionCount(), BackendDesc{}.maxSessionsPerPlayer + 1);
    // The oldest token made way for newer ones and is now unknown.
    EXPECT_EQ(backend.handle("lobby/joined", tokens.front(), "{}").status, 401);
    // Starting at size minus the limit checks just the tokens that must have survived.
    for (std::size_t i = tokens.size() - BackendDesc{}.maxSessionsPerPlayer; i < tokens.size(); ++i)
        EXPECT_EQ(backend.handle("lobby/joined", tokens[i], "{}").status, 200) << i;
    now += 101;
    EXPECT_EQ(backend.handle("lobby/joined", tokens.back(), "{}").status, 401);
    backend.signInAnonymously("installation-late-0123456");  // sweeps the expired sessions
    // After 101 s of a 100 s lifetime only the session just made is left.
    EXPECT_EQ(backend.sessionCount(), 1u);
}

}  // namespace
