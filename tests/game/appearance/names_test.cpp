// Synced player names: submitted once per spawn by the owner, cleaned by the server.
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "net/RpcId.h"

namespace appearance_test {
namespace {

// The fields run from input to result: the raw text submitted, the names already in use, and the
// name the server should keep.
struct NameCase {
    const char* name;
    std::string submitted;
    std::vector<std::string> taken;
    std::string stored;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing case prints its label
// instead of a dump of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameRule : public testing::TestWithParam<NameCase> {};

TEST_P(NameRule, CleansAndKeepsNamesUnique) {
    EXPECT_EQ(QMPlayerNameSync::CleanName(GetParam().submitted, GetParam().taken), GetParam().stored);
}

const std::string k70(70, 'a');

// The stored length is capped at 61. A free name of 70 letters is cut to 61, while a taken one is
// cut to 57 so that the four characters of " (2)" still fit. Numbering takes the first free
// suffix: with "BIA" and "Bia (2)" taken, "bia" becomes "bia (3)" and keeps its own casing.
INSTANTIATE_TEST_SUITE_P(
    Names, NameRule,
    testing::Values(NameCase{"plain", "Ana", {}, "Ana"}, NameCase{"blank", "   ", {}, "Player"},
                    NameCase{"empty", "", {}, "Player"}, NameCase{"zero_width_space", "Ana\xE2\x80\x8B", {}, "Ana"},
                    NameCase{"controls_and_override", " Bia\n\xE2\x80\xAE" "x\xE2\x80\xA8 ", {}, "Biax"},
                    NameCase{"only_invisible", "\xE2\x80\x8B\t", {}, "Player"},
                    NameCase{"long", k70, {}, std::string(61, 'a')},
                    NameCase{"taken", "Bia", {"Bia"}, "Bia (2)"},
                    NameCase{"taken_ignoring_case", "bia", {"BIA", "Bia (2)"}, "bia (3)"},
                    NameCase{"long_taken_keeps_suffix", k70, {std::string(61, 'a')}, std::string(57, 'a') + " (2)"},
                    NameCase{"markup_kept_as_text", "<b>Bia</b>", {}, "<b>Bia</b>"}),
    [](const testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });

TEST(Names, SubmitIdIsStable) { EXPECT_EQ(net::fnv1a32("QMPlayerNameSync.SubmitNameServerRpc"), 4249610819u); }

TEST(Names, EachOwnerSubmitsOnceAndEveryPeerSeesIt) {
    ChatPeers peers{2};
    peers.spawnPlayer(0, "Ana");
    peers.spawnPlayer(1, "Bia");
    peers.spawnPlayer(2, "Bia");
    peers.step(20);
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(peers.names(p, 0)->Name.value().str(), "Ana") << p;
        EXPECT_EQ(peers.names(p, 1)->Name.value().str(), "Bia") << p;
        EXPECT_EQ(peers.names(p, 2)->Name.value().str(), "Bia (2)") << p;
    }
    // The sender passes "Bia", yet the line shows "Bia (2)": chat labels a message with the synced
    // name, not with the argument.
    peers.chat(2).SendMessage("Bia", "oi");
    peers.step(10);
    EXPECT_EQ(peers.lines(0), (std::vector<std::string>{"Bia (2): oi"}));
}

TEST(Names, ASecondSubmissionAndAnotherPlayersAreRefused) {
    ChatPeers peers{2};
    peers.spawnPlayer(1, "Bia");
    peers.spawnPlayer(2, "Cau");
    peers.step(20);
    // True only means that the owner's request went out. The refusal happens on the host, which
    // logs it and leaves the name as it was.
    EXPECT_TRUE(peers.names(1, 1)->SubmitName("Ana"));
    EXPECT_FALSE(peers.names(1, 2)->SubmitName("Ana"));  // not the owner
    peers.step(10);
    EXPECT_EQ(peers.names(0, 1)->Name.value().str(), "Bia");
    EXPECT_EQ(peers.names(0, 2)->Name.value().str(), "Cau");
    EXPECT_EQ(peers.logged(0, "[QMPlayerNameSync] Nome de client 1 recusado"), 1);
    EXPECT_GE(peers.logged(1, "only the owner"), 1);
}

}  // namespace
}  // namespace appearance_test
