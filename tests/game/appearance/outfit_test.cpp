// Outfits of seat dummies: applying, copying, the registry and the wire form.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "game/GameWorld.h"
#include "game/Register.h"
#include "game/appearance/PlayerCustomizationManager.h"
#include "game/appearance/SkinSelector.h"
#include "net/Replicated.h"
#include "platform/SceneComponents.h"

namespace {

using game::appearance::NetworkCustomizationData;
using game::appearance::OptionalOutfit;
using game::appearance::Outfit;
using game::appearance::PlayerCustomizationManager;
using game::appearance::SkinSelector;

// Two bikes' seat dummies (categories: shirt of 2 pieces, trousers of 1, head of 2).
struct Dummies : testing::Test {
    // Declared before the world, which is given a pointer to it, so the registry is destroyed
    // after the world.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    SkinSelector* a = nullptr;
    SkinSelector* b = nullptr;

    // Types must be registered before the world exists, and the game world set up before "Bike"
    // can be instantiated. The closing step gives the new components one frame before a test reads
    // them.
    void SetUp() override {
        game::registerAllTypes(reg);
        platform::registerPlatformTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        a = dummyOf(world->instantiate("Bike", {.position = glm::vec3(0, 0.45f, 0)}));
        b = dummyOf(world->instantiate("Bike", {.position = glm::vec3(5, 0.45f, 0)}));
        world->step(0.02f);
    }
    // Gives null when the bike, the node on the path or the component is absent, which is why the
    // tests assert both pointers before using them.
    static SkinSelector* dummyOf(engine::GameObject* bike) {
        auto* t = bike ? bike->transform().find("Rotator/WheelieTransform/LeanTransform/BikeModel/Driver Dummy") : nullptr;
        return t ? t->gameObject().getComponent<SkinSelector>() : nullptr;
    }
    static engine::Color colourOf(const game::appearance::ClothPiece& p) {
        return p.cloth->getComponent<engine::MeshRenderer>()->material().color();
    }
    bool logged(std::string_view text) const {
        for (const auto& l : world->log().lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Dummies, OnlyEntriesNamingACategoryAndAPieceApply) {
    ASSERT_TRUE(a && b);
    const Outfit before = a->GetAllCustomizationData();
    ASSERT_EQ(before.size(), 3u);
    struct Case {
        const char* what;
        std::optional<Outfit> data;
    };
    // Each entry reads category, piece, texture. The shirt has pieces 0 and 1, so 2 is the first
    // index past the end.
    const Case unchanged[] = {
        {"none", std::nullopt},
        {"empty", Outfit{}},
        {"piece -1", Outfit{{0, -1, 0}}},
        {"piece = count", Outfit{{0, 2, 0}}},
        {"category 9", Outfit{{9, 0, 0}}},
        {"category -1", Outfit{{-1, 0, 0}}},
    };
    for (const Case& c : unchanged) {
        // A null pointer means no outfit at all, while an empty one is a real list without
        // entries. The optional keeps the two cases apart, and neither may change the look.
        a->SetCustomizationsFromData(c.data ? &*c.data : nullptr);
        EXPECT_EQ(a->GetAllCustomizationData(), before) << c.what;
    }
    // Valid entries apply beside invalid ones; a texture past the end clamps to the last.
    const Outfit mixed{{9, 0, 0}, {0, 1, 99}, {2, 1, 1}};
    a->SetCustomizationsFromData(&mixed);
    const Outfit now = a->GetAllCustomizationData();
    // The texture asked for was 99 and 2 is read back: the piece has three textures, and the
    // clamped index is what gets stored and reported.
    EXPECT_EQ(now[0], (NetworkCustomizationData{0, 1, 2}));
    // No entry names category 1, so it keeps its earlier choice. Applying an outfit does not reset
    // what it leaves out.
    EXPECT_EQ(now[1], before[1]);
    EXPECT_EQ(now[2], (NetworkCustomizationData{2, 1, 1}));
    const auto& shirt = a->customizations[0];
    // Choosing piece 1 must also switch piece 0 off, or both shirts would be drawn on the body.
    EXPECT_FALSE(shirt.pieces[0].cloth->activeSelf());
    EXPECT_TRUE(shirt.pieces[1].cloth->activeSelf());
    EXPECT_EQ(colourOf(shirt.pieces[1]), shirt.pieces[1].textures[2]);
    // The other bike's dummy shares the template's material but keeps its own colour.
    EXPECT_EQ(colourOf(b->customizations[0].pieces[1]), b->customizations[0].pieces[1].textures[0]);

    // An outfit read from one body dresses another alike.
    b->SetCustomizationsFromData(&now);
    EXPECT_EQ(b->GetAllCustomizationData(), now);
    // The two dummies are dressed alike by now. Changing the source first makes them differ, so
    // the copy has something to prove.
    a->customizations[2].SelectCloth(0);
    b->CopyCustomizationsFromPlayer(a);
    EXPECT_EQ(b->GetAllCustomizationData(), a->GetAllCustomizationData());
    // Both bikes come from one template, so source and target carry the same object name in the
    // message.
    EXPECT_TRUE(logged("SkinSelector: Copied customizations from Driver Dummy to Driver Dummy"));
}

TEST_F(Dummies, ADummyIsDressedFromTheRegistryElseItKeepsItsLook) {
    ASSERT_TRUE(a && b);
    const Outfit look = b->GetAllCustomizationData();
    // The log keeps every earlier line, so this check for a missing message has to come before the
    // calls made with the flag on.
    b->isDummyCharacter = false;
    b->InitializeDummyWithPlayerCustomizations(3);
    EXPECT_FALSE(logged("SkinSelector: Attempting")) << "not a dummy: nothing at all";
    b->isDummyCharacter = true;
    b->InitializeDummyWithPlayerCustomizations(7);
    EXPECT_TRUE(logged("PlayerCustomizationManager: Total players stored: 0"));
    EXPECT_TRUE(logged("SkinSelector: No stored customization data found for player 7"));
    EXPECT_TRUE(logged("SkinSelector: Could not find customizations for player 7"));
    // A failed lookup leaves the dummy's clothes untouched rather than resetting them to a
    // default.
    EXPECT_EQ(b->GetAllCustomizationData(), look);

    PlayerCustomizationManager::RegisterPlayerCustomization(*world, 7, {{0, 0, 2}});
    // The second call shares category 0 with the first and adds category 2. Size 2 shows that the
    // whole list was swapped, since appending would give 3.
    PlayerCustomizationManager::RegisterPlayerCustomization(*world, 7, {{0, 1, 1}, {2, 1, 0}});
    ASSERT_NE(PlayerCustomizationManager::GetPlayerCustomizations(*world, 7), nullptr);
    EXPECT_EQ(PlayerCustomizationManager::GetPlayerCustomizations(*world, 7)->size(), 2u) << "the second replaces the first";
    EXPECT_EQ(PlayerCustomizationManager::GetPlayerCustomizations(*world, 8), nullptr);
    b->InitializeDummyWithPlayerCustomizations(7);
    EXPECT_TRUE(logged("SkinSelector: Found 2 customizations for player 7"));
    // Entries are numbered from zero in the log, so "Customization 1" is the second one
    // registered, {2, 1, 0}.
    EXPECT_TRUE(logged("  Customization 1: Index=2, Cloth=1, Texture=0"));
    const Outfit dressed = b->GetAllCustomizationData();
    EXPECT_EQ(dressed[0], (NetworkCustomizationData{0, 1, 1}));
    EXPECT_EQ(dressed[2], (NetworkCustomizationData{2, 1, 0}));
}

TEST(OutfitWire, AnOptionalOutfitIsAPresenceByteACountAndTwelveBytesEach) {
    const OptionalOutfit none;
    EXPECT_EQ(net::toBytes(none), net::Bytes({0}));
    const OptionalOutfit empty{Outfit{}};
    // Present but empty takes five bytes, the presence flag and a four-byte count of zero, so it
    // stays distinct from the single zero byte of an absent outfit.
    EXPECT_EQ(net::toBytes(empty), net::Bytes({1, 0, 0, 0, 0}));
    const OptionalOutfit one{Outfit{{2, -1, 300}}};
    // The total is 1 + 4 + 12 = 17 bytes, with integers in little-endian order. The piece -1
    // becomes four 0xFF bytes, and 300, which is 0x12C, becomes 2C 01 00 00. Out-of-range indices
    // therefore travel unchanged, and the range check happens when the outfit is applied.
    EXPECT_EQ(net::toBytes(one), net::Bytes({1, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0}));
    OptionalOutfit back;
    ASSERT_TRUE(net::fromBytes(net::toBytes(one), back));
    EXPECT_EQ(back.items, one.items);
    // A count beyond the bytes that follow is refused.
    EXPECT_FALSE(net::fromBytes(net::Bytes({1, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}), back));
    // The count bytes are all 0xFF and no entry follows, so the reader has to reject the count
    // instead of trying to read that many entries.
    EXPECT_FALSE(net::fromBytes(net::Bytes({1, 0xFF, 0xFF, 0xFF, 0xFF}), back));
}

}  // namespace
