/*
 * Checks the menu's rules for lobby names and codes, versions, the record kept in preferences,
 * list paging and the loading bar. Most tests run a table of inputs through one or two functions
 * and print the failing row. The paging tests instead drive one LobbyPager through refresh, page
 * and accept calls, where the generation number handed out at the start decides whether a later
 * answer still counts. Lobbies and preferences are built in place, so no world or network is
 * started.
 */
#include <gtest/gtest.h>

#include "engine/util/Preferences.h"
#include "game/menu/MenuRules.h"

using namespace game::menu;

namespace {
// Held as a std::string so that a literal can be joined to it with +.
const std::string Z(kZeroWidthSpace);

// The other fields keep their defaults, since the paging tests tell lobbies apart by id alone.
services::Lobby lobby(std::string id) {
    services::Lobby l;
    l.id = std::move(id);
    return l;
}
}  // namespace

// The length limit lies between 11 and 12 typed characters in front of the zero-width space. The
// rows with U+010B and U+0130 pin the comparison to whole code points: cut to one byte, U+0130
// would pass as the digit 0.
TEST(LobbyName, WholeCodePointsAndLength) {
    struct Case {
        std::string label;
        bool ok;
    } cases[] = {
        {Z, false},                       // nothing typed
        {"a" + Z, true},                  // one character
        {"Sala_01" + Z, true},            // letters, digits, underscore
        {"abcdefghijk" + Z, true},        // 11 typed
        {"abcdefghijkl" + Z, false},      // 12 typed
        {"sala 1" + Z, false},            // space
        {"ma\u00e3e" + Z, false},         // accented letter
        {"x\u010B" + Z + "y", false},     // low byte 0x0B does not end the check
        {"a\u010Bzzzzzz" + Z, false},
        {"\u0130" + Z, false},            // low byte 0x30 ('0') is not a digit
        {"a:b" + Z, false},               // inside 0x30..0x7A but not allowed
        {"a[b" + Z, false},
        {"\U0001F600" + Z, false},        // outside the BMP
        {"sala", true},                   // a label without the trailing space
    };
    for (const Case& c : cases) EXPECT_EQ(isValidLobbyName(c.label), c.ok) << c.label;
}

TEST(LobbyName, StoredAndFilteredWithoutZeroWidthSpace) {
    EXPECT_EQ(stripZeroWidthSpace("Sala" + Z), "Sala");
    // The zero-width space is removed wherever it stands, not just at the end.
    EXPECT_EQ(stripZeroWidthSpace("a" + Z + "b" + Z), "ab");
    EXPECT_EQ(utf16Units("a" + Z), 2u);  // one typed character already adds the filter
}

// badCharacter stays empty both for a good code and for a wrong length, so a caller has to look at
// ok first.
TEST(LobbyCode, AlphabetLengthAndCase) {
    struct Case {
        std::string code;
        bool ok;
        std::optional<std::string> bad;
    } cases[] = {
        {"ABC123", true, {}},
        {"abc123", false, "a"},  // the browser's rule is case-sensitive
        {"ABI123", false, "I"},
        {"ABO123", false, "O"},
        {"ABS123", false, "S"},
        {"ABC12", false, {}},    // length fails first, no character named
        {"ABC1234", false, {}},
        {"", false, {}},
        {"AB\u00c7123", false, "\u00c7"},
    };
    // The last row has six characters but seven UTF-8 bytes. It gets past the length check and is
    // refused for its third character, which is reported whole and not as a single byte.
    for (const Case& c : cases) {
        CodeCheck r = checkLobbyCode(c.code);
        EXPECT_EQ(r.ok, c.ok) << c.code;
        EXPECT_EQ(r.badCharacter, c.bad) << c.code;
    }
    EXPECT_EQ(upperCaseCode("abc123"), "ABC123");
    EXPECT_TRUE(isValidLobbyCodeAnyCase("abc123"));
    // Ignoring case does not widen the alphabet: i counts as I, which is barred.
    EXPECT_FALSE(isValidLobbyCodeAnyCase("abi123"));
    EXPECT_FALSE(isValidLobbyCodeAnyCase("ab c12"));
}

// The first differing part decides: 1.0.10 is below 1.1.0 because 0 < 1, and the 10 is not
// reached. A missing or empty part counts as 0, so 1.0 equals 1.0.0 and 1..2 equals 1.0.2.
TEST(Versions, ComparePartsNumerically) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.0.10", "1.1.0", -1}, {"2.0", "1.9.9", 1}, {"1.2.10", "1.10.0", -1},
        {"1.0", "1.0.0", 0},     {"1.0.0", "1.0.0", 0}, {"10", "9", 1},
        {"1..2", "1.0.2", 0},    {".5", "0.5", 0},
    };
    for (const Case& c : cases) {
        int r = compareVersions(c.a, c.b);
        // Reduced to -1, 0 or 1, so that just the sign of the result matters and not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    // A part too large for the number type throws instead of wrapping round to a wrong order.
    EXPECT_THROW(compareVersions("1.99999999999999999999999", "1"), std::out_of_range);
}

TEST(Versions, FormatCompatibilityAndNotice) {
    EXPECT_TRUE(isValidVersionFormat("1.0.0"));
    EXPECT_FALSE(isValidVersionFormat("..."));
    EXPECT_FALSE(isValidVersionFormat(""));
    EXPECT_FALSE(isValidVersionFormat("1.0b"));
    EXPECT_FALSE(isValidVersionFormat("Unknown"));

    // Being incompatible does not imply a notice. The notice needs a lobby that is newer, so an
    // older lobby, an unreadable version and an empty local version are turned down without one.
    struct Case {
        const char* lobby;
        const char* local;
        bool compatible;
        bool notice;
    } cases[] = {
        {"1.0.0", "1.0.0", true, false},
        {"1.1.0", "1.0.10", false, true},   // part by part: the lobby is newer
        {"1.0.10", "1.1.0", false, false},  // older lobby: no notice
        {"2.0", "1.9.9", false, true},
        {"DEV", "1.0.0", true, false},
        {"1.0.0", "dev", true, false},
        {"", "1.0.0", true, false},         // no version data: allowed
        {"1.0.0", "", false, false},
        {"Unknown", "1.0.0", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(areVersionsCompatible(c.lobby, c.local), c.compatible) << c.lobby << " / " << c.local;
        EXPECT_EQ(isNewerThanLocal(c.lobby, c.local), c.notice) << c.lobby << " / " << c.local;
    }
}

TEST(HandOffRecord, InvalidFormWritesNothing) {
    engine::Preferences prefs;
    HostForm form;
    // The whole text must be a positive number: "4x" is not read as 4.
    EXPECT_EQ(validateHostForm("Sala" + Z, "quatro", true, form), HostFormError::PlayerCount);
    EXPECT_EQ(validateHostForm("Sala" + Z, "", true, form), HostFormError::PlayerCount);
    EXPECT_EQ(validateHostForm("Sala" + Z, "0", true, form), HostFormError::PlayerCount);
    EXPECT_EQ(validateHostForm("Sala" + Z, "4x", true, form), HostFormError::PlayerCount);
    EXPECT_EQ(validateHostForm("Sala mia" + Z, "4", true, form), HostFormError::Name);
    // Validation is not handed the preferences; writing is a separate step, to be taken after
    // None.
    EXPECT_TRUE(prefs.keys().empty());

    ASSERT_EQ(validateHostForm("Sala" + Z, "4", true, form), HostFormError::None);
    writeHost(prefs, form);
    // The flag true comes back as the integer 1, and the name has lost its zero-width space.
    HandOff h = readHandOff(prefs);
    EXPECT_EQ(h.mode, 0);
    EXPECT_EQ(h.lobbyName, "Sala");
    EXPECT_EQ(h.maxPlayers, 4);
    EXPECT_EQ(h.isPrivate, 1);
}

TEST(HandOffRecord, DefaultsAndJoinKeepsOtherKeys) {
    engine::Preferences prefs;
    HandOff empty = readHandOff(prefs);
    // Mode -1 marks an empty record, because 0 already stands for hosting.
    EXPECT_EQ(empty.mode, -1);
    EXPECT_EQ(empty.maxPlayers, 4);
    EXPECT_EQ(empty.isPrivate, 0);
    prefs.setString("LobbyName", "Velha");
    // Joining leaves the old LobbyName in place, so a name in the record does not prove that the
    // last action was hosting.
    writeJoin(prefs, Mode::JoinByCode, "ABC123");
    HandOff h = readHandOff(prefs);
    EXPECT_EQ(h.mode, 3);
    EXPECT_EQ(h.id, "ABC123");
    EXPECT_EQ(h.lobbyName, "Velha");
}

TEST(Paging, StopsWithoutTokenAndDropsDuplicates) {
    LobbyPager pager;
    EXPECT_FALSE(pager.canLoadMore());
    auto gen = pager.beginRefresh();
    EXPECT_FALSE(pager.canLoadMore());  // no list yet
    // accept returns just the lobbies that were not listed before and keeps the token for the next
    // page.
    auto first = pager.accept(gen, {.results = {lobby("a"), lobby("b")}, .continuationToken = "t1"});
    EXPECT_EQ(first.size(), 2u);
    ASSERT_TRUE(pager.canLoadMore());
    auto req = pager.beginPage();
    EXPECT_EQ(req.token, "t1");
    EXPECT_FALSE(pager.canLoadMore());  // a second scroll while loading loads nothing
    // The service shifted: "b" comes again on the next page.
    auto second = pager.accept(req.generation, {.results = {lobby("b"), lobby("c")}, .continuationToken = {}});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].id, "c");
    EXPECT_FALSE(pager.canLoadMore());  // last page: no page 1 again
    EXPECT_EQ(pager.listed(), 3u);
}

TEST(Paging, RefreshDropsAPageInFlight) {
    LobbyPager pager;
    auto gen = pager.beginRefresh();
    pager.accept(gen, {.results = {lobby("a")}, .continuationToken = "t1"});
    auto req = pager.beginPage();
    auto gen2 = pager.beginRefresh();
    // An answer from an older generation is dropped whole: "z" is not listed and "t2" is not kept.
    EXPECT_TRUE(pager.accept(req.generation, {.results = {lobby("z")}, .continuationToken = "t2"}).empty());
    // Ending the old page must not end the wait for the new list.
    pager.endPage(req.generation);
    EXPECT_FALSE(pager.canLoadMore());  // the new list has not arrived yet
    auto fresh = pager.accept(gen2, {.results = {lobby("a")}, .continuationToken = {}});
    EXPECT_EQ(fresh.size(), 1u);  // "a" is listed again in the new list
}

// Each call adds 0.02 s, so 3 s takes 150 calls and 0.03 s takes 2. Rounding in repeated float
// sums could shift this by one call, which the table would catch.
TEST(FakeLoading, FillsOnTheExactCall) {
    struct Case {
        float delay;
        int fullOn;
    } cases[] = {{3.0f, 150}, {0.0f, 1}, {0.02f, 1}, {1.0f, 50}, {0.03f, 2}};
    for (const Case& c : cases) {
        FakeLoadingCounter bar(c.delay);
        int n = 0;
        float v = 0.0f;
        // The bound of 1000 ends the loop if the bar does not fill.
        while (!bar.full() && n < 1000) {
            v = bar.step();
            ++n;
            if (n < c.fullOn) {
                EXPECT_LT(v, 1.0f) << c.delay << " call " << n;
            }
        }
        EXPECT_EQ(n, c.fullOn) << c.delay;
        // The shown value is capped but the elapsed time is not: a delay of 0.03 s ends at 1.0
        // with 0.04 s elapsed.
        EXPECT_EQ(v, 1.0f);
        EXPECT_FLOAT_EQ(bar.elapsed(), static_cast<float>(n) * 0.02f);
    }
}
