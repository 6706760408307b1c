#pragma once
// What the driver and passenger seats share: player bodies, the seat zone, the exit probe and the
// HUD calls. The HUD parts (the game manager's context buttons and UI roots, the on-screen
// vehicle controls, the spawn menu) are reached by their registered method names, so a scene
// without one of them simply shows nothing.
#include <glm/glm.hpp>
#include <string_view>

#include "game/appearance/NetworkCustomizationData.h"
#include "net/NetworkManager.h"

namespace engine {
class Component;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace game::character {
class ButtonVirtual;
}

namespace game::world {

// A collider that counts in a seat zone: tagged "Player", on the object of a player's network
// object. Returns that object, or null.
engine::GameObject* playerBodyOfCollider(engine::Component& collider);
// The player object of `client` on this peer, or null.
engine::GameObject* playerBody(const net::NetworkSession* session, net::ClientId client);
engine::GameObject* localPlayerBody(const net::NetworkSession* session);

// The zone of a seat: the first trigger sphere on the seat's object (centre, world radius).
struct SeatZone {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    bool found = false;
};
SeatZone seatZoneOf(const engine::GameObject& seat);

// Where a rider leaving `seat` stands: 1.5 m to the seat's right and 0.5 m up, else the first of
// the left, behind and ahead that a standing character fits in; the right when none is free.
// Never a non-finite point (the seat's own position then).
glm::vec3 freeExitPosition(engine::World& world, const engine::Transform& seat);
inline constexpr float kExitSideDistance = 1.5f;
inline constexpr float kExitLift = 0.5f;

// The outfit the server sends with a seat call: the registry's, else the client's live body's
// (then registered); none without either.
appearance::OptionalOutfit serverOutfitOf(engine::World& world, const net::NetworkSession* session,
                                          net::ClientId client);
// Marks a seat dummy and dresses it: the call's outfit when it has entries, else the registry's.
void dressDummy(engine::World& world, engine::GameObject* dummy, net::ClientId client,
                const appearance::OptionalOutfit& outfit);

// The HUD, by method name.
void callManager(engine::World& world, std::string_view method);
game::character::ButtonVirtual* managerButton(engine::World& world, std::string_view field);
void setPlayerCamera(engine::World& world, bool enabled);
void setWheelieButton(engine::World& world, bool visible);
void setModMenuButton(engine::World& world, bool visible);
void setSuicideButton(engine::World& world, bool visible);

}  // namespace game::world
