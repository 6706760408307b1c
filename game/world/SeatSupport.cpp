/*
 * Answers what both seats ask: whose body a collider is, where the seat's zone lies, where a
 * leaving rider can stand and which outfit a dummy wears; it also passes their HUD requests on. It
 * holds no state of its own. A missing session, player object or HUD part ends a call quietly with
 * null, an empty result or no action. serverOutfitOf picks the outfit on the server, and
 * dressDummy puts it on the dummy at the receiving peer.
 */
#include "game/world/SeatSupport.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Value.h"
#include "engine/core/World.h"
#include "game/appearance/PlayerCustomizationManager.h"
#include "game/appearance/SkinSelector.h"
#include "game/character/ButtonVirtual.h"
#include "game/character/TPSCameraController.h"
#include "game/character/TestTrueDeath_Online.h"
#include "game/world/GameManager_Tevro.h"
#include "physics/Physics.h"

namespace game::world {

engine::GameObject* playerBodyOfCollider(engine::Component& collider) {
    // The network object must sit on the collider's own object, so a tagged child collider of a
    // player gives null.
    if (!collider.compareTag("Player")) return nullptr;
    engine::GameObject& go = collider.gameObject();
    return go.getComponent<net::NetworkObject>() ? &go : nullptr;
}

engine::GameObject* playerBody(const net::NetworkSession* session, net::ClientId client) {
    if (!session) return nullptr;
    auto* no = dynamic_cast<net::NetworkObject*>(session->playerObject(client));
    return no ? &no->gameObject() : nullptr;
}

engine::GameObject* localPlayerBody(const net::NetworkSession* session) {
    return session ? playerBody(session, session->localClientId()) : nullptr;
}

SeatZone seatZoneOf(const engine::GameObject& seat) {
    for (auto* s : seat.getComponents<physics::SphereCollider>()) {
        if (!s->isTrigger()) continue;
        const engine::Transform& t = seat.transform();
        const glm::vec3 scale = glm::abs(t.lossyScale());
        // The largest axis scale stretches the radius: with scale (1, 2, 1) a 0.5 m sphere counts
        // as 1 m.
        const float k = std::max(scale.x, std::max(scale.y, scale.z));
        return {t.position() + t.rotation() * (s->center() * scale), s->radius() * k, true};
    }
    return {};
}

namespace {
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A standing character (0.3 m radius, 1.8 m tall) fits with its feet at `p`.
bool standingRoom(engine::World& world, glm::vec3 p) {
    // The sphere centres lie 0.35 m and 1.5 m above `p`, so the capsule spans 0.05 m to 1.8 m; the
    // gap keeps a floor at `p` from counting as an obstacle. Triggers are ignored, or the seat's
    // own zone could block the exits.
    constexpr float r = 0.3f;
    return !physics::checkCapsule(world, p + glm::vec3(0, r + 0.05f, 0), p + glm::vec3(0, 1.8f - r, 0), r,
                                  physics::kDefaultQueryMask, physics::QueryTriggers::Ignore);
}
}  // namespace

glm::vec3 freeExitPosition(engine::World& world, const engine::Transform& seat) {
    const glm::vec3 origin = seat.position();
    // A broken seat transform would spread NaN into the candidates below, so the world origin is
    // returned instead.
    if (!finite(origin)) return glm::vec3(0.0f);
    const glm::vec3 up(0.0f, kExitLift, 0.0f);
    // The order is the preference. For an unrotated seat at (0, 1, 0) the first probe is (1.5,
    // 1.5, 0), to its right and lifted.
    const glm::vec3 sides[] = {seat.right() * kExitSideDistance, -seat.right() * kExitSideDistance,
                               -seat.forward() * 2.0f, seat.forward() * 2.0f};
    for (const glm::vec3& side : sides) {
        const glm::vec3 p = origin + side + up;
        if (finite(p) && standingRoom(world, p)) return p;
    }
    // No side had room, so the right one is used without a further probe.
    const glm::vec3 fallback = origin + sides[0] + up;
    return finite(fallback) ? fallback : origin;
}

// The outfit the server sends with a seat call: the registry's, else the sender's live body's
// (then registered); none without either.
appearance::OptionalOutfit serverOutfitOf(engine::World& world, const net::NetworkSession* session,
                                          net::ClientId client) {
    if (const auto* stored = appearance::PlayerCustomizationManager::GetPlayerCustomizations(world, client))
        return {*stored};
    engine::GameObject* body = playerBody(session, client);
    if (!body) return {};
    for (auto* skin : body->getComponentsInChildren<appearance::SkinSelector>(true)) {
        // A dummy wears what a seat call gave it, so it cannot stand for the client's own outfit.
        if (skin->isDummyCharacter) continue;
        appearance::Outfit outfit = skin->GetAllCustomizationData();
        // Registered before the move below empties `outfit`; a later call then finds it in the
        // registry.
        appearance::PlayerCustomizationManager::RegisterPlayerCustomization(world, client, outfit);
        return {std::move(outfit)};
    }
    return {};
}

// Dresses a seat dummy: the call's outfit when it has entries, else the registry's entry.
void dressDummy(engine::World& world, engine::GameObject* dummy, net::ClientId client,
                const appearance::OptionalOutfit& outfit) {
    if (!dummy) return;
    auto* skin = dummy->getComponent<appearance::SkinSelector>();
    if (!skin) return;
    skin->isDummyCharacter = true;
    // An outfit that is present but empty falls back to the registry, just like a missing one.
    if (outfit.items && !outfit.items->empty()) skin->SetCustomizationsFromData(&*outfit.items);
    else skin->SetCustomizationsFromData(appearance::PlayerCustomizationManager::GetPlayerCustomizations(world, client));
}

void callManager(engine::World& world, std::string_view method) {
    if (auto* gm = GameManager_Tevro::Instance(world)) gm->sendMessage(method);
}

// Reads the field by name through the registry. A missing field, a value that is not a component
// reference and a component of another class each give null.
game::character::ButtonVirtual* managerButton(engine::World& world, std::string_view field) {
    auto* gm = GameManager_Tevro::Instance(world);
    if (!gm) return nullptr;
    auto v = world.registry().getField(*gm, field);
    if (!v) return nullptr;
    if (auto* c = std::get_if<engine::Ref<engine::Component>>(&v->v))
        return dynamic_cast<game::character::ButtonVirtual*>(c->get());
    return nullptr;
}

void setPlayerCamera(engine::World& world, bool enabled) {
    auto* gm = GameManager_Tevro::Instance(world);
    if (!gm) return;
    auto v = world.registry().getField(*gm, "tPSCameraController");
    if (!v) return;
    auto* c = std::get_if<engine::Ref<engine::Component>>(&v->v);
    auto* cam = c ? dynamic_cast<game::character::TPSCameraController*>(c->get()) : nullptr;
    if (!cam) return;
    if (enabled) cam->EnablePlayerCamera();
    else cam->DisablePlayerCamera();
}

namespace {
void callFirst(engine::World& world, std::string_view type, std::string_view method, const engine::Value* arg) {
    // When several objects match, the first one found gets the call and the rest are left alone.
    auto found = world.findObjectsOfType(type, true);
    if (found.empty()) return;
    if (arg) world.registry().invoke(*found.front(), method, *arg);
    else world.registry().invoke(*found.front(), method);
}
}  // namespace

void setWheelieButton(engine::World& world, bool visible) {
    callFirst(world, "VehicleMobileUi", visible ? "ShowWheelieButton" : "HideWheelieButton", nullptr);
}

void setModMenuButton(engine::World& world, bool visible) {
    const engine::Value v(visible);
    callFirst(world, "ModMenuSpawner", "SetModMenuButtonVisible", &v);
}

void setSuicideButton(engine::World& world, bool visible) {
    if (auto* t = game::character::TestTrueDeath_Online::Instance(world)) t->SetSuicideButtonVisible(visible);
}

}  // namespace game::world
