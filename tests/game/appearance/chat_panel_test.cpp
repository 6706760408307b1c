// The chat panel of the gameplay scene over a loopback host and one client.
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "game/appearance/QMChatHUD.h"

namespace appearance_test {
namespace {

using game::appearance::QMChatHUD;

// Drives the chat HUD on a host (peer 0) and one client (peer 1), each with its own world. SetUp
// spawns the client's player as "Bia" and steps ten times, so the panel and the chat list exist
// before a test touches them. Tests type into a field, send or press Return, step the peers so the
// message can travel, then compare the raw list from the peers with the texts the rows show.
// Filter switches are set on one peer's object and act there alone.
struct Panel : testing::Test {
    ChatPeers peers{1, true};
    void SetUp() override {
        peers.spawnPlayer(1, "Bia");
        peers.step(10);
    }
    QMChatHUD& hud(std::size_t peer) {
        auto* go = peers.worlds[peer]->find("ChatHUD");
        EXPECT_NE(go, nullptr);
        return *go->getComponent<QMChatHUD>();
    }
    engine::ui::InputField& field(std::size_t peer) { return *hud(peer).inputField.get(); }
    std::vector<std::string> rows(std::size_t peer) {
        std::vector<std::string> out;
        auto& content = hud(peer).contentRoot.get()->transform();
        for (int i = 0; i < content.childCount(); ++i) {
            auto& go = content.child(i)->gameObject();
            // Rows without a message stay in the hierarchy but inactive, so counting children
            // would give the whole pool of 120.
            if (!go.activeInHierarchy()) continue;
            out.push_back(go.getComponent<game::appearance::QMChatMessageItem>()->bodyText.get()->displayText());
        }
        return out;
    }
    void type(std::size_t peer, const std::string& text) {
        field(peer).setText(text);
    }
};

TEST_F(Panel, RowsFollowTheListOldestFirstAlsoPastTheCap) {
    // The rows are made up front: the count is 120 before the first message and the same after 105
    // of them.
    EXPECT_EQ(hud(1).rowCount(), 120u);
    for (int i = 0; i < 105; ++i) peers.chat(0).SendMessage("", "m" + std::to_string(i));
    peers.step(10);
    // Of 105 messages, m0 to m104, the newest 100 stay: 105 - 100 = 5, so m5 is the first row.
    const auto shown = rows(1);
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown.front(), "Player: m5");
    EXPECT_EQ(shown.back(), "Player: m104");
    EXPECT_EQ(hud(1).rowCount(), 120u);
    EXPECT_FLOAT_EQ(hud(1).chatScroll.get()->verticalNormalizedPosition(), 0.0f);
}

TEST_F(Panel, SendCleansTheFieldAndTheServerRowArrives) {
    type(1, "oi pessoal");
    hud(1).OnPressSend();
    // Checked before a step, so the field empties on sending and does not wait for the server's
    // row to come back.
    EXPECT_EQ(field(1).getText(), "");
    EXPECT_TRUE(field(1).isFocused());
    peers.step(10);
    EXPECT_EQ(rows(0), (std::vector<std::string>{"Bia: oi pessoal"}));
    EXPECT_EQ(rows(1), rows(0));

    type(1, "   ");
    hud(1).OnPressSend();
    // Blank text is left in the field, where a sent message would have emptied it.
    EXPECT_EQ(field(1).getText(), "   ");
}

TEST_F(Panel, ABannedTermIsMaskedBeforeSendingOrBlocked) {
    type(1, "que porra \xC3\xA9 essa");
    hud(1).OnPressSend();
    peers.step(10);
    EXPECT_EQ(peers.lines(0).back(), "Bia: que ***** \xC3\xA9 essa");
    EXPECT_EQ(peers.logged(0, "[ChatServer] Bloqueando"), 0);  // masked on the client already

    // Blocking replaces masking: the message is dropped and logged on the client, the field is
    // emptied all the same, and the host's list stays at the one earlier line.
    hud(1).blockWhenBanned = true;
    type(1, "seu corno");
    hud(1).OnPressSend();
    peers.step(10);
    EXPECT_EQ(peers.logged(1, "[Chat] Mensagem bloqueada (termo proibido: corno)"), 1);
    EXPECT_EQ(field(1).getText(), "");
    EXPECT_EQ(peers.lines(0).size(), 1u);
}

TEST_F(Panel, ShowsStoredTermsCoveredAndMarkupAsTyped) {
    // Both filters must be off for the term to reach the list unmasked; the row then covers it for
    // display.
    peers.chat(0).enableServerFilter = false;
    hud(1).filterOnClient = false;
    type(1, "seu corno");
    hud(1).OnPressSend();
    type(1, "<color=#FF0000>Bia</color>");
    hud(1).OnPressSend();
    peers.step(10);
    EXPECT_EQ(peers.lines(1).front(), "Bia: seu corno");  // the list keeps the term
    EXPECT_EQ(rows(0), (std::vector<std::string>{"Bia: seu *****", "Bia: <color=#FF0000>Bia</color>"}));
}

TEST_F(Panel, ReturnFocusesThenSendsAndKeepsTheFocus) {
    auto& input = peers.worlds[1]->input();
    input.pressKey(engine::Key::Return);
    peers.step(1);
    // The key is released and a step run between the two presses, so the second Return is a new
    // press: the first focuses, the second sends.
    input.releaseKey(engine::Key::Return);
    peers.step(1);
    ASSERT_TRUE(field(1).isFocused());
    field(1).typeText("oi");
    input.pressKey(engine::Key::Return);
    peers.step(1);
    input.releaseKey(engine::Key::Return);
    peers.step(10);
    EXPECT_TRUE(field(1).isFocused());
    EXPECT_EQ(field(1).getText(), "");
    EXPECT_EQ(peers.lines(0), (std::vector<std::string>{"Bia: oi"}));
}

TEST_F(Panel, DimsAfterTheQuietTimeAndStillTakesTouches) {
    auto& h = hud(1);
    h.autoHideSeconds = 5.0f;
    type(1, "oi");
    h.OnPressSend();
    // Sending leaves the field focused, so focus is dropped by hand before the quiet time is
    // stepped through.
    field(1).deactivateInputField();
    peers.step(static_cast<int>(5.5f / ChatPeers::kStep));
    auto* group = h.panelCanvasGroup.get();
    EXPECT_FLOAT_EQ(group->alpha, 0.7f);
    EXPECT_TRUE(group->interactable);
    EXPECT_TRUE(group->blocksRaycasts);
    h.FocusInput();
    peers.step(1);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
}

TEST_F(Panel, AnEmptyNameIsSentAndTheServerNamesTheSender) {
    // The preference is emptied after the spawn, when the server already knows the player as
    // "Bia".
    peers.worlds[1]->prefs().setString("PlayerName", "");
    type(1, "oi");
    hud(1).OnPressSend();
    peers.step(10);
    EXPECT_EQ(peers.lines(0), (std::vector<std::string>{"Bia: oi"}));
}

TEST(PanelAlone, WithoutAChatObjectMakesNoRows) {
    // The registry is declared before the world that points to it, so it is destroyed after it.
    engine::TypeRegistry reg;
    game::registerAllTypes(reg);
    engine::World w(engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
    game::setUpGameWorld(w);
    engine::Json scene = engine::Json::object();
    scene["objects"] = engine::Json::array({gameplayObject("ChatHUD")});
    ASSERT_TRUE(w.scenes().loadSceneFromJson(scene, "panel_only"));
    w.step(1.0f / 60.0f);
    EXPECT_EQ(w.find("ChatHUD")->getComponent<QMChatHUD>()->rowCount(), 0u);
}

}  // namespace
}  // namespace appearance_test
