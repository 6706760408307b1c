// The chat list over a loopback host and two clients.
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "net/RpcId.h"

namespace appearance_test {
namespace {

// Clients 1 and 2 have synced names; the host has no player object, so its own lines are signed
// "Player".
struct Chat : testing::Test {
    ChatPeers peers{2};
    void SetUp() override {
        peers.spawnPlayer(1, "Bia");
        peers.spawnPlayer(2, "Cau");
        peers.step(10);
    }
    void resetEvents() { std::fill(peers.events.begin(), peers.events.end(), 0); }
};

TEST_F(Chat, SendMessageIdIsStable) {
    EXPECT_EQ(peers.chat(0).sendMessageRpcId(), 3836997588u);
    // The id is a hash of the class and method names, so renaming either one changes it on the
    // wire.
    EXPECT_EQ(net::fnv1a32("QMChatNetwork.SendMessageServerRpc"), 3836997588u);
}

TEST_F(Chat, EveryPeerSeesOneListWithEachSendersLinesInOrder) {
    for (int i = 0; i < 3; ++i) {
        // Three lines each stay under the burst of five calls allowed to a client.
        peers.chat(1).SendMessage("Bia", "b" + std::to_string(i));
        peers.chat(2).SendMessage("Cau", "c" + std::to_string(i));
    }
    peers.step(10);
    const auto host = peers.lines(0);
    ASSERT_EQ(host.size(), 6u);
    EXPECT_EQ(peers.lines(1), host);
    EXPECT_EQ(peers.lines(2), host);
    std::vector<std::string> bia, cau;
    // How the two clients' lines interleave is left open. What must hold is that all peers agree
    // and each sender's own order is kept.
    for (const auto& l : host) (l.starts_with("Bia: ") ? bia : cau).push_back(l);
    EXPECT_EQ(bia, (std::vector<std::string>{"Bia: b0", "Bia: b1", "Bia: b2"}));
    EXPECT_EQ(cau, (std::vector<std::string>{"Cau: c0", "Cau: c1", "Cau: c2"}));
    for (int e : peers.events) EXPECT_EQ(e, 6);
}

TEST_F(Chat, FullListDropsTheOldestWithTwoEventsPerPeer) {
    // The host's own calls are not held to the clients' burst, so a hundred go through in one
    // frame and fill the list.
    for (int i = 0; i < 100; ++i) peers.chat(0).SendMessage("Ana", "m" + std::to_string(i));
    peers.step(10);
    ASSERT_EQ(peers.chat(2).Messages.size(), 100u);
    resetEvents();
    peers.chat(0).SendMessage("Ana", "new");
    peers.step(10);
    for (std::size_t p = 0; p < 3; ++p) {
        const auto lines = peers.lines(p);
        ASSERT_EQ(lines.size(), 100u) << p;
        EXPECT_EQ(lines.front(), "Player: m1") << p;
        EXPECT_EQ(lines.back(), "Player: new") << p;
        // One event for the removal of m0 and one for the new line.
        EXPECT_EQ(peers.events[p], 2) << p;
    }
}

TEST_F(Chat, SenderIsTheSyncedNameNeverThePayload) {
    // The name passed in is a false claim; the server signs the line with the name synced for the
    // calling client.
    peers.chat(1).SendMessage("Ana", "sou a Ana");
    peers.chat(2).SendMessage(std::nullopt, "oi");
    peers.step(10);
    EXPECT_EQ(peers.lines(0), (std::vector<std::string>{"Bia: sou a Ana", "Cau: oi"}));
}

// Uses its own peers because the fixture gives both players names. With the preference absent,
// neither a claimed name nor an empty one is taken up.
TEST(ChatNames, WithoutASyncedNameTheSenderIsPlayer) {
    ChatPeers peers{1};
    peers.spawnPlayer(1);  // name not yet synced
    peers.step(5);
    peers.chat(1).SendMessage("Ana", "oi");
    peers.chat(1).SendMessage("", "tchau");
    peers.step(10);
    EXPECT_EQ(peers.lines(1), (std::vector<std::string>{"Player: oi", "Player: tchau"}));
}

TEST_F(Chat, BodiesAreCleanedOnTheServer) {
    // Bodies that are blank, absent or only line breaks add no line, but they are still calls:
    // with the next two, client 1 has used up its burst of five. That is why client 2 sends what
    // follows.
    peers.chat(1).SendMessage("", " \t ");
    peers.chat(1).SendMessage("", std::nullopt);
    peers.chat(1).SendMessage("", "\n\r");
    peers.chat(1).SendMessage("", " hi ");
    // The line break becomes a space, so a message cannot pass for a second line.
    peers.chat(1).SendMessage("", "Bia\nerror: forjado");
    // The literal is split because a hex escape runs on as long as hex digits follow, and c, b and
    // a are hex digits. The direction override is dropped and the line separator becomes a space.
    peers.chat(2).SendMessage("", "a\xE2\x80\xAE" "cba\xE2\x80\xA8x");  // U+202E, U+2028
    peers.step(10);
    EXPECT_EQ(peers.lines(2), (std::vector<std::string>{"Bia:  hi ", "Bia: Bia error: forjado", "Cau: acba x"}));
    peers.chat(2).SendMessage("", "que porra \xC3\xA9 essa");
    peers.step(10);
    EXPECT_EQ(peers.lines(1).back(), "Cau: que ***** \xC3\xA9 essa");
    EXPECT_EQ(peers.logged(0, "[ChatServer] Bloqueando termo 'porra' de Cau"), 1);

    // Switched off on the host alone, since that is where bodies are cleaned. The word then passes
    // and the outer spaces are trimmed, whereas " hi " kept them under the filter.
    peers.chat(0).enableServerFilter = false;
    peers.step(120);  // past the sender's burst
    peers.chat(1).SendMessage("", " porra ");
    peers.step(10);
    EXPECT_EQ(peers.lines(1).back(), "Bia: porra");
}

TEST_F(Chat, BodiesAndNamesAreCutAtWholeCharacters) {
    peers.chat(1).SendMessage("", std::string(600, 'a'));
    peers.chat(1).SendMessage("", std::string(508, 'a') + "\xC3\xA9");
    peers.step(10);
    const auto& m = peers.chat(2).Messages;
    ASSERT_EQ(m.size(), 2u);
    // Read on a peer that did not send, so the cut is seen after replication. In the second body
    // the two-byte character would end at byte 510, so it is dropped whole.
    EXPECT_EQ(m[0].Body.str().size(), 509u);
    EXPECT_EQ(m[1].Body.str().size(), 508u);
}

TEST_F(Chat, ABurstOverFiveIsRefusedThenOneASecond) {
    for (int i = 0; i < 20; ++i) peers.chat(1).SendMessage("", "spam" + std::to_string(i));
    peers.chat(2).SendMessage("", "ok");
    peers.step(10);
    // Five from client 1 and one from client 2: the limit is kept for each sender apart, so one
    // client's spam does not silence another.
    EXPECT_EQ(peers.lines(0).size(), 6u);
    EXPECT_EQ(peers.lines(0).back(), "Cau: ok");
    EXPECT_EQ(peers.logged(0, "refused: over its call rate"), 1);  // one warning a second
    // With the ten frames before, 80 frames or about 1.3 s have passed: enough to earn one call
    // back, not two.
    peers.step(70);  // a little over a second
    peers.chat(1).SendMessage("", "again");
    peers.chat(1).SendMessage("", "too soon");
    peers.step(10);
    EXPECT_EQ(peers.lines(0).back(), "Bia: again");
}

TEST_F(Chat, ALateJoinerGetsTheListWithoutEvents) {
    for (int i = 0; i < 100; ++i) peers.chat(0).SendMessage("", "m" + std::to_string(i));
    peers.step(10);
    peers.addPeer(false);
    peers.step(20);
    EXPECT_EQ(peers.lines(3), peers.lines(0));
    // The counter was hooked up before this peer started, so zero means that the hundred lines
    // arrived without a single event.
    EXPECT_EQ(peers.events[3], 0);
}

TEST_F(Chat, ACallWhileOfflineDoesNothing) {
    peers.managers[2]->shutdown();
    peers.step(5);
    // The chat object belongs to the scene and outlives the connection, so the call can still be
    // made and has to report that it did not send.
    EXPECT_FALSE(peers.chat(2).SendMessage("", "oi"));
    peers.step(10);
    EXPECT_TRUE(peers.lines(0).empty());
}

TEST(ChatSingleton, ASecondChatObjectDestroysItself) {
    engine::TypeRegistry reg;
    game::registerAllTypes(reg);
    engine::World w(engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
    game::setUpGameWorld(w);
    ASSERT_TRUE(w.scenes().loadSceneFromJson(chatScene(2), "chat_test"));
    // One frame lets the surplus object's destruction take effect before the objects are counted.
    w.step(1.0f / 60.0f);
    auto chats = w.findObjectsOfType<QMChatNetwork>(true);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(QMChatNetwork::Instance(w), chats[0]);
}

}  // namespace
}  // namespace appearance_test
