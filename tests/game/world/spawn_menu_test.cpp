// The vehicle spawn menu on a host and two clients: placement, one vehicle per player, the
// server's checks, the catalogue and the cards.
#include <gtest/gtest.h>

#include "../character/NetFixture.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/world/GarageCardUI.h"
#include "game/world/ModMenuSpawner.h"
#include "game/world/NetworkPrefabsList.h"
#include "game/world/VehicleRiders.h"
#include "physics/Components.h"

namespace {

using character_test::NetPeers;
using game::world::ModMenuSpawner;
using game::world::NetworkPrefabEntry;

// A vehicle's seats as the menu sees them.
struct FakeRiders : engine::Component, game::world::VehicleRiders {
    bool riding = false;
    int putOut = 0;
    std::function<void()> onPutOut;
    bool hasRiders() const override { return riding; }
    // Riding is cleared before the callback runs, so onPutOut sees a vehicle that already reports
    // no riders. The count lets a test tell one call from several.
    void putRidersOut() override {
        ++putOut;
        riding = false;
        if (onPutOut) onPutOut();
    }
};

// A mask with only bit 0 set. The host's ground search needs a non-zero mask; the slope test sets
// it to 0 to get the path without ground.
constexpr int kDefaultLayerBit = 1;

// Peer 0 is the host and peers 1 and 2 are the clients. The tests use the same number as peer
// index and as client id, so request(1, ...) is answered by vehicleOf(1).
struct Menu : ::testing::Test {
    NetPeers peers{2};
    // The entry without a prefab is dropped when the menu builds its list, so the indexes a
    // request uses are Scooter 0, Van 1 and Cart 2, not the positions in this vector.
    std::vector<NetworkPrefabEntry> catalogue = {
        {.Prefab = "Scooter", .Icon = "scooter icon", .IndividualHeightOffset = 0.5f},
        {.Prefab = "", .Icon = "lost icon"},
        {.Prefab = "Van", .Icon = "", .IndividualHeightOffset = 1.25f},
        {.Prefab = "Cart"}};  // known only through the menu
    // One id serves all peers: each manager resolves it to its own copy of the menu.
    net::NetworkObjectId menuId = 0;

    // Templates are registered on every peer before the host spawns the menu, because a client
    // builds its copy from its own template. The five steps give the spawn time to reach the
    // clients.
    void SetUp() override {
        for (std::size_t i = 0; i < peers.worlds.size(); ++i) setUpPeer(i);
        auto* no = peers.managers[0]->spawnTemplate("Menu");
        ASSERT_NE(no, nullptr);
        menuId = no->networkObjectId();
        peers.step(5);
    }

    void setUpPeer(std::size_t i) {
        engine::World& w = *peers.worlds[i];
        // Only these two names get a factory here. Cart is left out on purpose for the tests: the
        // menu has to register it, and no object can come from it.
        for (const char* name : {"Scooter", "Van"})
            peers.managers[i]->registerTemplate(name, [name](engine::World& world, const net::SpawnInfo& info) {
                auto& go = world.createObject(name);
                go.transform().setPosition(info.position);
                go.transform().setRotation(info.rotation);
                go.addComponent<net::NetworkObject>();
                go.addComponent<FakeRiders>();
                return &go;
            });
        // The factory reads the fixture's catalogue through this when the menu is spawned, not
        // when it is registered, so a change made before the spawn would still count.
        peers.managers[i]->registerTemplate("Menu", [this](engine::World& world, const net::SpawnInfo&) {
            auto& go = world.createObject("ModMenuSpawner");
            go.setActive(false);  // fields in place before it wakes
            auto& list = go.addComponent<game::world::NetworkPrefabsList>();
            list.PrefabList = catalogue;
            go.addComponent<net::NetworkObject>();
            auto& m = go.addComponent<ModMenuSpawner>();
            m.networkPrefabsSource = engine::Ref<game::world::NetworkPrefabsList>(&list);
            m.groundMask = kDefaultLayerBit;
            auto& panel = world.createObject("Panel");
            m.buttonPanel = panel.ref();
            m.cardPrefab = "GarageCard";
            auto& content = world.createObject("Menu Content");
            m.menuContent = content.ref();
            m.categoryTitle = &content.addComponent<engine::ui::Text>();
            go.setActive(true);
            return &go;
        });
        (void)w;
    }

    // Returns null if the peer has no object under menuId. The other helpers dereference the
    // result directly, so they may only be used while that peer still has its menu.
    ModMenuSpawner* menu(std::size_t peer) {
        auto* no = peers.managers[peer]->networkObject(menuId);
        return no ? no->getComponent<ModMenuSpawner>() : nullptr;
    }
    // A player character of `client` at `at`, facing `yawDeg` about up.
    engine::GameObject& player(net::ClientId client, glm::vec3 at, float yawDeg = 0.0f) {
        auto* c = peers.spawn(client, at);
        EXPECT_NE(c, nullptr);
        c->transform().setRotation(engine::quat::euler(0.0f, yawDeg, 0.0f));
        // A kinematic body isn't moved by gravity, so the character stays exactly at the given
        // position and the expected spawn points can be worked out from it.
        auto* body = c->getComponent<physics::Rigidbody>();
        if (body) body->setIsKinematic(true);
        peers.step(3);
        return c->gameObject();
    }
    // The host's copy of the menu vehicle of `client`, or null.
    engine::GameObject* vehicleOf(net::ClientId client) {
        // The map holds network ids, not pointers, so there are two ways to get null: the client
        // has no entry, or its id no longer resolves to an object on the host.
        const auto& map = menu(0)->spawnedVehicles();
        auto it = map.find(client);
        if (it == map.end()) return nullptr;
        auto* no = peers.managers[0]->networkObject(it->second);
        return no ? &no->gameObject() : nullptr;
    }
    // Counts what the peer's session really holds instead of asking the menu's map, so a duplicate
    // or a left-over vehicle shows up even when the map looks right.
    std::size_t spawnedNamed(std::size_t peer, std::string_view name) {
        std::size_t n = 0;
        for (const auto& [id, o] : peers.managers[peer]->session().spawnedObjects())
            if (auto* no = dynamic_cast<net::NetworkObject*>(o); no && no->gameObject().name() == name) ++n;
        return n;
    }
    // Calls the server RPC directly and so bypasses the cooldown check in TrySpawn; only the
    // server's own checks apply. The three steps carry the call to the host and the result back.
    void request(std::size_t peer, int cat, int prefab) {
        menu(peer)->RequestVehicleSpawnServerRpc()(cat, prefab);
        peers.step(3);
    }
};

TEST_F(Menu, SpawnsFiveMetresAheadOnTheGroundAndEveryOtherOneThreeMetresRight) {
    // With yaw 0 the character faces +z, so five metres ahead of z = -20 is z = -15, with x
    // unchanged at 60.
    player(0, {60.0f, 0.02f, -20.0f});
    request(0, 0, 0);
    engine::GameObject* first = vehicleOf(0);
    ASSERT_NE(first, nullptr);
    // Ground top at 0: + heightOffset 0.1 + the entry's 0.5.
    EXPECT_NEAR(first->transform().position().x, 60.0f, 1e-3f);
    EXPECT_NEAR(first->transform().position().y, 0.6f, 1e-3f);
    EXPECT_NEAR(first->transform().position().z, -15.0f, 1e-3f);
    // Long enough for the server's cooldown to pass; otherwise the second request would be
    // dropped.
    peers.run(1.1f);
    request(0, 0, 1);
    engine::GameObject* second = vehicleOf(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "Van");
    // The sideways shift alternates per request: 60 + 3 = 63.
    EXPECT_NEAR(second->transform().position().x, 63.0f, 1e-3f) << "the second request shifts to the right";
    // Ground 0 + height offset 0.1 + the Van's 1.25 = 1.35.
    EXPECT_NEAR(second->transform().position().y, 1.35f, 1e-3f) << "its own entry's offset";
    EXPECT_NEAR(second->transform().position().z, -15.0f, 1e-3f);
    for (std::size_t p = 1; p < peers.worlds.size(); ++p) EXPECT_EQ(spawnedNamed(p, "Van"), 1u) << "peer " << p;
}

TEST_F(Menu, TiltsTheCharactersHeadingToTheSlopeAndKeepsTheRawPointWithoutGround) {
    // A 20 degree slope under the point 5 m ahead of a character facing +x.
    auto& slope = peers.worlds[0]->createObject("Slope");
    // Yaw 90 turns the character to +x, so the point five metres ahead of x = 50 lies right at the
    // centre of this box.
    slope.transform().setPosition({55.0f, 1.0f, 0.0f});
    slope.transform().setRotation(engine::quat::euler(0.0f, 0.0f, 20.0f));
    slope.addComponent<physics::BoxCollider>().setSize({10.0f, 0.2f, 10.0f});
    engine::GameObject& character = player(0, {50.0f, 0.02f, 0.0f}, 90.0f);
    request(0, 0, 0);
    engine::GameObject* v = vehicleOf(0);
    ASSERT_NE(v, nullptr);
    const glm::vec3 up = engine::quat::up(v->transform().rotation());
    const glm::vec3 normal = engine::quat::up(engine::quat::euler(0.0f, 0.0f, 20.0f));
    EXPECT_NEAR(glm::dot(up, normal), 1.0f, 1e-4f) << "the vehicle stands on the slope";
    const glm::vec3 fwd = engine::quat::rotate(v->transform().rotation(), {0.0f, 0.0f, 1.0f});
    // Following a 20 degree slope leaves a horizontal part of cos 20 = 0.94, hence the bound of
    // 0.9 instead of 1.
    EXPECT_GT(fwd.x, 0.9f) << "heading kept";
    EXPECT_NEAR(v->transform().position().x, 55.0f, 1e-3f);
    // On the flat ground the Scooter would stand at 0.6, so a height above 0.8 shows that the
    // slope was found first.
    EXPECT_GT(v->transform().position().y, 0.8f);

    // No layer in the mask: the raw forward point, the character's rotation, plus the entry's offset.
    peers.run(1.1f);
    // Changed on the host alone, since the server works out the placement.
    menu(0)->groundMask = 0;
    request(0, 0, 0);
    v = vehicleOf(0);
    ASSERT_NE(v, nullptr);
    const engine::Transform& t = character.transform();
    // Only the entry's 0.5 is added here; the general height offset of 0.1 belongs to a ground
    // hit. The 3 m appear because this is the second request.
    const glm::vec3 expected = t.position() + t.forward() * 5.0f + t.right() * 3.0f + glm::vec3(0.0f, 0.5f, 0.0f);
    EXPECT_NEAR(glm::distance(v->transform().position(), expected), 0.0f, 1e-3f) << "3 m to the right, raw height";
    EXPECT_NEAR(engine::quat::dot(v->transform().rotation(), engine::quat::euler(0.0f, 90.0f, 0.0f)), 1.0f, 1e-4f);
}

TEST_F(Menu, AReplacementPutsTheRidersOutAndTheOldVehicleGoesTheNextFrame) {
    player(1, {60.0f, 0.02f, -20.0f});
    request(1, 0, 0);
    engine::GameObject* old = vehicleOf(1);
    ASSERT_NE(old, nullptr);
    const net::NetworkObjectId oldId = old->getComponent<net::NetworkObject>()->networkObjectId();
    EXPECT_EQ(old->getComponent<net::NetworkObject>()->ownerClientId(), 1u) << "owned by the player";
    old->getComponent<FakeRiders>()->riding = true;
    // The Ref turns null when the object is destroyed, which is what the checks below observe. The
    // plain pointer can't be used for that.
    engine::Ref<engine::GameObject> oldRef = old->ref();
    peers.run(1.1f);
    // Sent by hand because request() steps three frames and would run past the single frame in
    // which the old and new vehicles both exist.
    menu(1)->RequestVehicleSpawnServerRpc()(0, 1);
    peers.worlds[1]->step(character_test::kStep);
    // The frame the server handles the call in.
    for (int i = 0; i < 10 && oldRef->getComponent<FakeRiders>()->putOut == 0; ++i) {
        peers.network.advance(character_test::kStep);
        peers.worlds[0]->step(character_test::kStep);
    }
    ASSERT_NE(oldRef.get(), nullptr) << "the old vehicle stays for the frame the new one spawns";
    EXPECT_EQ(spawnedNamed(0, "Van"), 1u);
    EXPECT_EQ(oldRef->getComponent<FakeRiders>()->putOut, 1) << "riders out first";
    peers.worlds[0]->step(character_test::kStep);
    EXPECT_EQ(oldRef.get(), nullptr) << "gone the next frame";
    peers.step(3);
    for (std::size_t p = 0; p < peers.worlds.size(); ++p) {
        EXPECT_EQ(peers.managers[p]->networkObject(oldId), nullptr) << "peer " << p;
        EXPECT_EQ(spawnedNamed(p, "Scooter"), 0u) << "peer " << p;
        EXPECT_EQ(spawnedNamed(p, "Van"), 1u) << "peer " << p;
    }
    // The new vehicle replaces the client's entry instead of adding a second one.
    EXPECT_EQ(menu(0)->spawnedVehicles().size(), 1u);
}

TEST_F(Menu, OutOfRangeIndexesAndGapsSpawnNothingAndKeepTheCurrentVehicle) {
    player(1, {60.0f, 0.02f, -20.0f});
    request(1, 0, 0);
    engine::GameObject* current = vehicleOf(1);
    ASSERT_NE(current, nullptr);
    // There is one category with three entries, so {1, 0} and {0, 3} are the first indexes past
    // the end. The INT32 limits cover extreme values.
    const struct {
        int cat, prefab;
    } bad[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 3}, {INT32_MIN, INT32_MAX},
               {0, 2}};  // "Cart": in the catalogue, but no template can make it
    for (const auto& b : bad) {
        // Waiting out the cooldown before each call makes sure that a refusal comes from the index
        // check and not from the timing.
        peers.run(1.1f);
        request(1, b.cat, b.prefab);
        // Comparing pointers also catches a vehicle that was replaced by another of the same kind.
        EXPECT_EQ(vehicleOf(1), current) << b.cat << ", " << b.prefab;
    }
    EXPECT_EQ(spawnedNamed(0, "Scooter") + spawnedNamed(0, "Van"), 1u);
}

TEST_F(Menu, TheCooldownHoldsOnTheClientAndOnTheServer) {
    player(1, {60.0f, 0.02f, -20.0f});
    // Two taps within a second send one request (the server would take both here).
    menu(0)->spawnCooldown = 0.0f;
    // TrySpawn is the path that includes the client's own cooldown. With the server's set to 0,
    // only the client can hold back the second tap.
    menu(1)->TrySpawn(0, 0);
    peers.step(5);
    menu(1)->TrySpawn(0, 1);
    peers.step(5);
    EXPECT_EQ(spawnedNamed(0, "Scooter"), 1u);
    EXPECT_EQ(spawnedNamed(0, "Van"), 0u);
    // A client that skips its own check: the server takes one call a second.
    menu(0)->spawnCooldown = 1.0f;
    peers.run(1.1f);
    // Both calls skip the client's check. The Van is accepted, and the Scooter right after it
    // falls within the server's second, so the Van remains.
    request(1, 0, 1);
    request(1, 0, 0);
    EXPECT_NE(vehicleOf(1), nullptr);
    EXPECT_EQ(vehicleOf(1)->name(), "Van");
    peers.run(1.0f);
    request(1, 0, 0);
    EXPECT_EQ(vehicleOf(1)->name(), "Scooter") << "accepted again after the cooldown";
}

TEST_F(Menu, ARequestWithoutAPlayerObjectIsLoggedAndIgnored) {
    // player() was never called for client 2, so the server knows the sender but finds no
    // character to place a vehicle in front of.
    request(2, 0, 0);
    EXPECT_TRUE(peers.logged(0, "Player 2 não encontrado!"));
    EXPECT_TRUE(menu(0)->spawnedVehicles().empty());
}

TEST_F(Menu, TheCatalogueSkipsEntriesWithoutATemplateAndTheCardsKeepTheirIndexes) {
    for (std::size_t p = 0; p < peers.worlds.size(); ++p)
        EXPECT_TRUE(peers.logged(p, "⚠️ Entrada sem prefab (ícone: lost icon) ignorada.")) << "peer " << p;
    ModMenuSpawner& m = *menu(1);
    ASSERT_EQ(m.categories.size(), 1u);
    EXPECT_EQ(m.categories[0].name, "Veículos");
    // The gap has closed: Cart is fourth in the source list but has index 2 here.
    EXPECT_EQ(m.categories[0].prefabs, (std::vector<std::string>{"Scooter", "Van", "Cart"}));
    EXPECT_EQ(m.categoryTitle->text, "Veículos");
    for (std::size_t p = 0; p < peers.worlds.size(); ++p)
        EXPECT_TRUE(peers.managers[p]->session().isTemplateRegistered(net::NetworkManager::templateIdOf("Cart")))
            << "every peer knows the catalogue's templates, peer " << p;
    // The catalogue's cards: title and image, neither catching touches; no image, no thumbnail.
    const auto& cards = m.buttonPanel->transform().children();
    ASSERT_EQ(cards.size(), 3u);
    auto* scooter = cards[0]->gameObject().getComponent<game::world::GarageCardUI>();
    auto* van = cards[1]->gameObject().getComponent<game::world::GarageCardUI>();
    ASSERT_TRUE(scooter && van);
    EXPECT_EQ(scooter->title->text, "Scooter");
    EXPECT_FALSE(scooter->title->raycastTarget);
    EXPECT_EQ(scooter->thumb->sprite, "scooter icon");
    EXPECT_TRUE(scooter->thumb->enabled());
    EXPECT_TRUE(scooter->thumb->preserveAspect);
    EXPECT_FALSE(scooter->thumb->raycastTarget);
    EXPECT_FALSE(van->thumb->enabled());
    // A category with a hole: the cards skip it, the tap of the last one names index 2.
    for (std::size_t p = 0; p < peers.worlds.size(); ++p)
        menu(p)->categories.push_back({.name = "Extra", .prefabs = {"Scooter", "", "Van"}, .icons = {"a"}});
    // The category was added on every peer because the server looks the index up in its own list.
    // Its icons hold one entry for three prefabs, so the Van's index has none.
    m.BuildCardsForCategory(1);
    peers.step(1);
    std::vector<std::string> names;
    for (engine::Transform* t : m.buttonPanel->transform().children()) names.push_back(t->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Card Scooter", "Card Van"}));
    player(1, {60.0f, 0.02f, -20.0f});
    // The second card stands for prefab index 2. If it sent its position among the cards, 1, the
    // request would hit the hole and nothing would spawn.
    m.buttonPanel->transform().children()[1]->gameObject().getComponent<engine::ui::Button>()->onClick.invoke();
    peers.step(3);
    EXPECT_EQ(vehicleOf(1)->name(), "Van");
    // Ground 0 + height offset 0.1, without the Van's 1.25 from the catalogue.
    EXPECT_NEAR(vehicleOf(1)->transform().position().y, 0.1f, 1e-3f) << "no catalogue offset outside its category";
    EXPECT_FALSE(m.menuContent->activeSelf()) << "a tap closes the menu";
}

TEST_F(Menu, ALeaversVehicleGoesAfterItsRidersAndARiddenVehicleReturnsToItsSpawner) {
    player(1, {60.0f, 0.02f, -20.0f});
    player(2, {70.0f, 0.02f, -20.0f});
    request(1, 0, 0);
    request(2, 0, 1);
    engine::GameObject* vehicle = vehicleOf(2);
    ASSERT_NE(vehicle, nullptr);
    // Client 1 rides client 2's vehicle, then leaves it.
    auto* no = vehicle->getComponent<net::NetworkObject>();
    auto* riders = vehicle->getComponent<FakeRiders>();
    riders->riding = true;
    // Ownership is moved by hand, as a rider taking the seat would cause. While riding is true the
    // menu must leave the new owner in place.
    peers.managers[0]->session().changeOwnership(*no, 1);
    peers.step(3);
    EXPECT_EQ(no->ownerClientId(), 1u) << "the rider keeps it while riding";
    riders->riding = false;
    // Server ownership with nobody riding is the state in which the menu hands the vehicle back to
    // its spawner.
    peers.managers[0]->session().changeOwnership(*no, net::kServerClientId);
    peers.step(3);
    EXPECT_EQ(no->ownerClientId(), 2u) << "back to the player who spawned it";

    engine::Ref<engine::GameObject> ones = vehicleOf(1)->ref();
    ones->getComponent<FakeRiders>()->riding = true;
    bool outWhileThere = false;
    // Records the state at the moment of the call, since afterwards the vehicle is gone. The
    // lambda refers to locals, so it may only run while this test body does.
    ones->getComponent<FakeRiders>()->onPutOut = [&] { outWhileThere = ones.get() && ones->getComponent<net::NetworkObject>()->isSpawned(); };
    peers.managers[1]->shutdown();
    peers.step(3);
    EXPECT_TRUE(outWhileThere) << "the riders are put out while the vehicle is still spawned";
    EXPECT_EQ(ones.get(), nullptr) << "the leaver's vehicle goes";
    EXPECT_EQ(menu(0)->spawnedVehicles().count(1), 0u);
    EXPECT_NE(vehicleOf(2), nullptr) << "the other player's vehicle stays";
}

}  // namespace
