// Lobby, session and request rules of the service logic, on an injected clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "services/Backend.h"
#include "services/Wire.h"

using namespace services;

namespace {

// Gives each test a Backend whose time stands still until the test adds to now. The clock reads
// now through this, so now is declared first and is set before the Backend is built. The raised
// limit of 64 hosted lobbies lets one host create the 40 that the code test needs.
struct Rules : ::testing::Test {
    double now = 1000.0;
    Backend backend{BackendDesc{.clock = [this] { return now; }, .maxHostedLobbiesPerPlayer = 64}};

    // Signs in and turns the session token into a player id. The same seed gives the same
    // installation and so the same player, which lets a test write player("x") twice and mean one
    // person.
    std::string player(const std::string& seed) {
        return backend.authenticate(
            backend.signInAnonymously("installation-" + seed + "-0123456789").sessionToken);
    }
    template <class F>
    Reason failure(F&& f) {
        // Only a ServiceError is turned into a reason; another exception passes through and fails
        // the test.
        try {
            f();
        } catch (const ServiceError& e) {
            return e.reason();
        }
        // Reached when the call did not throw, so a call that wrongly succeeds does not match the
        // specific reason a test expects.
        return Reason::Unknown;
    }
    // The filter asks for more than -1 free slots, so a full lobby passes too, as 0 is greater
    // than -1. The false in the order asks for descending creation, newest first.
    QueryLobbiesOptions newestFirst(int count = 10) {
        return {.count = count,
                .filters = {{QueryField::AvailableSlots, QueryOp::Gt, "-1"}},
                .order = {{QueryField::Created, false}}};
    }
};

TEST_F(Rules, CodesAreSixCharactersOfTheAlphabetAndUnique) {
    auto host = player("host");
    std::set<std::string> codes;
    for (int i = 0; i < 40; ++i) {
        Lobby l = backend.createLobby(host, "L" + std::to_string(i), 4, {});
        ASSERT_EQ(l.lobbyCode.size(), kLobbyCodeLength);
        // Checked character by character, so one outside the alphabet is reported with the whole
        // code.
        for (char c : l.lobbyCode) EXPECT_NE(kCodeAlphabet.find(c), std::string_view::npos) << l.lobbyCode;
        codes.insert(l.lobbyCode);
    }
    EXPECT_EQ(codes.size(), 40u);
}

TEST_F(Rules, PrivateLobbyIsHiddenFromQueriesButJoinableByCodeOrId) {
    auto host = player("host"), a = player("a"), b = player("b");
    Lobby secret = backend.createLobby(host, "secret", 4, {.isPrivate = true});
    Lobby open = backend.createLobby(host, "open", 4, {});
    // Player a asks before joining, so the result is what a stranger sees.
    auto page = backend.queryLobbies(a, newestFirst());
    ASSERT_EQ(page.results.size(), 1u);
    EXPECT_EQ(page.results[0].id, open.id);

    // The code is lowered to show that joining by code ignores case. The cast to unsigned char is
    // needed because tolower is undefined for negative values.
    std::string lower = secret.lobbyCode;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(backend.joinLobbyByCode(a, lower, {}).id, secret.id);
    // Three players: the host, a who came in by code, and b.
    EXPECT_EQ(backend.joinLobbyById(b, secret.id, {}).players.size(), 3u);
    // Knowing the id is enough to join a private lobby but not to read it from outside.
    EXPECT_EQ(failure([&] { backend.getLobby(player("outsider"), secret.id); }), Reason::Forbidden);
}

TEST_F(Rules, FullLobbyIsListedAndRefusesJoins) {
    auto host = player("host");
    Lobby l = backend.createLobby(host, "duo", 2, {});
    backend.joinLobbyById(player("a"), l.id, {});
    EXPECT_EQ(failure([&] { backend.joinLobbyByCode(player("b"), l.lobbyCode, {}); }), Reason::LobbyFull);
    auto page = backend.queryLobbies(host, newestFirst());
    ASSERT_EQ(page.results.size(), 1u);
    // The lobby is still listed with no free slot, which the filter in newestFirst lets through.
    EXPECT_EQ(page.results[0].availableSlots, 0);
    EXPECT_EQ(backend.getLobby(host, l.id).players.size(), 2u);  // the refused join changed nothing
}

TEST_F(Rules, PagesWithContinuationTokenNewestFirstUntilTheEnd) {
    auto host = player("host");
    std::vector<std::string> created;
    // The injected clock does not move during this loop, so lobbies with the same clock reading
    // must still come back in a fixed order.
    for (int i = 0; i < 23; ++i)
        created.push_back(backend.createLobby(host, "L" + std::to_string(i), 4, {}).id);
    auto viewer = player("viewer");
    std::vector<std::string> seen;
    QueryLobbiesOptions q = newestFirst();
    std::vector<std::size_t> sizes;
    // Ten rounds at most, so a token that never runs out fails the size check below instead of
    // looping for ever.
    for (int guard = 0; guard < 10; ++guard) {
        auto page = backend.queryLobbies(viewer, q);
        sizes.push_back(page.results.size());
        for (auto& l : page.results) seen.push_back(l.id);
        if (!page.continuationToken) break;
        // A lobby created between pages does not shift the next page.
        if (guard == 0) backend.createLobby(host, "late", 4, {});
        // The rest of the query stays the same; only the token moves it on to the next page.
        q.continuationToken = page.continuationToken;
    }
    // 23 lobbies make pages of 10, 10 and 3. The one created after the first page would be a 24th
    // and must not appear.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 10, 3}));
    std::vector<std::string> expected(created.rbegin(), created.rend());
    EXPECT_EQ(seen, expected);
}

TEST_F(Rules, SkipAndBadContinuationToken) {
    auto host = player("host");
    for (int i = 0; i < 5; ++i) backend.createLobby(host, "L" + std::to_string(i), 4, {});
    QueryLobbiesOptions q = newestFirst(2);
    // Newest first, skipping 4 of 5 passes over L4 to L1 and leaves L0. With nothing after it
    // there is no continuation token, although the page had room for two.
    q.skip = 4;
    auto page = backend.queryLobbies(host, q);
    ASSERT_EQ(page.results.size(), 1u);
    EXPECT_EQ(page.results[0].name, "L0");
    EXPECT_FALSE(page.continuationToken);
    // A token that cannot be read is an error; it must not quietly start again from the first
    // page.
    for (std::string token : {"zz", "7b7d", "not hex at all"}) {
        q.continuationToken = token;
        EXPECT_EQ(failure([&] { backend.queryLobbies(host, q); }), Reason::InvalidArgument) << token;
    }
}

TEST_F(Rules, NameFilterIsCaseInsensitive) {
    auto host = player("host");
    for (const char* n : {"Garagem", "GARAGEM do Zé", "pista", "ÁGUA fria", "agua"})
        backend.createLobby(host, n, 4, {});
    // Case is folded for accented letters as well, but accents still count: "água" finds "ÁGUA
    // fria" and not "agua", and the reverse holds for "agua". The empty text matches all five
    // lobbies.
    struct Case {
        const char* text;
        std::size_t hits;
    } cases[] = {{"garagem", 2}, {"GaRa", 2}, {"zé", 1}, {"ZÉ", 1},
                 {"água", 1},    {"agua", 1}, {"x", 0},  {"", 5}};
    for (const auto& c : cases) {
        QueryLobbiesOptions q = newestFirst();
        // Added to the slot filter already in the query, so a lobby has to pass both.
        q.filters.push_back({QueryField::Name, QueryOp::Contains, c.text});
        EXPECT_EQ(backend.queryLobbies(host, q).results.size(), c.hits) << c.text;
    }
}

TEST_F(Rules, LobbyExpiresThirtySecondsAfterItsLastHeartbeat) {
    auto host = player("host");
    Lobby kept = backend.createLobby(host, "kept", 4, {});
    Lobby dropped = backend.createLobby(host, "dropped", 4, {});
    // Times in this test: both lobbies start at 1000, and kept gets its heartbeat at 1020. At 1030
    // both are alive, at 1031 dropped is gone, and at 1051 kept is gone too, 31 s after its
    // heartbeat.
    now += 20;
    backend.heartbeat(host, kept.id);
    // A stranger's heartbeat is refused, so it cannot keep somebody else's lobby alive.
    EXPECT_EQ(failure([&] { backend.heartbeat(player("other"), kept.id); }), Reason::Forbidden);
    now += 10;  // 30 s after creation: still there
    EXPECT_EQ(backend.lobbyCount(), 2u);
    // The limit is passed only now: exactly 30 s still counts as alive, 31 s does not.
    now += 1;
    EXPECT_EQ(failure([&] { backend.getLobby(host, dropped.id); }), Reason::LobbyNotFound);
    // The expired lobby has to leave the player's own list as well, not just the lookup by id.
    EXPECT_EQ(backend.joinedLobbies(host), std::vector<std::string>{kept.id});
    now += 20;
    EXPECT_EQ(backend.lobbyCount(), 0u);
}

TEST_F(Rules, OnlyTheRightPlayerMayChangeWhat) {
    auto host = player("host"), a = player("a"), b = player("b");
    Lobby l = backend.createLobby(host, "room", 4, {});
    backend.joinLobbyById(a, l.id, {});
    backend.joinLobbyById(b, l.id, {});
    UpdatePlayerOptions name{{{"PlayerName", {Visibility::Member, "Ana"}}}};
    // The calls are stored as functions so that each runs inside failure() in the loop below,
    // where its exception becomes a reason to compare.
    struct Case {
        const char* what;
        std::function<void()> call;
        Reason expected;
    } cases[] = {
        {"delete by a member", [&] { backend.deleteLobby(a, l.id); }, Reason::Forbidden},
        {"update another player", [&] { backend.updatePlayer(a, l.id, b, name); }, Reason::Forbidden},
        {"member removes another", [&] { backend.removePlayer(a, l.id, b); }, Reason::Forbidden},
        {"update by a non-member", [&] { backend.updatePlayer(player("x"), l.id, player("x"), name); },
         Reason::PlayerNotFound},
        {"remove a non-member", [&] { backend.removePlayer(host, l.id, player("x")); },
         Reason::PlayerNotFound},
        {"unknown lobby", [&] { backend.getLobby(host, "nope"); }, Reason::LobbyNotFound},
        {"private lobby data",
         [&] {
             // Private is refused for lobby data, while a player's own data may use it.
             backend.createLobby(host, "p", 4, {.data = {{"k", {Visibility::Private, "v"}}}});
         },
         Reason::InvalidArgument},
        {"empty name", [&] { backend.createLobby(host, "", 4, {}); }, Reason::InvalidArgument},
        {"too many players", [&] { backend.createLobby(host, "big", 101, {}); }, Reason::InvalidArgument},
        {"long value",
         [&] {
             backend.updatePlayer(a, l.id, a, {{{"k", {Visibility::Public, std::string(2000, 'x')}}}});
         },
         Reason::InvalidArgument},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.call), c.expected) << c.what;
    // Still the host, a and b: none of the refused calls removed or added anybody.
    EXPECT_EQ(backend.getLobby(host, l.id).players.size(), 3u);

    backend.updatePlayer(a, l.id, a, name);
    backend.removePlayer(b, l.id, b);     // a player leaves
    backend.removePlayer(host, l.id, a);  // the host kicks
    EXPECT_EQ(backend.getLobby(host, l.id).players.size(), 1u);
    // A kicked player may come back. Here a must be a member again, so that deleting the lobby has
    // a membership to clear from joinedLobbies.
    backend.joinLobbyById(a, l.id, {});
    backend.removePlayer(host, l.id, host);  // removing the host deletes the lobby
    EXPECT_EQ(failure([&] { backend.getLobby(a, l.id); }), Reason::LobbyNotFound);
    EXPECT_TRUE(backend.joinedLobbies(a).empty());
}

TEST_F(Rules, MemberDataGoesToMembersOnly) {
    auto host = player("host"), member = player("m"), outsider = player("o");
    Lobby l = backend.createLobby(
        host, "room", 4,
        {.data = {{"joinCode", {Visibility::Member, "ABC123"}}, {"VERSION", {Visibility::Public, "1.0.0"}}}});
    // The creator is a member, so the reply to createLobby already shows the Member value.
    EXPECT_EQ(l.data.count("joinCode"), 1u);
    Lobby joined = backend.joinLobbyById(member, l.id, {});
    EXPECT_EQ(joined.data.at("joinCode").value, "ABC123");
    backend.updatePlayer(
        member, l.id, member,
        {{{"PlayerName", {Visibility::Member, "Bia"}}, {"secret", {Visibility::Private, "s"}}}});
    // The outsider gets the lobby with its Public data only. The player entries are there, but
    // their data is empty, because this member set one Member and one Private value.
    auto listed = backend.queryLobbies(outsider, newestFirst()).results.at(0);
    EXPECT_EQ(listed.data.count("joinCode"), 0u);
    EXPECT_EQ(listed.data.count("VERSION"), 1u);
    EXPECT_TRUE(listed.players.at(1).data.empty());
    // Players are listed in the order they joined, so index 1 is the member. The host sees that
    // player's Member value but not the Private one, which is returned to its owner alone.
    Lobby seenByHost = backend.getLobby(host, l.id);
    EXPECT_EQ(seenByHost.players.at(1).data.count("PlayerName"), 1u);
    EXPECT_EQ(seenByHost.players.at(1).data.count("secret"), 0u);
    EXPECT_EQ(backend.getLobby(member, l.id).players.at(1).data.count("secret"), 1u);
}

TEST_F(Rules, JoinedLobbiesInJoinOrder) {
    auto a = player("a"), b = player("b");
    // Creation order is first, second, own, but a enters own by creating it, then joins second,
    // then first. The expected list follows that, so sorting by creation would fail.
    Lobby first = backend.createLobby(b, "first", 4, {});
    Lobby second = backend.createLobby(b, "second", 4, {});
    Lobby own = backend.createLobby(a, "own", 4, {});
    backend.joinLobbyById(a, second.id, {});
    backend.joinLobbyById(a, first.id, {});
    EXPECT_EQ(backend.joinedLobbies(a), (std::vector<std::string>{own.id, second.id, first.id}));
}

TEST_F(Rules, RequestsAreCheckedBeforeAnythingChanges) {
    // The cases about the body carry a valid token, so their 400 comes from the body and not from
    // a missing sign-in.
    auto session = backend.signInAnonymously("installation-requests-0123");
    struct Case {
        const char* what;
        const char* op;
        std::string token;
        std::string body;
        int status;
    } cases[] = {
        {"no token", "lobby/joined", "", "{}", 401},
        {"wrong token", "lobby/joined", std::string(64, 'a'), "{}", 401},
        {"not JSON", "lobby/create", session.sessionToken, "{name", 400},
        {"array body", "lobby/create", session.sessionToken, "[]", 400},
        {"wrong type", "lobby/create", session.sessionToken, R"({"name":5,"maxPlayers":4})", 400},
        {"max players as text", "lobby/create", session.sessionToken, R"({"name":"a","maxPlayers":"4"})",
         400},
        {"bad data key", "lobby/create", session.sessionToken,
         R"({"name":"a","maxPlayers":4,"data":{"a b":{"value":"x"}}})", 400},
        {"bad visibility", "lobby/create", session.sessionToken,
         R"({"name":"a","maxPlayers":4,"data":{"k":{"value":"x","visibility":"all"}}})", 400},
        {"bad UTF-8", "lobby/create", session.sessionToken, "{\"name\":\"\xff\xfe\",\"maxPlayers\":4}", 400},
        {"too large", "lobby/create", session.sessionToken, std::string(wire::kMaxRequestBytes + 1, ' '),
         413},
        {"unknown op", "lobby/explode", session.sessionToken, "{}", 400},
        {"short installation", "auth/anonymous", "", R"({"installation":"abc"})", 400},
    };
    // The oversized body is nothing but spaces and so no JSON either. It must give 413 and not
    // 400, which means the size is checked before the text is parsed.
    for (const auto& c : cases) EXPECT_EQ(backend.handle(c.op, c.token, c.body).status, c.status) << c.what;
    // Most cases try to create a lobby, so a count of zero shows that a refused request leaves
    // nothing half made.
    EXPECT_EQ(backend.lobbyCount(), 0u);
    // The same session can still create a lobby after all the refusals.
    Reply ok = backend.handle("lobby/create", session.sessionToken, R"({"name":"a","maxPlayers":4})");
    EXPECT_EQ(ok.status, 200) << ok.body;
}

TEST(RateLimit, BurstThenRefusedUntilTheBucketRefills) {
    double now = 0;
    // The bucket holds 5 requests and gains one per second. Five calls at time 0 empty it, the
    // sixth gets 429, and at time 1 there is room for one more. The direct sign-in below takes
    // nothing from it, or the fifth call would fail.
    Backend backend{BackendDesc{.clock = [&] { return now; }, .rateBurst = 5, .ratePerSecond = 1}};
    auto token = backend.signInAnonymously("installation-rate-0123456").sessionToken;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(backend.handle("lobby/joined", token, "{}").status, 200);
    EXPECT_EQ(backend.handle("lobby/joined", token, "{}").status, 429);
    now += 1.0;
    EXPECT_EQ(backend.handle("lobby/joined", token, "{}").status, 200);
}

TEST(Identities, SameInstallationKeepsItsPlayerIdAcrossRestarts) {
    auto dir = std::filesystem::temp_directory_path() / ("garupa-identities-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Kept outside the block because the first Backend must be gone before the second opens the
    // directory; what the second knows can then only come from disk.
    std::string first;
    {
        Backend b{BackendDesc{.dataDir = dir}};
        first = b.signInAnonymously("installation-persist-0123").playerId;
        EXPECT_EQ(b.signInAnonymously("installation-persist-0123").playerId, first);
        EXPECT_NE(b.signInAnonymously("installation-other-012345").playerId, first);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "identities.db"));
    Backend again{BackendDesc{.dataDir = dir}};
    // Two installations signed in, one of them twice; the repeat added no identity.
    EXPECT_EQ(again.identityCount(), 2u);
    auto session = again.signInAnonymously("installation-persist-0123");
    EXPECT_EQ(session.playerId, first);
    EXPECT_EQ(again.authenticate(session.sessionToken), first);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(Rules, NamesAndPlayerDataRefuseHiddenAndMalformedText) {
    auto host = player("host");
    Lobby l = backend.createLobby(host, "room", 4, {});
    struct Case {
        const char* what;
        // A std::string and not a C string, because the NUL case gives its length of 6 explicitly
        // and would otherwise end after "Sala".
        std::string text;
        bool ok;
    } cases[] = {
        {"letters, digits, underscore", "Sala_E2E_1", true},
        {"accents and spaces", "GARAGEM do Zé", true},
        {"NUL", std::string("Sala\0x", 6), false},
        {"newline", "Sala\nStarted as Host. Lobby: ABCDEF", false},
        {"terminal escape", "\x1b[2J\x1b[31mSala", false},
        {"DEL", "Sala\x7f", false},
        {"C1 control", "Sala\xc2\x85", false},
        {"zero-width space only", "\u200B\u200B", false},
        {"right-to-left override", "Sala\u202Etxt", false},
        {"line separator", "Sala\u2028x", false},
        {"overlong slash", "Sala\xc0\xaf", false},
        {"overlong three bytes", "Sala\xe0\x80\xaf", false},
        {"surrogate", "Sala\xed\xa0\x80", false},
        {"above U+10FFFF", "Sala\xf4\x90\x80\x80", false},
        {"truncated sequence", "Sala\xc3", false},
    };
    for (const auto& c : cases) {
        // Each text is tried both as a lobby name and as a player's value, so the two paths cannot
        // drift apart in what they accept.
        auto create = [&] { backend.createLobby(host, c.text, 4, {}); };
        auto update = [&] { backend.updatePlayer(host, l.id, host, {{{"PlayerName", {Visibility::Member, c.text}}}}); };
        if (c.ok) {
            EXPECT_NO_THROW(create()) << c.what;
            EXPECT_NO_THROW(update()) << c.what;
        } else {
            EXPECT_EQ(failure(create), Reason::InvalidArgument) << c.what;
            EXPECT_EQ(failure(update), Reason::InvalidArgument) << c.what;
        }
    }
    // Spaces are fine inside a name, but a name of spaces alone is refused.
    EXPECT_EQ(failure([&] { backend.createLobby(host, "   ", 4, {}); }), Reason::InvalidArgument);
    // The JSON form: an escaped NUL or control character is refused the same way.
    auto token = backend.signInAnonymously("installation-json-0123456").sessionToken;
    // Raw literals leave the backslash escapes for the JSON parser, so the forbidden character
    // appears only after parsing and a check on the raw body would miss it. The last body holds
    // half of a surrogate pair.
    for (const char* body : {R"({"name":"Sala\u0000","maxPlayers":4})", R"({"name":"\u200b","maxPlayers":4})",
                             R"({"name":"Sala\ud800","maxPlayers":4})"})
        EXPECT_EQ(backend.handle("lobby/create", token, body).status, 400) << body;
}

TEST(Text, PrintableKeepsOutsideTextOnOneLine) {
    // Control and direction characters become their code point in braces with at least four hex
    // digits, and a byte that is not UTF-8 becomes \xFF style. A backslash is doubled, so text
    // that already looks like an escape cannot be confused with one.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Sala_1 Zé", "Sala_1 Zé"},
        {"a\nStarted as Host. Lobby: ABCDEF", "a\\u{000A}Started as Host. Lobby: ABCDEF"},
        {"\x1b[31m", "\\u{001B}[31m"},
        {"back\\slash", "back\\\\slash"},
        {"x\u202Ey", "x\\u{202E}y"},
        {"bad\xff", "bad\\xFF"},
        {std::string("nul\0", 4), "nul\\u{0000}"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.out;
    EXPECT_TRUE(isStrictUtf8("\xf0\x9f\x8f\x8d"));  // U+1F3CD
    // These four bytes would carry the value 0, which UTF-8 writes in one byte; such an overlong
    // form is refused.
    EXPECT_FALSE(isStrictUtf8("\xf0\x80\x80\x80"));
}

TEST(Text, ClientRefusesALobbyNameWithControlCharacters) {
    // The plain name goes through the JSON round trip first, so the exception afterwards can be
    // put down to the changed name alone.
    Lobby l{.id = "id", .lobbyCode = "ABCDEF", .name = "Sala", .maxPlayers = 4, .hostId = "h"};
    EXPECT_EQ(wire::lobbyFrom(wire::toJson(l)).name, "Sala");
    l.name = "Sala\nStarted as Client";
    EXPECT_THROW(wire::lobbyFrom(wire::toJson(l)), ServiceError);
}

}  // namespace
