// Speech bubbles over the players who sent each message.
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "game/appearance/QMChatBubbleBridge.h"
#include "game/appearance/QMChatBubbleHandler.h"

namespace appearance_test {
namespace {

using game::appearance::QMChatBubbleBridge;
using game::appearance::QMChatBubbleHandler;
using game::appearance::QMChatBubbleUI;

// The host and both clients each get a bridge, and the two clients get named players. The host has
// no player object. Twenty frames let the spawns and names reach every peer.
struct Bubbles : testing::Test {
    ChatPeers peers{2};
    void SetUp() override {
        for (auto& w : peers.worlds) {
            auto& go = w->createObject("Bridge");
            go.addComponent<QMChatBubbleBridge>().bubblePrefab = "ChatBubble";
        }
        peers.spawnPlayer(1, "Bia");
        peers.spawnPlayer(2, "Cau");
        peers.step(20);
    }
    // The player template adds no bubble handler, so a missing handler counts as no bubble, just
    // like a missing player copy.
    QMChatBubbleUI* bubble(std::size_t peer, net::ClientId client) {
        auto* names = peers.names(peer, client);
        auto* h = names ? names->getComponent<QMChatBubbleHandler>() : nullptr;
        return h ? h->current() : nullptr;
    }
    // A bubble that has run out may still exist as an inactive object, so being there is not
    // enough.
    bool shown(std::size_t peer, net::ClientId client) {
        auto* b = bubble(peer, client);
        return b && b->gameObject().activeSelf();
    }
};

TEST_F(Bubbles, EveryPeerShowsTheSendersLineOverItsHeadForItsDuration) {
    peers.chat(1).SendMessage("", "oi <b>gente</b>");
    peers.step(10);
    for (std::size_t p = 0; p < 3; ++p) {
        ASSERT_TRUE(shown(p, 1)) << p;
        EXPECT_FALSE(shown(p, 2)) << p;
        auto* b = bubble(p, 1);
        // Tags typed by a player must come out as plain characters.
        EXPECT_EQ(b->text.get()->displayText(), "oi <b>gente</b>");
        // No head anchor is set here, so the bubble stands 0.4 over the player's own position.
        const glm::vec3 head = peers.names(p, 1)->transform().position() + glm::vec3(0, 0.4f, 0);
        EXPECT_NEAR(glm::distance(b->transform().position(), head), 0.0f, 1e-4f);
    }
    // About 252 frames. With the ten above, that is some 4.4 s after sending.
    peers.step(static_cast<int>(4.2f / ChatPeers::kStep));
    for (std::size_t p = 0; p < 3; ++p) EXPECT_FALSE(shown(p, 1)) << p;
}

TEST_F(Bubbles, AShortDurationStillShowsHalfASecondAndASecondLineRestarts) {
    // Added by hand on the host's copy alone, so ShowBubble is tested without the chat list or the
    // bridge; the prefab name must then be set here too.
    auto* handler = &peers.names(0, 1)->gameObject().addComponent<QMChatBubbleHandler>();
    handler->bubblePrefab = "ChatBubble";
    handler->duration = 0.2f;
    handler->ShowBubble("a");
    // At 0.4 s the bubble has outlived its duration of 0.2 s, but not the half second minimum.
    peers.step(static_cast<int>(0.4f / ChatPeers::kStep));
    EXPECT_TRUE(shown(0, 1));
    handler->duration = 4.0f;
    handler->ShowBubble("b");
    // 3.8 s into the second line and 4.2 s after the first. The next 0.4 s take the second line
    // past its own 4 s.
    peers.step(static_cast<int>(3.8f / ChatPeers::kStep));
    EXPECT_TRUE(shown(0, 1));
    peers.step(static_cast<int>(0.4f / ChatPeers::kStep));
    EXPECT_FALSE(shown(0, 1));
}

TEST_F(Bubbles, ALateJoinerDoesNotReplayTheHistory) {
    for (int i = 0; i < 3; ++i) peers.chat(0).SendMessage("", "m");
    peers.chat(1).SendMessage("", "antes");
    peers.step(10);
    auto& late = peers.addPeer(false);
    // SetUp gave bridges only to the worlds that existed then. This one is added before the new
    // peer's first frame, so it is present when the old messages arrive.
    auto& go = late.createObject("Bridge");
    go.addComponent<QMChatBubbleBridge>().bubblePrefab = "ChatBubble";
    peers.step(20);
    EXPECT_FALSE(bubble(3, 1));
    peers.chat(2).SendMessage("", "depois");
    peers.step(10);
    // Client 1 spoke only before the join, so a new line from client 2 must not bring up a bubble
    // for it.
    EXPECT_FALSE(bubble(3, 1));
    EXPECT_TRUE(shown(3, 2));
}

TEST_F(Bubbles, FollowsItsAnchorFacingTheCameraAndHidesWhenTheAnchorGoes) {
    auto& w = *peers.worlds[0];
    auto& cam = w.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<engine::Camera>();
    cam.transform().setPosition({0, 1, -10});
    auto& head = w.createObject("Head");
    head.transform().setPosition({10, 2, 0});
    auto& handler = peers.names(0, 1)->gameObject().addComponent<QMChatBubbleHandler>();
    handler.bubblePrefab = "ChatBubble";
    handler.headAnchor = engine::Ref<engine::GameObject>(&head);
    handler.ShowBubble("oi");
    peers.step(2);
    auto* b = handler.current();
    ASSERT_TRUE(b && b->gameObject().activeSelf());
    const glm::vec3 at = b->transform().position();
    EXPECT_NEAR(glm::distance(at, glm::vec3(10, 2.4f, 0)), 0.0f, 1e-4f);
    // The bubble's +z axis points away from the camera: from (0, 1, -10) to (10, 2.4, 0) is (10,
    // 1.4, 10), and a dot product of 1 means the same direction.
    const glm::vec3 forward = b->transform().rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(forward, glm::normalize(at - glm::vec3(0, 1, -10))), 1.0f, 1e-4f);
    // Losing the anchor hides the bubble rather than sending it back to the player's position. Its
    // object stays, so b can still be read.
    w.destroy(head);
    peers.step(2);
    EXPECT_FALSE(b->gameObject().activeSelf());
}

TEST_F(Bubbles, ALeaversBubbleGoesWithIt) {
    peers.chat(1).SendMessage("", "tchau");
    peers.step(10);
    auto* b = bubble(2, 1);
    ASSERT_TRUE(b);
    // The raw pointer would dangle once the bubble is destroyed; the Ref reads as null instead.
    const engine::Ref<engine::GameObject> bubbleObject(&b->gameObject());
    peers.managers[1]->shutdown();
    peers.step(30);
    EXPECT_EQ(bubbleObject.get(), nullptr);
}

}  // namespace
}  // namespace appearance_test
