// Name plates: the owner's name through the server's rule, the plate over the head or the
// vehicle's anchor, facing the camera, hidden from its owner and in vehicles; the menu's name
// entry widgets.
#include <gtest/gtest.h>

#include <regex>

#include "PlayerPeers.h"
#include "engine/core/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "game/menu/CharacterNameHandler_Net_Vehicle.h"
#include "game/menu/MenuRules.h"
#include "game/menu/NameSelect.h"
#include "game/menu/SavePlayerName.h"
#include "net/RpcId.h"

namespace appearance_test {
namespace {

using game::menu::CharacterNameHandler_Net_Vehicle;
using Plate = CharacterNameHandler_Net_Vehicle;

// Follows a player's name from the stored preference through the server to the plate text on the
// other peers, and the plate from the head to a vehicle's anchor and back. Names and vehicle
// changes are requested on the owner's copy, travel for a few steps and are then read on another
// peer, as the owner's own plate is hidden. The last part leaves the network out and checks the
// menu widgets that write the same "PlayerName" preference. In both parts a preference has to be
// set before the component that reads it starts.
std::string shown(Plate& p) {
    auto texts = p.plate()->getComponentsInChildren<engine::ui::Text>(true);
    return texts.empty() ? "<none>" : texts.front()->text;
}

TEST(NamePlates, NamesGoThroughTheServersRule) {
    PlayerPeers peers{3};
    // The three clients have no name, one that is too long and one with an invisible character.
    // They are set before the spawn, since that is when the name is sent.
    peers.worlds[1]->prefs().deleteKey("PlayerName");
    peers.worlds[2]->prefs().setString("PlayerName", std::string(70, 'a'));
    peers.worlds[3]->prefs().setString("PlayerName", "Ana\u200B");
    const auto p1 = peers.spawn(1), p2 = peers.spawn(2), p3 = peers.spawn(3);
    peers.step(3);
    ASSERT_NE(peers.get<Plate>(2, p1), nullptr);
    EXPECT_EQ(peers.get<Plate>(2, p1)->playerName.value().str(), "Player");  // until the name arrives
    peers.run(1.0f);
    for (std::size_t p = 0; p < 4; ++p) {
        const std::string random = peers.get<Plate>(p, p1)->playerName.value().str();
        std::smatch m;
        // With no stored name a random one is made; all four peers must show a number in this
        // form, so it is replicated and not rolled on each.
        ASSERT_TRUE(std::regex_match(random, m, std::regex("Player_([0-9]+)"))) << random;
        EXPECT_LE(std::stoi(m[1]), 9998);
        // The 70 letters are cut to 61.
        EXPECT_EQ(peers.get<Plate>(p, p2)->playerName.value().str(), std::string(61, 'a')) << p;
        EXPECT_EQ(peers.get<Plate>(p, p3)->playerName.value().str(), "Ana") << p;
    }
    EXPECT_EQ(shown(*peers.get<Plate>(1, p3)), "Ana");
    EXPECT_EQ(peers.worlds[1]->prefs().hasKey("PlayerName"), false);  // the random name is not stored

    // Later names: the same as another's gets a suffix; none at all is "Player"; blank stays blank.
    struct Case {
        std::optional<std::string> sent;
        std::string stored;
    };
    // The cases run in order on the same plate. "ana" clashes with client 3's "Ana", so case is
    // ignored when names are compared. The markup is kept as text, while the line break and U+202E
    // are removed.
    for (const Case& c : {Case{"ana", "ana (2)"}, Case{std::nullopt, "Player"}, Case{"   ", ""},
                          Case{"<color=#FF0000>Bia</color>\n\u202E", "<color=#FF0000>Bia</color>"}}) {
        EXPECT_TRUE(peers.get<Plate>(1, p1)->SetPlayerName(c.sent));
        peers.step(5);
        EXPECT_EQ(peers.get<Plate>(2, p1)->playerName.value().str(), c.stored) << c.stored;
        EXPECT_EQ(shown(*peers.get<Plate>(2, p1)), c.stored);
    }
    // Another player's plate: refused by the sender and by the server.
    EXPECT_FALSE(peers.get<Plate>(2, p1)->SetPlayerName("Forjado"));
    EXPECT_FALSE(peers.get<Plate>(2, p1)->ClearVehicle());
    peers.step(5);
    EXPECT_EQ(peers.get<Plate>(0, p1)->playerName.value().str(), "<color=#FF0000>Bia</color>");
}

TEST(NamePlates, CallIdsAreFixed) {
    PlayerPeers peers{0};
    const auto id = peers.spawn(0);
    auto* rpcs = peers.managers[0]->networkObject(id)->getComponent<Plate>();
    ASSERT_NE(rpcs, nullptr);
    std::vector<net::RpcId> ids;
    for (const auto& e : rpcs->rpcs()) ids.push_back(e->id);
    // Compares the order and the number of calls as well as their ids, so adding, removing or
    // renaming one shows up here.
    EXPECT_EQ(ids, (std::vector<net::RpcId>{1384729855u, 4096657169u, 711387382u}));
}

TEST(NamePlates, FollowTheHeadFaceTheCameraAndHideFromTheOwner) {
    PlayerPeers peers{1};
    peers.worlds[1]->prefs().setString("PlayerName", "Bia");
    const auto id = peers.spawn(1);
    peers.run(1.0f);
    // The object still exists for its owner and is just inactive, so plate() can be used on every
    // peer.
    EXPECT_FALSE(peers.get<Plate>(1, id)->plate()->activeSelf());  // its owner never sees it
    auto& owner = peers.get<Plate>(1, id)->gameObject();
    const float startX = owner.transform().position().x;
    // Moved on the owner's side; the host must follow, and the plate with it.
    owner.transform().setPosition(owner.transform().position() + glm::vec3(10, 0, 0));
    peers.run(1.0f);
    Plate& seen = *peers.get<Plate>(0, id);
    auto* plate = seen.plate();
    ASSERT_TRUE(plate->activeInHierarchy());
    auto* head = seen.gameObject().getComponent<engine::anim::Animator>()->getBoneTransform(engine::anim::HumanBone::Head);
    EXPECT_NEAR(seen.gameObject().transform().position().x, startX + 10.0f, 0.05f);
    const glm::vec3 over = plate->transform().position() - head->position();
    // The plate sits 0.25 above the head bone in world space, with no sideways shift.
    EXPECT_NEAR(glm::length(over - glm::vec3(0, 0.25f, 0)), 0.0f, 1e-3f);
    const glm::vec3 fromCamera = glm::normalize(plate->transform().position() -
                                                engine::Camera::main(*peers.worlds[0])->transform().position());
    // Its forward axis points away from the camera, along the line from camera to plate, so a dot
    // product near 1 means it faces the viewer.
    EXPECT_GT(glm::dot(plate->transform().forward(), fromCamera), 0.9999f);
    EXPECT_EQ(shown(seen), "Bia");
}

TEST(NamePlates, InAVehicleHiddenOrOnItsAnchor) {
    PlayerPeers peers{1};
    const auto id = peers.spawn(1);
    // The first vehicle has an anchor for plates, the second has none.
    auto* anchored = peers.spawnVehicle(true, {20, 0, 0});
    auto* bare = peers.spawnVehicle(false, {-20, 0, 0});
    peers.run(0.5f);
    Plate& mine = *peers.get<Plate>(1, id);
    Plate& seen = *peers.get<Plate>(0, id);

    // Each peer has its own object for the vehicle, so the host's pointer is turned into the
    // client's by its network id.
    mine.EnterVehicle(peers.managers[1]->networkObject(anchored->networkObjectId()));
    peers.step(5);
    EXPECT_FALSE(seen.plate()->activeSelf());  // hidden in vehicles by default
    mine.ExitVehicle();
    peers.step(5);
    EXPECT_TRUE(seen.plate()->activeSelf());

    // Set on the host's copy, as the peer that draws the plate decides whether to hide it.
    seen.hideInVehicle = false;
    struct Case {
        net::NetworkObject* vehicle;
        glm::vec3 at;
    };
    // With an anchor the plate goes to 1.9 above the vehicle, without one to the vehicle's own
    // position. The second case changes vehicles without leaving the first.
    for (const Case& c : {Case{anchored, {20, 1.9f, 0}}, Case{bare, {-20, 0, 0}}}) {
        mine.EnterVehicle(peers.managers[1]->networkObject(c.vehicle->networkObjectId()));
        peers.step(5);
        ASSERT_TRUE(seen.plate()->activeInHierarchy());
        EXPECT_NEAR(glm::length(seen.plate()->transform().position() - c.at), 0.0f, 1e-3f) << c.at.x;
        EXPECT_EQ(seen.plate()->transform().parent(), seen.vehicleAnchor());
    }
    // Entering no vehicle acts as leaving: the anchor is cleared and the plate hangs from the head
    // again.
    mine.EnterVehicle(nullptr);
    peers.step(5);
    EXPECT_EQ(seen.vehicleAnchor(), nullptr);
    EXPECT_EQ(seen.plate()->transform().parent()->gameObject().name(), "Head");

    // Ten vehicle calls a second per sender.
    for (int i = 0; i < 15; ++i) mine.ExitVehicle();
    peers.step(3);
    // The calls over the limit are logged together as one line.
    EXPECT_EQ(peers.logged(0, "ClearVehicleServerRpc from client 1 refused: over its call rate"), 1);
}

TEST(NamePlates, TheDespawnedPlayersPlateGoes) {
    PlayerPeers peers{1};
    const auto id = peers.spawn(1);
    peers.run(0.5f);
    // The reference turns null once the object is destroyed, where a plain pointer would dangle.
    // The plate is the client's, the despawn is the host's.
    engine::Ref<engine::GameObject> plate(peers.get<Plate>(1, id)->plate());
    peers.managers[0]->session().despawn(*peers.managers[0]->networkObject(id), true);
    peers.step(5);
    EXPECT_EQ(plate.get(), nullptr);
}

// The menu's name widgets on a bare world.
struct NameEntry : testing::Test {
    // Declared before the world, which keeps a pointer to it: members are destroyed in reverse
    // order, so the world goes first.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    engine::ui::InputField* field = nullptr;
    engine::GameObject* warning = nullptr;

    void SetUp() override {
        character_test::registerAll(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        field = &world->createObject("NomeJogador").addComponent<engine::ui::InputField>();
        warning = &world->createObject("AvisoNome");
        // Hidden at the start, so a test can tell that the widget turned it on.
        warning->setActive(false);
    }
    template <class W>
    W& add() {
        auto& w = field->gameObject().addComponent<W>();
        // References are set between adding the component and the step that starts it, since it
        // reads the field when it starts.
        w.nameInput = engine::Ref<engine::ui::InputField>(field);
        // Decided at compile time, as a widget without a warning member would not build otherwise.
        if constexpr (std::is_same_v<W, game::menu::NameSelect>) w.warning = engine::Ref<engine::GameObject>(warning);
        world->step(0.02f);
        return w;
    }
    bool logged(std::string_view text) const {
        // Compares the whole line, so a message with extra text does not count.
        for (const auto& l : world->log().lines())
            if (l.text == text) return true;
        return false;
    }
};

TEST_F(NameEntry, SaveNameStoresTheTrimmedNameOrWarns) {
    world->prefs().setString("PlayerName", "Bia");
    auto& select = add<game::menu::NameSelect>();
    // On starting, the widget fills the field with the stored name.
    EXPECT_EQ(field->getText(), "Bia");
    field->setText("   ");
    select.SaveName();
    EXPECT_TRUE(warning->activeSelf());
    EXPECT_TRUE(logged("?? Nome de usuário não pode ser vazio!"));
    // A blank name leaves the stored one in place and shows the warning.
    EXPECT_EQ(world->prefs().getString("PlayerName"), "Bia");
    field->setText("");
    // Spaces at both ends are trimmed before storing, and a good name hides the warning again.
    field->typeText("  Ana ");
    select.SaveName();
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_TRUE(logged("? Nome salvo: Ana"));
    EXPECT_EQ(world->prefs().getString("PlayerName"), "Ana");  // not the label's U+200B
}

TEST_F(NameEntry, SavePlayerNameStoresEveryEditAsTyped) {
    auto& save = add<game::menu::SavePlayerName>();
    EXPECT_EQ(field->getText(), "");
    // Starting without a stored name must not create the key.
    EXPECT_FALSE(world->prefs().hasKey("PlayerName"));
    field->typeText("Cau ");
    // Unlike the save button's widget, this one stores on each edit and keeps the trailing space.
    EXPECT_EQ(world->prefs().getString("PlayerName"), "Cau ");
    field->setText("");
    // Clearing the field stores an empty name and does not delete the key.
    EXPECT_TRUE(world->prefs().hasKey("PlayerName"));
    EXPECT_EQ(world->prefs().getString("PlayerName"), "");
    (void)save;
}

TEST_F(NameEntry, TheMenusSaveButtonStoresTheTypedName) {
    std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/menus.json");
    ASSERT_TRUE(world->scenes().loadSceneFromJson(engine::Json::parse(in), "menus"));
    world->step(0.02f);
    // The fixture has made a NomeJogador of its own at the root, so the scene's field is reached
    // by its path under Canvas.
    auto* typed = world->find("Canvas/NomeJogador")->getComponent<engine::ui::InputField>();
    auto* aviso = &world->find("Canvas")->transform().find("AvisoNome")->gameObject();
    ASSERT_FALSE(aviso->activeSelf());
    // Pressed with nothing typed, to show that the scene's button, widget and warning are wired
    // together.
    world->find("Canvas/SalvarNome")->getComponent<engine::ui::Button>()->press();
    EXPECT_TRUE(aviso->activeSelf());
    typed->typeText("Bia");
    world->find("Canvas/SalvarNome")->getComponent<engine::ui::Button>()->press();
    EXPECT_EQ(world->prefs().getString("PlayerName"), "Bia");
    EXPECT_TRUE(logged("? Nome salvo: Bia"));
    EXPECT_FALSE(aviso->activeSelf());
}

}  // namespace
}  // namespace appearance_test
