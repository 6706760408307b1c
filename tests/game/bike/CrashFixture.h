#pragma once
// A host and clients on one loopback network for the crash parts: each world holds the bike test
// scene with a ragdoll registry; "Bike" objects get the passenger crash with a stand-in passenger
// seat whose fields the test sets on every peer.
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "engine/anim/Animator.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Registry.h"
#include "game/bike/RagdollActivator.h"
#include "game/character/TPSCameraController.h"
#include "game/world/PassengerRagdollActivator.h"
#include "game/world/RagdollManager.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "net/NetworkSession.h"

namespace crash_test {

using bike_test::kStep;

// The seat fields the passenger crash reads, without the seat's rules.
class StandInSeat : public engine::Component {
public:
    bool passengerSeatOccupied = false;
    std::uint64_t currentPassengerId = 0;
    engine::Ref<engine::GameObject> passengerCharacter;
};

inline void registerStandInSeat(engine::TypeRegistry& reg) {
    reg.add<StandInSeat>("StandInSeat")
        .field("passengerSeatOccupied", &StandInSeat::passengerSeatOccupied)
        .field("currentPassengerId", &StandInSeat::currentPassengerId)
        .field("passengerCharacter", &StandInSeat::passengerCharacter);
}

struct CrashPeers {
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<net::NetworkManager*> managers;
    bool withRegistry = true;

    // dedicated: the first peer is a server without a local client.
    explicit CrashPeers(int clients, bool dedicated = false) : network(net::LoopbackDesc{.seed = 5}) {
        bike_test::registerAll(reg);
        registerStandInSeat(reg);
        addPeer(dedicated ? Role::Server : Role::Host);
        for (int i = 0; i < clients; ++i) addPeer(Role::Client);
        settle(clients + (dedicated ? 0 : 1));
    }

    enum class Role { Host, Server, Client };

    void settle(int expected) {
        step(10);
        for (int i = 0; i < 200 && int(managers[0]->session().connectedClientIds().size()) < expected; ++i) step();
        step(5);
    }

    static engine::GameObject* makeBike(engine::World& w, const net::SpawnInfo& info) {
        engine::GameObject* go =
            w.instantiate("Bike", engine::InstantiateDesc{.position = info.position, .rotation = info.rotation});
        if (!go) return nullptr;
        auto* ra = go->getComponent<game::bike::RagdollActivator>();
        auto* c = go->getComponent<game::bike::MototrixControllerPro>();
        // The passenger crash beside the rider's, with a stand-in seat.
        auto& seat = go->addComponent<StandInSeat>();
        auto& pa = go->addComponent<game::world::PassengerRagdollActivator>();
        pa.driverRagdollActivator = engine::Ref<game::bike::RagdollActivator>(ra);
        pa.passengerRagdollPrefab = "RiderRagdoll";
        pa.passengerInteraction = engine::Ref<engine::Component>(&seat);
        if (c && c->bikeReferences.BikeModel)
            seat.passengerCharacter =
                w.createObject("Passenger Dummy", &c->bikeReferences.BikeModel->transform()).ref();
        return go;
    }

    engine::World& addPeer(Role role) {
        auto w = std::make_unique<engine::World>(engine::WorldDesc{
            .registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .name = "peer" + std::to_string(worlds.size()),
            .echoLog = false});
        w->device().setScreenSize(1920, 1080);
        game::setUpGameWorld(*w);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/bike_test.json");
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Bike Spawn") objects.erase(i);
        if (withRegistry)
            objects.push_back(engine::Json::parse(
                R"({"name": "RagdollManager", "components": [{"type": "NetworkObject"}, {"type": "RagdollManager"}]})"));
        objects.push_back(engine::Json::parse(R"({"name": "TPS Camera", "components": [{"type": "TPSCameraController"}]})"));
        // The scene's game manager hands the crash the third-person view.
        for (auto& o : objects)
            if (o["name"] == "Game Manager")
                for (auto& c : o["components"])
                    if (c["type"] == "GameManager_Tevro")
                        c["fields"]["tPSCameraController"] = {{"path", "TPS Camera"}, {"component", "TPSCameraController"}};
        EXPECT_TRUE(w->scenes().loadSceneFromJson(scene, "bike_test"));
        bike_test::useRidingBikeTemplate(*w);
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("Bike", &CrashPeers::makeBike);
        m.registerSceneObjects();  // the scene loaded before the network existed
        const net::Endpoint at{.address = "h", .port = 3};
        if (role == Role::Host) EXPECT_TRUE(m.startHost(at).ok);
        if (role == Role::Server) EXPECT_TRUE(m.startServer(at).ok);
        if (role == Role::Client) EXPECT_TRUE(m.startClient(at).ok);
        worlds.push_back(std::move(w));
        managers.push_back(&m);
        return *worlds.back();
    }

    // The third-person view of a peer: on until a crash on that peer takes it.
    game::character::TPSCameraController* view(std::size_t peer) const {
        return worlds[peer]->findFirstObjectOfType<game::character::TPSCameraController>(true);
    }

    void step(int frames = 1, const std::function<void()>& beforeFrame = {}) {
        for (int i = 0; i < frames; ++i) {
            if (beforeFrame) beforeFrame();
            for (auto& w : worlds) w->step(kStep);
            network.advance(kStep);
        }
    }
    void run(float seconds) { step(static_cast<int>(seconds / kStep + 0.5f)); }

    // A bike owned by `owner`, ridden (provider on) or parked (provider off) on its owner's peer.
    net::NetworkObjectId spawn(net::ClientId owner, bool ridden = true, glm::vec3 at = {0.0f, 0.45f, 0.0f}) {
        auto* no = managers[0]->spawnTemplate("Bike", {.owner = owner}, {.position = at});
        if (!no) return 0;
        const net::NetworkObjectId id = no->networkObjectId();
        step(5);
        for (std::size_t p = 0; p < worlds.size(); ++p)
            if (auto* provider = component<game::bike::BikeInputProvider>(p, id)) provider->setEnabled(ridden);
        step(2);
        return id;
    }

    template <class T>
    T* component(std::size_t peer, net::NetworkObjectId id) const {
        auto* no = managers[peer]->networkObject(id);
        return no ? no->getComponent<T>() : nullptr;
    }
    game::bike::RagdollActivator* crash(std::size_t peer, net::NetworkObjectId id) const {
        return component<game::bike::RagdollActivator>(peer, id);
    }
    game::world::PassengerRagdollActivator* passenger(std::size_t peer, net::NetworkObjectId id) const {
        return component<game::world::PassengerRagdollActivator>(peer, id);
    }
    game::world::RagdollManager* registry(std::size_t peer) const {
        return game::world::RagdollManager::Instance(*worlds[peer]);
    }
    // Seats `passenger` on the bike on every peer (the seat component's replication stand-in).
    void seat(net::NetworkObjectId id, net::ClientId passengerId, bool occupied = true) {
        for (std::size_t p = 0; p < worlds.size(); ++p)
            if (auto* s = component<StandInSeat>(p, id)) {
                s->passengerSeatOccupied = occupied;
                s->currentPassengerId = passengerId;
            }
    }
    std::size_t peerOf(net::ClientId client) const {
        for (std::size_t p = 0; p < managers.size(); ++p)
            if (managers[p]->session().isClient() && managers[p]->session().localClientId() == client) return p;
        return SIZE_MAX;
    }
    // The first enabled virtual camera in a ragdoll's hierarchy.
    static bool cameraOn(engine::GameObject* ragdoll) {
        if (!ragdoll) return false;
        auto* cam = ragdoll->getComponentInChildren<engine::VirtualCamera>(true);
        return cam && cam->enabled();
    }
    int count(std::size_t peer, std::string_view text) const {
        int n = 0;
        for (const auto& l : worlds[peer]->log().lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    bool logged(std::size_t peer, std::string_view text) const { return count(peer, text) > 0; }
};

// A contact report as the physics gives it: one point at `localPoint` of the bike's lean node.
inline engine::Collision hit(game::bike::RagdollActivator& ra, glm::vec3 localPoint, float impulsePerMass) {
    engine::Collision c;
    auto* lean = ra.bikeController->bikeReferences.LeanTransform.get();
    const glm::vec3 p = lean->transform().position() + lean->transform().rotation() * localPoint;
    c.contacts.push_back({.point = p, .normal = {0, 0, -1}});
    c.impulse = glm::vec3(0, 0, -1) * impulsePerMass * ra.bikeRigidbody->mass();
    return c;
}

}  // namespace crash_test
