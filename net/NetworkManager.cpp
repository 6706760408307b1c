/*
 * Ties a network session to one engine world: the session calls the hooks set here when it needs a
 * game object made or destroyed. On the server, spawnTemplate builds the object first and then
 * hands it to the session, while the instantiate hook serves the session's own requests. Both take
 * the factory from factories_, so a template must be registered before it can be spawned. Scene
 * objects already exist, so they are registered instead, under an id hashed from their place in
 * the scene. Components reach the session by asking the world for the manager.
 */
#include "net/NetworkManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace net {

// The clock and the log sink keep a reference to `world`, and the spawn hooks keep `this`, so the
// world must outlive the manager.
NetworkManager::NetworkManager(engine::World& world, NetworkManagerDesc desc)
    : world_(world),
      session_(SessionDesc{
          .transport = std::move(desc.transport),
          .clock = [&world] { return world.time().realtimeSinceStartup; },
          .log =
              [&world](LogLevel level, std::string_view text) {
                  switch (level) {
                  case LogLevel::Info: world.log().info(text); break;
                  case LogLevel::Warning: world.log().warning(text); break;
                  case LogLevel::Error: world.log().error(text); break;
                  }
              },
          .tickRate = desc.tickRate,
          .connectionPayload = std::move(desc.connectionPayload),
      }) {
    session_.setSpawnHooks({
        .instantiate = [this](const SpawnInfo& info) -> NetworkObjectBase* {
            auto f = factories_.find(info.templateId);
            if (f == factories_.end()) return nullptr;
            engine::GameObject* go = f->second(world_, info);
            if (!go) return nullptr;
            auto* no = go->getComponent<NetworkObject>();
            if (!no) {
                world_.log().error("[Network] Template " + session_.templates().at(info.templateId) +
                                   " has no NetworkObject");
                // Null is returned below, so the session gets no pointer through which it could
                // remove this object later.
                world_.destroyImmediate(*go);
            }
            return no;
        },
        .destroy = [this](NetworkObjectBase& o) {
            if (auto* no = dynamic_cast<NetworkObject*>(&o)) world_.destroy(no->gameObject());
        },
    });
    // A scene loaded before the manager was added gave it no onSceneLoaded call, so its objects
    // are registered here.
    if (world_.scenes().activeScene().valid()) registerSceneObjects();
}

// The body runs before the members are destroyed, so a hook called during shutdown still finds
// factories_ intact.
NetworkManager::~NetworkManager() { session_.shutdown(false); }

// Returns 0 and changes nothing when a different name already holds the same hash. Registering the
// same name again is allowed and replaces its factory.
TemplateId NetworkManager::registerTemplate(const std::string& name, TemplateFactory factory) {
    const TemplateId id = templateIdOf(name);
    if (session_.isTemplateRegistered(id) && session_.templates().at(id) != name) {
        world_.log().error("[Network] Template id of " + name + " collides with " + session_.templates().at(id));
        return 0;
    }
    if (!factory) {
        // The lambda is stored beyond this call, so it needs its own copy of `name`.
        factory = [name](engine::World& w, const SpawnInfo& info) {
            return w.instantiate(name, engine::InstantiateDesc{.position = info.position, .rotation = info.rotation});
        };
    }
    factories_[id] = std::move(factory);
    session_.registerTemplate(id, name);
    return id;
}

NetworkObject* NetworkManager::spawnTemplate(const std::string& name, SpawnDesc desc,
                                             const engine::InstantiateDesc& where) {
    const TemplateId id = templateIdOf(name);
    auto f = factories_.find(id);
    if (!session_.isServer() || f == factories_.end()) {
        world_.log().error("[Network] Spawn of " + name + " refused: " +
                           (session_.isServer() ? "template not registered" : "only the server may spawn"));
        return nullptr;
    }
    SpawnInfo info{.templateId = id, .owner = desc.owner, .playerObject = desc.playerObject,
                   .destroyWithScene = desc.destroyWithScene};
    // A pose part left out of `where` keeps the SpawnInfo default: the origin, or no rotation.
    if (where.position) info.position = *where.position;
    if (where.rotation) info.rotation = *where.rotation;
    engine::GameObject* go = f->second(world_, info);
    auto* no = go ? go->getComponent<NetworkObject>() : nullptr;
    if (!no) return nullptr;
    // Set before the spawn, because the spawn message names the template.
    no->setTemplateId(id);
    if (!session_.spawn(*no, desc)) {
        // The object is already in the world at this point, so a refused spawn has to take it out
        // again.
        world_.destroy(*go);
        return nullptr;
    }
    return no;
}

NetworkObject* NetworkManager::networkObject(NetworkObjectId id) const {
    return dynamic_cast<NetworkObject*>(session_.spawnedObject(id));
}

// Build index 2, scene "Arena" and path "0:Root/1:Lamp" give the key "2|Arena|0:Root/1:Lamp". A
// hash equal to kNoSceneObject becomes 1, since that value marks an object as not belonging to a
// scene.
SceneObjectId sceneObjectIdOf(const engine::SceneInfo& scene, std::string_view path) {
    const std::string key = std::to_string(scene.buildIndex) + "|" + scene.name + "|" + std::string(path);
    const SceneObjectId id = fnv1a64(key);
    return id == kNoSceneObject ? 1 : id;
}

void NetworkManager::registerSceneObjects() {
    const engine::SceneInfo& scene = world_.scenes().activeScene();
    auto visit = [&](auto& self, engine::GameObject& go, const std::string& path) -> void {
        if (auto* no = go.getComponent<NetworkObject>(); no && !no->isSpawned())
            session_.registerSceneObject(*no, sceneObjectIdOf(scene, path));
        int j = 0;
        // `j` counts all children, networked or not, so adding or reordering a plain sibling also
        // changes the ids of those after it.
        for (engine::Transform* child : go.transform().children())
            self(self, child->gameObject(), path + "/" + std::to_string(j++) + ":" + child->gameObject().name());
    };
    int i = 0;
    for (engine::GameObject* root : world_.rootObjects()) {
        // Skipped roots do not advance `i`: with the roots Kept, Door and Lamp, Door is "0:Door"
        // and Lamp "1:Lamp", as on a peer without Kept.
        if (root->survivesSceneLoad() || root->isDestroying()) continue;
        visit(visit, *root, std::to_string(i++) + ":" + root->name());
    }
}

// Told here while the component is still whole; once the base destructor runs, virtual calls no
// longer reach the NetworkObject overrides.
void NetworkObject::onDestroy() {
    if (NetworkSession* s = session()) s->objectDestroying(*this);
}

void NetworkObject::keepAcrossSceneLoads() { world().dontDestroyOnLoad(gameObject()); }

void NetworkObject::awake() {
    if (auto* m = world().system<NetworkManager>()) bindSession(&m->session());
}

std::vector<NetworkBehaviourBase*> NetworkObject::collectBehaviours() {
    // Depth first, component order; a child that carries its own network object is that
    // object's, with everything under it.
    std::vector<NetworkBehaviourBase*> out;
    auto visit = [&](auto& self, engine::GameObject& go) -> void {
        for (auto* b : go.getComponents<NetworkBehaviour>()) out.push_back(b);
        for (engine::Transform* child : go.transform().children())
            if (!child->gameObject().getComponent<NetworkObject>()) self(self, child->gameObject());
    };
    // The starting object is visited without the child test, which it would fail because it
    // carries a NetworkObject itself.
    visit(visit, gameObject());
    return out;
}

glm::vec3 NetworkObject::spawnPosition() const { return transform().position(); }
glm::quat NetworkObject::spawnRotation() const { return transform().rotation(); }

// Lets a behaviour that has no bound object yet still answer questions about its peer's role.
NetworkSession* NetworkBehaviour::findSession() const {
    auto* m = world().system<NetworkManager>();
    return m ? &m->session() : nullptr;
}

NetworkObject* networkObjectOf(const engine::Component& c) { return c.getComponentInParent<NetworkObject>(true); }

}  // namespace net
