/*
 * Turns a menu click into a vehicle spawned by the server. Clients build one card per template,
 * and a click sends only a category and a prefab index, which the server resolves against its own
 * lists; both sides must therefore hold the same categories in the same order. The server then
 * checks the request, places and spawns the vehicle, and retires the sender's previous one. Its
 * map from client to vehicle id also drives the clean-up on disconnect and the per-frame return of
 * ownership.
 */
#include "game/world/ModMenuSpawner.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/world/GarageCardUI.h"
#include "game/world/NetworkPrefabsList.h"
#include "game/world/VehicleRiders.h"
#include "physics/Physics.h"

namespace game::world {

namespace {

// Null when the network object is not the component kind, so callers must check the result before
// using it.
engine::GameObject* objectOf(net::NetworkObjectBase& o) {
    auto* c = dynamic_cast<net::NetworkObject*>(&o);
    return c ? &c->gameObject() : nullptr;
}

VehicleRiders* ridersOf(net::NetworkObjectBase& o) {
    engine::GameObject* go = objectOf(o);
    return go ? go->getComponent<VehicleRiders>() : nullptr;
}

}  // namespace

net::NetworkManager* ModMenuSpawner::manager() const { return world().system<net::NetworkManager>(); }

void ModMenuSpawner::awake() {
    auto& log = world().log();
    if (NetworkPrefabsList* source = networkPrefabsSource.get()) {
        // Prefabs, icons and heights are filled in step, so one index serves all three. An entry
        // without a prefab is skipped in each of them: entries A, empty, B give A index 0 and B
        // index 1.
        PrefabCategory vehicles{.name = "Veículos"};
        std::vector<float> heights;
        for (const NetworkPrefabEntry& e : source->PrefabList) {
            if (e.Prefab.empty()) {
                log.warning("⚠️ Entrada sem prefab (ícone: " + (e.Icon.empty() ? std::string("sem ícone") : e.Icon) +
                            ") ignorada.");
                continue;
            }
            vehicles.prefabs.push_back(e.Prefab);
            vehicles.icons.push_back(e.Icon);
            heights.push_back(e.IndividualHeightOffset);
        }
        // A catalogue with at least one usable entry replaces the configured categories entirely.
        // With none, those categories stay and fromCatalogue_ is not set here, so no per-entry
        // height is applied to them.
        if (!vehicles.prefabs.empty()) {
            categories = {std::move(vehicles)};
            catalogueHeights_ = std::move(heights);
            fromCatalogue_ = true;
        }
    } else {
        log.error("❌ NetworkPrefabsList não atribuído no ModMenuSpawner!");
    }
    // Every peer knows the templates the server may spawn from the menu.
    if (net::NetworkManager* nm = manager())
        for (const PrefabCategory& c : categories)
            for (const std::string& t : c.prefabs)
                if (!t.empty() && !nm->session().isTemplateRegistered(net::NetworkManager::templateIdOf(t)))
                    nm->registerTemplate(t);
}

void ModMenuSpawner::onNetworkSpawn() {
    // On a host both this branch and the server branch run.
    if (isClient()) {
        if (auto* b = openMenuButton.get()) {
            // Dropping the earlier listener first keeps a repeated network spawn from opening the
            // menu twice per click.
            b->onClick.removeListener(openListener_);
            openListener_ = b->onClick.addListener([this] { OpenMenu(); });
        }
        CloseMenu();
        BuildCardsForCategory(_currentCategory);
        UpdateCategoryTitle();
    }
    if (isServer()) {
        // Vehicle ids and request times belong to one network session, so a new spawn starts with
        // both maps empty.
        _playerSpawnedVehicleMap.clear();
        lastRequestAt_.clear();
        if (net::NetworkSession* s = session())
            disconnectToken_ = s->onClientDisconnected.add([this](net::ClientId c) { HandleClientDisconnect(c); });
    }
}

void ModMenuSpawner::onNetworkDespawn() {
    // A token of -1 means nothing is subscribed. The handler captures this object, so it must be
    // removed before the object goes away.
    if (disconnectToken_ >= 0)
        if (net::NetworkSession* s = session()) s->onClientDisconnected.remove(disconnectToken_);
    disconnectToken_ = -1;
}

void ModMenuSpawner::OpenMenu() {
    if (engine::GameObject* m = menuContent.get()) m->setActive(true);
}

void ModMenuSpawner::CloseMenu() {
    if (engine::GameObject* m = menuContent.get()) m->setActive(false);
}

void ModMenuSpawner::SetModMenuButtonVisible(bool visible) {
    if (auto* b = openMenuButton.get()) b->gameObject().setActive(visible);
}

// Uses unscaled time, so pausing or slowing the game does not stretch the cooldown.
bool ModMenuSpawner::CanSpawn() const { return world().time().unscaledTime - _lastSpawnTime >= spawnCooldown; }

void ModMenuSpawner::TrySpawn(std::int32_t categoryIndex, std::int32_t prefabIndex) {
    if (!CanSpawn()) return;
    // The time is stamped when the request is sent, not when a vehicle appears, so a request the
    // server refuses still costs the player the cooldown.
    _lastSpawnTime = world().time().unscaledTime;
    requestVehicleSpawnServerRpc_(categoryIndex, prefabIndex);
    CloseMenu();
}

void ModMenuSpawner::BuildCardsForCategory(std::int32_t catIndex) {
    engine::GameObject* panel = buttonPanel.get();
    if (!panel) return;
    // Iterates over a copy of the child list, so destroying cards cannot disturb the loop.
    // Clearing comes before the check for empty categories, which leaves an empty panel rather
    // than stale cards.
    const std::vector<engine::Transform*> old = panel->transform().children();
    for (engine::Transform* t : old) world().destroy(t->gameObject());
    if (categories.empty()) return;
    const int count = int(categories.size());
    const PrefabCategory& cat = categories[std::size_t(std::clamp(catIndex, 0, count - 1))];
    for (std::size_t i = 0; i < cat.prefabs.size(); ++i) {
        const std::string& prefab = cat.prefabs[i];
        if (prefab.empty()) continue;  // no card; the next cards keep their indexes
        engine::GameObject* card = world().instantiate(cardPrefab, {.parent = &panel->transform()});
        if (!card) continue;
        card->setName("Card " + prefab);
        if (auto* view = card->getComponent<GarageCardUI>()) {
            if (auto* title = view->title.get()) {
                title->text = prefab;
                // The title and thumbnail ignore raycasts so that the click reaches the button on
                // the card's root.
                title->raycastTarget = false;
            }
            if (auto* thumb = view->thumb.get()) {
                // The icon list may be shorter than the prefab list; a card without an icon has
                // its image disabled instead of drawing a blank one.
                thumb->sprite = i < cat.icons.size() ? cat.icons[i] : std::string();
                thumb->preserveAspect = true;
                thumb->setEnabled(!thumb->sprite.empty());
                thumb->raycastTarget = false;
            }
        }
        auto* button = card->getComponent<engine::ui::Button>();
        if (!button) button = &card->addComponent<engine::ui::Button>();
        button->onClick.removeAllListeners();
        const auto prefabIndex = static_cast<std::int32_t>(i);
        button->onClick.addListener([this, catIndex, prefabIndex] { TrySpawn(catIndex, prefabIndex); });
    }
}

void ModMenuSpawner::UpdateCategoryTitle() {
    auto* title = categoryTitle.get();
    if (!title || categories.empty()) return;
    const int count = int(categories.size());
    // Clamped like the card list, so the title names the category whose cards are shown: with two
    // categories, index 5 gives the second.
    title->text = categories[std::size_t(std::clamp(_currentCategory, 0, count - 1))].name;
}

// ---- Server

void ModMenuSpawner::onSpawnRequest(net::ClientId sender, std::int32_t categoryIndex, std::int32_t prefabIndex) {
    net::NetworkManager* nm = manager();
    if (!nm || !isServer()) return;
    auto& log = world().log();
    // The cooldown holds on the server too: a client that skips its own check gains nothing.
    const float now = world().time().unscaledTime;
    // A refused request does not renew the stamp. With a cooldown of 2 s, requests at 10, 11 and
    // 12 s are accepted, refused and accepted.
    if (auto it = lastRequestAt_.find(sender); it != lastRequestAt_.end() && now - it->second < spawnCooldown) return;
    // Stamped before the remaining checks, so a request with a bad index or no player object also
    // uses up the cooldown.
    lastRequestAt_[sender] = now;

    auto* playerBase = nm->session().playerObject(sender);
    engine::GameObject* character = playerBase ? objectOf(*playerBase) : nullptr;
    if (!character) {
        log.warning("Player {0} não encontrado!", sender);
        return;
    }
    // The indexes come from the client, so they are range-checked here and not clamped: a wrong
    // index spawns nothing.
    if (categoryIndex < 0 || categoryIndex >= int(categories.size())) return;
    const PrefabCategory& cat = categories[std::size_t(categoryIndex)];
    if (prefabIndex < 0 || prefabIndex >= int(cat.prefabs.size()) || cat.prefabs[std::size_t(prefabIndex)].empty())
        return;
    const std::string& prefab = cat.prefabs[std::size_t(prefabIndex)];

    const engine::Transform& t = character->transform();
    glm::vec3 position = t.position() + t.forward() * spawnDistanceFromPlayer;
    glm::quat rotation = t.rotation();
    // Alternate requests shift sideways, so two vehicles asked for in a row from the same place do
    // not land on one spot. The flag is shared by all players and flips even if the spawn then
    // fails.
    if (_useSpawnOffset) position += t.right() * offsetDistance;
    _useSpawnOffset = !_useSpawnOffset;
    if (alignToGround) {
        physics::Hit hit;
        // The ray starts 10 m above the chosen point and is 50 m long, so it finds ground down to
        // 40 m below it. On a miss the vehicle keeps the character's height and rotation.
        if (physics::raycast(world(), position + glm::vec3(0.0f, 10.0f, 0.0f), {0.0f, -1.0f, 0.0f}, &hit, 50.0f,
                             static_cast<std::uint32_t>(groundMask))) {
            position = hit.point + glm::vec3(0.0f, heightOffset, 0.0f);
            // The tilt from world up to the ground normal is applied on top of the character's
            // rotation, so the vehicle keeps its heading while leaning with the slope.
            rotation = engine::quat::fromToRotation({0.0f, 1.0f, 0.0f}, hit.normal) * t.rotation();
        }
    }
    // Added whether or not the ray hit. Ground at 2 m, a heightOffset of 0.5 and an entry offset
    // of 0.3 give a height of 2.8 m.
    if (fromCatalogue_ && categoryIndex == 0 && std::size_t(prefabIndex) < catalogueHeights_.size())
        position.y += catalogueHeights_[std::size_t(prefabIndex)];

    // The new vehicle first: a template that cannot be made leaves the player the one they have.
    net::NetworkObject* vehicle = nm->spawnTemplate(prefab, {.owner = sender}, {.position = position, .rotation = rotation});
    if (!vehicle) {
        log.error("[ModMenuSpawner] Cannot spawn " + prefab);
        return;
    }
    // The old id must be read before the next assignment overwrites it. A vehicle that is already
    // gone resolves to null and is passed over.
    if (auto it = _playerSpawnedVehicleMap.find(sender); it != _playerSpawnedVehicleMap.end())
        if (net::NetworkObjectBase* old = nm->session().spawnedObject(it->second)) retire(*old);
    _playerSpawnedVehicleMap[sender] = vehicle->networkObjectId();
}

// Riders leave at once and the despawn follows a frame later, so the two never happen in the same
// step.
void ModMenuSpawner::retire(net::NetworkObjectBase& vehicle) {
    if (VehicleRiders* riders = ridersOf(vehicle)) riders->putRidersOut();
    if (engine::GameObject* go = objectOf(vehicle)) startRoutine(DespawnNextFrame(go->ref()));
}

engine::Routine ModMenuSpawner::DespawnNextFrame(engine::Ref<engine::GameObject> vehicle) {
    co_await engine::NextFrame{};
    // The vehicle may have been destroyed or despawned during the wait, so the reference and its
    // spawned state are checked again here.
    engine::GameObject* go = vehicle.get();
    auto* no = go ? go->getComponent<net::NetworkObject>() : nullptr;
    net::NetworkManager* nm = manager();
    if (no && no->isSpawned() && nm) nm->session().despawn(*no, true);
}

void ModMenuSpawner::HandleClientDisconnect(net::ClientId clientId) {
    // Forgetting the request time lets a later client with the same id start without an inherited
    // cooldown.
    lastRequestAt_.erase(clientId);
    auto it = _playerSpawnedVehicleMap.find(clientId);
    if (it == _playerSpawnedVehicleMap.end()) return;
    // The riders are put out before the vehicle goes, so no seated player goes with it.
    if (net::NetworkManager* nm = manager())
        if (net::NetworkObjectBase* v = nm->session().spawnedObject(it->second)) retire(*v);
    // Erased last because the lookup above still needs the iterator. Once it is gone, update no
    // longer tries to give the vehicle to the departed client.
    _playerSpawnedVehicleMap.erase(it);
}

void ModMenuSpawner::update() {
    if (!isSpawned() || !isServer() || _playerSpawnedVehicleMap.empty()) return;
    net::NetworkManager* nm = manager();
    if (!nm) return;
    // A menu vehicle nobody rides belongs to the player who spawned it (the workshop needs that).
    for (const auto& [client, id] : _playerSpawnedVehicleMap) {
        net::NetworkObjectBase* v = nm->session().spawnedObject(id);
        // Skipping vehicles that already have the right owner avoids an ownership change every
        // frame.
        if (!v || v->ownerClientId() == client) continue;
        // Ownership is left alone while someone rides and returns on the first update after the
        // last rider leaves. A vehicle without a riders component counts as empty.
        if (VehicleRiders* riders = ridersOf(*v); riders && riders->hasRiders()) continue;
        nm->session().changeOwnership(*v, client);
    }
}

void registerModMenuSpawnerTypes(engine::TypeRegistry& reg) {
    using C = PrefabCategory;
    // The record describes the element type of the categories field registered below. Run-time
    // state such as the catalogue heights and the server's maps is not registered.
    reg.record<C>("PrefabCategory").field("name", &C::name).field("prefabs", &C::prefabs).field("icons", &C::icons);
    using M = ModMenuSpawner;
    reg.add<M>("ModMenuSpawner")
        .base<net::NetworkBehaviour>()
        .networkName("ModMenuSpawner")
        .field("buttonPanel", &M::buttonPanel)
        .field("cardPrefab", &M::cardPrefab)
        .field("menuContent", &M::menuContent)
        .field("categoryTitle", &M::categoryTitle)
        .field("openMenuButton", &M::openMenuButton)
        .field("spawnDistanceFromPlayer", &M::spawnDistanceFromPlayer, {.unit = "m"})
        .field("offsetDistance", &M::offsetDistance, {.unit = "m"})
        .field("alignToGround", &M::alignToGround)
        .field("groundMask", &M::groundMask)
        .field("heightOffset", &M::heightOffset, {.unit = "m"})
        .field("spawnCooldown", &M::spawnCooldown, {.unit = "s"})
        .field("networkPrefabsSource", &M::networkPrefabsSource)
        .field("categories", &M::categories)
        .method("OpenMenu", &M::OpenMenu)
        .method("CloseMenu", &M::CloseMenu);
}

}  // namespace game::world
