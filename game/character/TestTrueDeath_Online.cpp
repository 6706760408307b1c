/*
 * Lets a player kill their own character through the server. KillNow, reached by key or by name,
 * sends an RPC without arguments; killOnServer takes the player from the call's sender, finds a
 * health component and tries ever looser ways to kill through it. The registry supplies methods
 * and fields by name, so the health type need not be known at compile time. One instance per world
 * is kept as the shared Instance, and the same component also toggles the suicide button.
 */
#include "game/character/TestTrueDeath_Online.h"

#include <algorithm>
#include <functional>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "game/character/KQHealth.h"

namespace game::character {

TestTrueDeath_Online* TestTrueDeath_Online::Instance(engine::World& world) {
    return world.instance<TestTrueDeath_Online>();
}

void TestTrueDeath_Online::awake() {
    // A duplicate returns before setInstance, so the first instance stays registered while the
    // later object is destroyed.
    if (TestTrueDeath_Online* other = Instance(world()); other && other != this) {
        LogWarn("[TestTrueDeath_Online] Já existe uma instância. Destruindo duplicata.");
        world().destroy(gameObject());
        return;
    }
    world().setInstance(this);
}

void TestTrueDeath_Online::onDestroy() {
    // Only the registered instance clears the slot; otherwise destroying a duplicate would wipe
    // out the one still in use.
    if (Instance(world()) == this) world().setInstance<TestTrueDeath_Online>(nullptr);
}

void TestTrueDeath_Online::Log(const std::string& message) const {
    if (verbose) world().log().info(message);
}

void TestTrueDeath_Online::LogWarn(const std::string& message) const {
    if (verbose) world().log().warning(message);
}

void TestTrueDeath_Online::update() {
    net::NetworkSession* s = session();
    if (focused_ && s && s->isClient() && world().input().getKeyDown(deathKey)) KillNow();
}

// Kills nothing locally: a client, or a host acting as one, only sends the request, and the work
// happens in killOnServer. Without a client session it just logs a warning.
void TestTrueDeath_Online::KillNow() {
    net::NetworkSession* s = session();
    if (s && s->isClient()) {
        requestKillServerRpc_();
        return;
    }
    LogWarn("[TestTrueDeath_Online] Não é cliente; ignorando KillNow.");
}

void TestTrueDeath_Online::killOnServer(net::ClientId sender) {
    net::NetworkSession* s = session();
    if (!s || !s->isServer()) return;
    const std::string id = std::to_string(sender);
    const auto clients = s->connectedClientIds();
    // The local id is accepted without being in the connected list, which covers a host killing
    // its own character.
    if (sender != s->localClientId() && std::find(clients.begin(), clients.end(), sender) == clients.end()) {
        LogWarn("[TestTrueDeath_Online] [SV] Sender " + id + " não está em ConnectedClients.");
        return;
    }
    // The cast gives null both when the sender has no player object and when that object is of
    // another type, so one check covers both.
    auto* playerObject = dynamic_cast<net::NetworkObject*>(s->playerObject(sender));
    if (!playerObject) {
        LogWarn("[TestTrueDeath_Online] [SV] PlayerObject do sender " + id + " é nulo.");
        return;
    }
    engine::Component* health = FindHealthInChildren(playerObject->gameObject());
    if (!health) {
        LogWarn("[TestTrueDeath_Online] [SV] Não encontrou componente de saúde no player " + id +
                ". Tentando fallback por tag 'Player'…");
        // The fallback looks at objects tagged Player but accepts only those under a spawned
        // network object owned by the sender, so another player's character is never picked. It
        // stops at the first one with a health component.
        for (engine::GameObject* tagged : world().findAllWithTag("Player")) {
            net::NetworkObject* no = tagged->getComponentInParent<net::NetworkObject>(true);
            if (!no || !no->isSpawned() || no->ownerClientId() != sender) continue;
            if ((health = FindHealthInChildren(*tagged))) break;
        }
    }
    if (!health) {
        LogWarn("[TestTrueDeath_Online] [SV] Ainda sem saúde para " + id + ". Envie um print do Inspector do player.");
        return;
    }
    // The qualified name is used only for the log; an unregistered type falls back to its plain
    // type name.
    const engine::TypeInfo* type = world().registry().find(health->typeName());
    const std::string typeName = type && !type->qualifiedName.empty() ? type->qualifiedName : health->typeName();
    Log("[TestTrueDeath_Online] [SV] Matando " + id + " usando " + typeName + " no objeto " +
        health->gameObject().name() + "…");

    // The attempts run from most to least direct, and the first that succeeds ends the method, so
    // a health type with both Kill and TakeDamage gets only Kill.
    if (InvokeNoArg(*health, "Kill")) return Log("[TestTrueDeath_Online] [SV] Kill() OK");
    if (InvokeFloatArg(*health, "TakeDamage", 999999.0f)) return Log("[TestTrueDeath_Online] [SV] TakeDamage(999999) OK");
    if (InvokeFloatArg(*health, "ApplyDamage", 999999.0f))
        return Log("[TestTrueDeath_Online] [SV] ApplyDamage(999999) OK");
    bool zeroed = SetFloatFieldIfExists(*health, "Health", 0.0f);
    // The setter stands left of || so that it runs even when an earlier one succeeded; swapped,
    // short-circuiting would leave the remaining health values untouched.
    zeroed = SetFloatFieldIfExists(*health, "CurrentHealth", 0.0f) || zeroed;
    zeroed = SetFloatPropIfExists(*health, "Health", 0.0f) || zeroed;
    zeroed = SetFloatPropIfExists(*health, "CurrentHealth", 0.0f) || zeroed;
    // Die and OnDie are tried only after some health value was set to zero. If neither can be
    // invoked, the zeroed values stay and the messages below follow.
    if (zeroed && (InvokeNoArg(*health, "Die") || InvokeNoArg(*health, "OnDie")))
        return Log("[TestTrueDeath_Online] [SV] Zerou vida + Die/OnDie() OK");
    // Last resort: all three messages are sent and no result is checked, so the warning does not
    // tell whether anything reacted.
    for (const char* message : {"Kill", "Die", "OnDeath"}) health->sendMessage(message);
    LogWarn("[TestTrueDeath_Online] [SV] Métodos diretos não encontrados; enviado SendMessage.");
}

engine::Component* TestTrueDeath_Online::FindHealthInChildren(engine::GameObject& root) const {
    // The networked health first: another "Health" component must not take its place.
    if (auto* h = root.getComponentInChildren<KQHealth>(true)) return h;
    engine::Component* found = nullptr;
    // Depth-first walk that checks an object's own components before its children, so the match is
    // the first in hierarchy order. It is a std::function because the lambda has to call itself,
    // and found stops the remaining siblings at each level.
    std::function<void(const engine::GameObject&)> walk = [&](const engine::GameObject& go) {
        for (const auto& c : go.components()) {
            if (c->typeName().find("Health") != std::string::npos) {
                found = c.get();
                return;
            }
        }
        for (const engine::Transform* child : go.transform().children()) {
            if (found) return;
            walk(child->gameObject());
        }
    };
    walk(root);
    return found;
}

// Checks that the registered method takes no argument before invoking it. An unregistered type, a
// missing method or a failed invoke all return false, which lets killOnServer move on to its next
// attempt.
bool TestTrueDeath_Online::InvokeNoArg(engine::Component& c, std::string_view method) const {
    const engine::TypeInfo* t = world().registry().find(c.typeName());
    return t && t->findMethod(method, engine::ParamKind::None) && world().registry().invoke(c, method);
}

// Same as InvokeNoArg, but it matches only methods registered with a float parameter; one that
// takes an int is not found.
bool TestTrueDeath_Online::InvokeFloatArg(engine::Component& c, std::string_view method, float value) const {
    const engine::TypeInfo* t = world().registry().find(c.typeName());
    return t && t->findMethod(method, engine::ParamKind::Float) &&
           world().registry().invoke(c, method, engine::Value(value));
}

// Handles plain fields, recognised by having an address. The value is written to the owner that
// locateField returns, which need not be the component itself.
bool TestTrueDeath_Online::SetFloatFieldIfExists(engine::Component& c, std::string_view name, float value) const {
    auto [field, owner] = world().registry().locateField(c, name);
    if (!field || !owner || !field->address || field->kind != engine::FieldKind::Float) return false;
    return field->set && field->set(owner, engine::Value(value));
}

// Counterpart for properties: entries without an address that are marked writable. As the address
// tests are opposite, a given entry is accepted by at most one of the two setters.
bool TestTrueDeath_Online::SetFloatPropIfExists(engine::Component& c, std::string_view name, float value) const {
    auto [field, owner] = world().registry().locateField(c, name);
    if (!field || !owner || field->address || !field->writable || field->kind != engine::FieldKind::Float) return false;
    return field->set && field->set(owner, engine::Value(value));
}

std::string TestTrueDeath_Online::GetFullPath(const engine::Transform& t) {
    std::string path = t.gameObject().name();
    // Climbs to the root and puts each parent in front, giving for example "Canvas/Panel/Button".
    for (const engine::Transform* p = t.parent(); p; p = p->parent()) path = p->gameObject().name() + "/" + path;
    return path;
}

void TestTrueDeath_Online::SetSuicideButtonVisible(bool visible) {
    engine::GameObject* button = suicideUIButton.get();
    if (!button) {
        LogWarn("[TestTrueDeath_Online] suicideUIButton não atribuído no Inspector.");
        return;
    }
    // The CanvasGroup is optional. When present, its alpha, interaction and raycast blocking
    // change together, so a hidden button neither shows nor catches clicks.
    if (auto* group = button->getComponent<engine::ui::CanvasGroup>()) {
        group->alpha = visible ? 1.0f : 0.0f;
        group->interactable = visible;
        group->blocksRaycasts = visible;
    }
    // setActive is called only on a real change, so repeated calls with the same value do not
    // toggle the object again.
    if (button->activeSelf() != visible) button->setActive(visible);
    // Tests verbose here rather than going through Log, so the path is not built when logging is
    // off. activeSelf and activeInHierarchy differ when a parent is inactive, which explains a
    // button that was switched on but stays unseen.
    if (verbose)
        world().log().info("[TestTrueDeath_Online] Suicide UI Visible -> {0} | activeSelf={1} | inHierarchy={2} | path={3}",
                           visible, button->activeSelf(), button->activeInHierarchy(), GetFullPath(button->transform()));
}

// Registering the two methods lets them be invoked by name, the same mechanism killOnServer uses
// on health components.
void registerSelfKillTypes(engine::TypeRegistry& reg) {
    using T = TestTrueDeath_Online;
    reg.add<T>("TestTrueDeath_Online")
        .base<net::NetworkBehaviour>()
        .networkName("TestTrueDeath_Online")
        .field("deathKey", &T::deathKey)
        .field("verbose", &T::verbose)
        .field("suicideUIButton", &T::suicideUIButton)
        .method("SetSuicideButtonVisible", &T::SetSuicideButtonVisible)
        .method("KillNow", &T::KillNow);
}

}  // namespace game::character
