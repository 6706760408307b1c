/*
 * Keeps a name plate above a player, on foot or in a vehicle. The owner sends its name shortly
 * after spawn; the server cleans it and writes the replicated value, whose change callback
 * refreshes the text. Vehicle changes travel the same way, and their callback resolves the anchor
 * before visibility, because hiding depends on the resolved vehicle. Each peer creates its own
 * plate and places it in lateUpdate.
 */
#include "game/menu/CharacterNameHandler_Net_Vehicle.h"

#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Graphic.h"
#include "game/menu/MenuRules.h"
#include "physics/Physics.h"

namespace game::menu {

namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// Tests the node itself before its children, so the start object can match, and with duplicate
// names the first in depth-first order wins. Null when nothing matches.
engine::Transform* findDepthFirst(engine::Transform& t, std::string_view name) {
    if (t.gameObject().name() == name) return &t;
    for (auto* c : t.children())
        if (auto* found = findDepthFirst(*c, name)) return found;
    return nullptr;
}

}  // namespace

void CharacterNameHandler_Net_Vehicle::awake() { cam_ = engine::Camera::main(world()); }

// A custom anchor wins over the head bone. Null means neither exists, and callers fall back to
// this object's own transform.
engine::Transform* CharacterNameHandler_Net_Vehicle::characterAnchor() const {
    if (auto* a = customAnchor.get()) return &a->transform();
    if (auto* h = headBone_.get()) return &h->transform();
    return nullptr;
}

engine::Transform* CharacterNameHandler_Net_Vehicle::vehicleAnchor() const {
    auto* a = vehicleAnchor_.get();
    return a ? &a->transform() : nullptr;
}

// The vehicle branch uses only vehicleVerticalOffset. On foot with no anchor, the default offset
// puts the plate 1.8 + 0.25 = 2.05 above the object's origin.
glm::vec3 CharacterNameHandler_Net_Vehicle::GetAnchorWorldPos() const {
    if (auto* v = vehicleAnchor()) return v->position() + kUp * vehicleVerticalOffset;
    const auto* anchor = characterAnchor();
    const glm::vec3 base = anchor ? anchor->position() : transform().position() + kUp * 1.8f;
    return base + kUp * verticalOffset;
}

void CharacterNameHandler_Net_Vehicle::onNetworkSpawn() {
    if (isOwner()) invoke("SendNameToServer", 0.25f);
    if (!customAnchor.get())
        for (auto* a : getComponentsInChildren<engine::anim::Animator>()) {
            if (!a->isActiveAndEnabled()) continue;
            if (a->isHuman())
                if (auto* head = a->getBoneTransform(engine::anim::HumanBone::Head))
                    headBone_ = engine::Ref<engine::GameObject>(&head->gameObject());
            // Only the first active animator is examined. If it is not humanoid, headBone_ stays
            // empty and the anchor fallbacks apply.
            break;
        }
    // The plate_ check keeps a repeated spawn from creating a second plate.
    if (!NamePlatePrefab.empty() && !plate_.get()) {
        if (auto* go = world().instantiate(NamePlatePrefab, {.position = GetAnchorWorldPos(),
                                                             .rotation = glm::quat(1, 0, 0, 0)})) {
            plate_ = engine::Ref<engine::GameObject>(go);
            // A negative lookup result becomes layer 0.
            go->setLayerRecursively(std::max(0, physics::nameToLayer(world(), "Default")));
            if (auto texts = go->getComponentsInChildren<engine::ui::Text>(true); !texts.empty())
                textUI_ = engine::Ref<engine::ui::Text>(texts.front());
            // The callback below reports only later changes, so the current name is shown by hand.
            showName();
        } else {
            world().log().error("[CharacterNameHandler] Plate template not found: " + NamePlatePrefab);
        }
    }
    // Tokens are not reset on despawn, so spawning again does not subscribe twice.
    if (nameToken_ < 0) nameToken_ = playerName.onChanged.add([this](const auto&, const auto&) { showName(); });
    if (vehicleToken_ < 0)
        vehicleToken_ = currentVehicleRef.onChanged.add([this](const auto&, const auto&) {
            ResolveVehicleAnchorAndReparent();
            ApplyVisibility();
        });
    // Handles a vehicle reference that was already set before the callback was added.
    ResolveVehicleAnchorAndReparent();
    ApplyVisibility();
}

void CharacterNameHandler_Net_Vehicle::showName() {
    if (auto* t = textUI_.get()) t->text = playerName.value().str();
}

void CharacterNameHandler_Net_Vehicle::SendNameToServer() {
    auto& prefs = world().prefs();
    // The random fallback is not stored in the preferences, so a later call can produce a
    // different name.
    const std::string name = prefs.hasKey("PlayerName")
                                 ? prefs.getString("PlayerName")
                                 : "Player_" + std::to_string(world().random().range(0, 9999));
    SetPlayerName(name);
}

void CharacterNameHandler_Net_Vehicle::onSetName(const net::RpcContext&, const std::optional<std::string>& n) {
    if (!isServer()) return;
    // An absent name becomes plain "Player" without being compared with the names in use.
    if (!n) {
        playerName = net::FixedText<61>("Player");
        return;
    }
    std::vector<std::string> taken;
    if (auto* s = session())
        for (const auto& [client, id] : s->playerObjects()) {
            auto* po = s->playerObject(client);
            // The caller's own object is skipped, otherwise sending the same name again would
            // collide with itself.
            if (!po || po == networkObjectBase()) continue;
            for (auto* b : po->behaviours())
                if (auto* other = dynamic_cast<CharacterNameHandler_Net_Vehicle*>(b))
                    if (!other->playerName.value().str().empty()) taken.push_back(other->playerName.value().str());
        }
    playerName = net::FixedText<61>(cleanPlayerName(*n, taken, ""));
}

void CharacterNameHandler_Net_Vehicle::EnterVehicle(net::NetworkObject* vehicleNO) {
    if (!isOwner()) return;
    if (!vehicleNO) {
        ClearVehicle();
        return;
    }
    SetVehicle({vehicleNO->networkObjectId()});
    // On a remote owner the server's new reference has normally not arrived yet, so this still
    // sees the old vehicle_. The change callback applies the final state.
    ApplyVisibility();
}

void CharacterNameHandler_Net_Vehicle::ExitVehicle() {
    if (!isOwner()) return;
    ClearVehicle();
    ApplyVisibility();
}

// Both handles are cleared first, so an empty reference or an id with no spawned object puts the
// plate back on the character instead of leaving it on the previous vehicle.
void CharacterNameHandler_Net_Vehicle::ResolveVehicleAnchorAndReparent() {
    vehicle_ = {};
    vehicleAnchor_ = {};
    if (auto* s = session(); s && currentVehicleRef.value())
        if (auto* no = dynamic_cast<net::NetworkObject*>(s->spawnedObject(currentVehicleRef.value().id))) {
            vehicle_ = engine::Ref<engine::GameObject>(&no->gameObject());
            // With an empty child name vehicle_ is still set, so hideInVehicle works, but the
            // plate keeps following the character. A name that is not found falls back to the
            // vehicle's root.
            if (!vehicleAnchorChildName.empty()) {
                auto* found = findDepthFirst(no->transform(), vehicleAnchorChildName);
                vehicleAnchor_ = engine::Ref<engine::GameObject>(found ? &found->gameObject() : &no->gameObject());
            }
        }
    auto* p = plate_.get();
    if (!p) return;
    if (auto* v = vehicleAnchor()) {
        if (parentToVehicleAnchor) p->transform().setParent(v, true);
        // Without parenting the plate keeps its old parent; lateUpdate still moves it to the
        // vehicle anchor.
        return;
    }
    engine::Transform* parent = characterAnchor();
    // parentToAnchor matters only when there is no custom anchor or head. If it is off, the null
    // parent detaches the plate.
    if (!parent) parent = parentToAnchor ? &transform() : nullptr;
    p->transform().setParent(parent, true);
}

void CharacterNameHandler_Net_Vehicle::ApplyVisibility() {
    auto* p = plate_.get();
    if (!p) return;
    // With the defaults an owner never sees its own plate, and other peers see it until a vehicle
    // is resolved.
    p->setActive((showOwnName || !isOwner()) && (!vehicle_.get() || !hideInVehicle));
}

void CharacterNameHandler_Net_Vehicle::onEnable() {
    if (plate_.get()) ApplyVisibility();
}

void CharacterNameHandler_Net_Vehicle::onDisable() {
    // The plate may hang under a vehicle or under nothing, so it would not necessarily disappear
    // with the character.
    if (auto* p = plate_.get(); p && hideWhenCharacterDeactivates) p->setActive(false);
}

void CharacterNameHandler_Net_Vehicle::lateUpdate() {
    auto* p = plate_.get();
    if (!p || !p->activeInHierarchy()) return;
    // Retries while no main camera has been found, since awake may run before one exists.
    if (!cam_) cam_ = engine::Camera::main(world());
    engine::Transform& t = p->transform();
    glm::vec3 pos = GetAnchorWorldPos();
    if (!vehicleAnchor()) {
        const auto* anchor = characterAnchor();
        const float floor = (anchor ? anchor->position().y : transform().position().y) + minDistanceToHead;
        // Matters when verticalOffset is small or negative: with the anchor at 1.7 and an offset
        // of -0.1, the plate would sit at 1.6 and is raised to 1.7 + 0.05 = 1.75.
        pos.y = std::max(pos.y, floor);
    }
    t.setPosition(pos);
    if (cam_) {
        const glm::vec3 away = pos - cam_->transform().position();
        // Within 0.01 units of the camera (0.01 squared is 0.0001) there is no usable direction,
        // so the last rotation stays.
        if (glm::dot(away, away) > 0.0001f) t.setRotation(engine::quat::lookRotation(away, kUp));
    }
}

void CharacterNameHandler_Net_Vehicle::onNetworkDespawn() {
    // Destroyed explicitly because the plate can be parented outside this object.
    if (auto* p = plate_.get()) world().destroy(*p);
    plate_ = {};
    textUI_ = {};
}

// Covers destruction without a despawn; after a despawn the handles are empty and this does
// nothing.
void CharacterNameHandler_Net_Vehicle::onDestroy() { onNetworkDespawn(); }

void registerCharacterNameHandlerTypes(engine::TypeRegistry& reg) {
    using H = CharacterNameHandler_Net_Vehicle;
    // The strings are independent of the C++ member names, so renaming a member also means
    // deciding whether its string changes. networkName must stay equal to networkTypeName().
    reg.add<H>("CharacterNameHandler_Net_Vehicle")
        .base<net::NetworkBehaviour>()
        .networkName("CharacterNameHandler_Net_Vehicle")
        .field("NamePlatePrefab", &H::NamePlatePrefab)
        .field("customAnchor", &H::customAnchor)
        .field("verticalOffset", &H::verticalOffset)
        .field("parentToAnchor", &H::parentToAnchor)
        .field("vehicleAnchorChildName", &H::vehicleAnchorChildName)
        .field("vehicleVerticalOffset", &H::vehicleVerticalOffset)
        .field("parentToVehicleAnchor", &H::parentToVehicleAnchor)
        .field("showOwnName", &H::showOwnName)
        .field("hideWhenCharacterDeactivates", &H::hideWhenCharacterDeactivates)
        .field("hideInVehicle", &H::hideInVehicle)
        .field("minDistanceToHead", &H::minDistanceToHead)
        .method("SendNameToServer", &H::SendNameToServer)
        .method("ExitVehicle", &H::ExitVehicle);
}

}  // namespace game::menu
