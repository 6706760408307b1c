/*
 * Turns JSON object trees into live objects and back, and decides when one scene replaces another.
 * Every load ends in loadSceneFromJson(), which clears the old roots, builds the new ones with a
 * Builder and then notifies systems and listeners; templates and clones go through
 * instantiateJson() and the same Builder. Building has two passes between beginConstruction() and
 * endConstruction(): create objects and load fields, then resolve the object references collected
 * on the way. TreeSaver writes the same format the Builder reads, which is how cloning works.
 * Loads requested during a frame wait in one pending slot until processPendingLoad() runs.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <fstream>

#include "engine/core/World.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// One object reference met while loading fields. It is kept as raw JSON because its target may
// come later in the data and not exist yet.
struct Fixup {
    Json ref;
    std::function<void(GameObject*)> apply;
    GameObject* base;  // template root the path is relative to; null at scene level
};

// Builds the objects of one scene or one instantiated tree. Use a single Builder per load and call
// resolve() once after the last build(), since fields that refer to objects stay unset until then.
class Builder : public LoadContext {
public:
    Builder(World& world, SceneManager& scenes, std::string source)
        : world_(world), scenes_(scenes), source_(std::move(source)) {}

    World& world() override { return world_; }
    // Records the current base_ with the reference, because base_ will have moved on by the time
    // resolve() runs.
    void deferObjectRef(const Json& ref, std::function<void(GameObject*)> apply) override {
        fixups_.push_back({ref, std::move(apply), base_});
    }
    void warn(const std::string& message) override {
        world_.log().warning("[Scene] " + source_ + ": " + message);
    }

    // Builds one object (and its subtree); `asTemplateRoot` makes paths inside it relative to it.
    GameObject* build(const Json& data, Transform* parent, bool asTemplateRoot, int depth = 0) {
        // The root is depth 0, so 65 levels are accepted. Expanding a template uses up a level as
        // well, since it calls build() again for the merged data.
        if (depth > 64) {
            warn("object tree too deep");
            return nullptr;
        }
        if (!data.is_object()) {
            warn("an object must be a JSON object");
            return nullptr;
        }
        // A template entry is not built directly: its overrides are merged into a copy of the
        // template, and the result is built in its place. The merged data keeps a "template" key
        // only if the template itself has one, so a template can be based on another and the same
        // branch expands it in turn.
        if (data.contains("template") && data["template"].is_string()) {
            std::string name = data["template"].get<std::string>();
            const Json* tpl = scenes_.templateData(name);
            if (!tpl) {
                warn("unknown template " + name);
                return nullptr;
            }
            // A template inside itself would grow without end (twice per level: exponentially).
            if (std::find(expanding_.begin(), expanding_.end(), name) != expanding_.end()) {
                // Only templates still being built count here; two siblings may use the same
                // template, because its name is popped after each one.
                warn("template " + name + " includes itself");
                return nullptr;
            }
            // A copy is needed because the cached template is shared by later instances, which
            // must not see this one's overrides.
            Json merged = *tpl;
            // These keys replace the template's value whole. Any other key on the instance, apart
            // from the two arrays below, is ignored.
            for (const char* key : {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                    "survivesSceneLoad", "hideInHierarchy"})
                if (data.contains(key)) merged[key] = data[key];
            // An instance may add children and components of its own after the template's; a
            // component of a type the template's root already has overrides that one's fields.
            for (const char* key : {"components", "children"})
                if (data.contains(key) && data[key].is_array()) {
                    if (!merged.contains(key) || !merged[key].is_array()) merged[key] = Json::array();
                    for (const Json& item : data[key]) {
                        // The array being searched also grows with the instance's own entries, so
                        // a second entry of a type folds into the first one. With several matches
                        // the last wins. Children never match and are always appended.
                        Json* same = nullptr;
                        if (std::string_view(key) == "components" && item.is_object() && item.contains("type"))
                            for (Json& mine : merged[key])
                                if (mine.is_object() && mine.value("type", Json()) == item["type"]) same = &mine;
                        if (!same) {
                            merged[key].push_back(item);
                            continue;
                        }
                        if (item.contains("enabled")) (*same)["enabled"] = item["enabled"];
                        if (item.contains("fields") && item["fields"].is_object()) {
                            if (!same->contains("fields") || !(*same)["fields"].is_object())
                                (*same)["fields"] = Json::object();
                            // Fields merge one by one: a template with {"speed": 5, "mass": 2} and
                            // an override of {"speed": 9} gives {"speed": 9, "mass": 2}.
                            for (auto it = item["fields"].begin(); it != item["fields"].end(); ++it)
                                (*same)["fields"][it.key()] = it.value();
                        }
                    }
                }
            expanding_.push_back(name);
            // Passing true makes the new object the base for paths, so references in the
            // instance's own overrides are also read relative to the template root and not to the
            // scene.
            GameObject* root = build(merged, parent, true, depth + 1);
            expanding_.pop_back();
            return root;
        }
        GameObject& go = world_.createObject(option(data, "name", std::string("GameObject")), parent);
        GameObject* savedBase = base_;
        // Covers this object and everything below it. A nested template moves the base to its own
        // root and puts the outer one back when its subtree is finished.
        if (asTemplateRoot) base_ = &go;
        if (data.contains("tag") && data["tag"].is_string()) go.setTag(data["tag"].get<std::string>());
        if (data.contains("layer")) {
            const Json& l = data["layer"];
            if (l.is_number_integer()) go.setLayer(l.get<int>());
            else if (l.is_string()) {
                // A negative result means no layer has that name; the object then keeps the layer
                // it was created with.
                int layer = scenes_.layers().find(l.get<std::string>());
                if (layer < 0) warn("unknown layer " + l.get<std::string>());
                else go.setLayer(layer);
            }
        }
        if (option(data, "hideInHierarchy", false)) go.setHideFlags(go.hideFlags() | HideInHierarchy);
        if (!option(data, "active", true)) go.setActive(false);
        // Honoured only for objects without a parent; on a child the flag is silently ignored.
        if (option(data, "survivesSceneLoad", false) && !parent) world_.dontDestroyOnLoad(go);
        Transform& t = go.transform();
        if (data.contains("position")) {
            glm::vec3 p{0.0f};
            // The pose is set only if the value loads, so a malformed one leaves the transform as
            // created.
            if (FieldTraits<glm::vec3>::load(p, data["position"], *this)) t.setLocalPosition(p);
        }
        if (data.contains("rotation")) {
            glm::quat q{1, 0, 0, 0};
            if (FieldTraits<glm::quat>::load(q, data["rotation"], *this)) t.setLocalRotation(q);
        }
        if (data.contains("scale")) {
            glm::vec3 s{1.0f};
            if (FieldTraits<glm::vec3>::load(s, data["scale"], *this)) t.setLocalScale(s);
        }
        // Components load before the children exist, so a reference from a parent's field to its
        // child can only be filled in by resolve().
        if (data.contains("components")) {
            for (const Json& c : data["components"]) buildComponent(go, c);
        }
        if (data.contains("children")) {
            for (const Json& child : data["children"]) build(child, &t, false, depth + 1);
        }
        // Needed even when asTemplateRoot is false, as the restore is then a harmless no-op;
        // without it, siblings after a template would resolve their paths inside that template.
        base_ = savedBase;
        return &go;
    }

    // The value of `key` when it is of T's kind, else `fallback` (with a warning if it is there).
    template <typename T>
    T option(const Json& data, const char* key, T fallback) {
        // A missing key is normal and gives the fallback silently; only a present value of another
        // kind is reported. T can be bool or std::string.
        auto it = data.find(key);
        if (it == data.end()) return fallback;
        if constexpr (std::is_same_v<T, bool>) {
            if (it->is_boolean()) return it->get<bool>();
        } else {
            if (it->is_string()) return it->get<std::string>();
        }
        warn(std::string("\"") + key + "\" has a value of the wrong kind");
        return fallback;
    }

    // Adds one component and loads its fields. Problems are reported and skipped one at a time, so
    // a bad field costs neither the component nor the fields after it.
    void buildComponent(GameObject& go, const Json& data) {
        if (!data.is_object() || !data.contains("type") || !data["type"].is_string()) {
            warn("a component needs a \"type\"");
            return;
        }
        std::string typeName = data["type"].get<std::string>();
        const TypeInfo* info = world_.registry().find(typeName);
        // Types without a create function are rejected here, and TreeSaver leaves them out for the
        // same reason.
        if (!info || !info->isComponent || !info->create) {
            warn("unknown component type " + typeName + " on " + go.name());
            return;
        }
        Component* c = go.addComponent(typeName);
        if (!c) return;
        if (data.contains("enabled") && data["enabled"].is_boolean()) c->setEnabled(data["enabled"].get<bool>());
        if (!data.contains("fields")) return;
        const Json& fields = data["fields"];
        if (!fields.is_object()) {
            warn(typeName + ": \"fields\" must be an object");
            return;
        }
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // The field may belong to a base type, so the loader must be given the object pointer
            // returned with it and not the component itself.
            auto [f, obj] = world_.registry().locateField(*c, it.key());
            if (!f || !f->load) {
                warn(typeName + " has no field " + it.key());
                continue;
            }
            if (!f->load(obj, it.value(), *this)) warn(typeName + "." + it.key() + ": value of the wrong kind");
        }
    }

    // Runs every deferred setter, passing null when the target isn't found. Setters must not defer
    // further references: that would grow fixups_ while this loop is walking it.
    void resolve(const std::vector<GameObject*>& roots) {
        for (Fixup& f : fixups_) f.apply(lookup(f.ref, f.base, roots));
        fixups_.clear();
    }

private:
    // Inside a template, paths start below the base and leave out its name; a leading '/' searches
    // the world instead. At scene level the first segment names a root: "Car/Wheel" tries "Wheel"
    // under each new root called "Car", and the next root of that name gets a turn if the first
    // has no such child.
    GameObject* lookupPath(std::string_view path, GameObject* base, const std::vector<GameObject*>& roots) {
        if (base) {
            if (path.empty() || path == ".") return base;
            if (path.front() == '/') return world_.find(path.substr(1));
            if (Transform* t = base->transform().find(path)) return &t->gameObject();
        } else {
            size_t slash = path.find('/');
            std::string_view first = path.substr(0, slash);
            for (GameObject* r : roots) {
                if (!r || r->name() != first) continue;
                if (slash == std::string_view::npos) return r;
                if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->gameObject();
            }
            // Roots built by this load are tried first, so an object that survived from an earlier
            // scene is found only when the new scene has no match.
            if (GameObject* g = world_.find(path)) return g;
        }
        warn("reference not found: " + std::string(path));
        return nullptr;
    }

    // A null reference is a valid "none" and gives no warning. In an object, an integer "id" wins
    // over "path", and "path" is looked up again as a reference of its own.
    GameObject* lookup(const Json& ref, GameObject* base, const std::vector<GameObject*>& roots) {
        if (ref.is_null()) return nullptr;
        if (ref.is_string()) return lookupPath(ref.get<std::string>(), base, roots);
        if (ref.is_number_integer()) return world_.objectByInstanceId(ref.get<int>());
        if (ref.is_object()) {
            if (ref.contains("id") && ref["id"].is_number_integer())
                return world_.objectByInstanceId(ref["id"].get<int>());
            if (ref.contains("path")) return lookup(ref["path"], base, roots);
        }
        warn("malformed reference " + ref.dump());
        return nullptr;
    }

    World& world_;
    SceneManager& scenes_;
    std::string source_;
    // Null while building plain scene objects, otherwise the root of the innermost template being
    // built.
    GameObject* base_ = nullptr;
    std::vector<Fixup> fixups_;
    std::vector<std::string> expanding_;  // templates being built, outermost first
};

// Writes a live tree as data that Builder can load again. Paths are relative to root_, so it
// should be the object handed to save().
class TreeSaver : public SaveContext {
public:
    explicit TreeSaver(const GameObject& root) : root_(root) {}
    const TypeRegistry& registry() const override { return root_.world().registry(); }
    // Climbs from the target towards root_, collecting names leaf first, then joins them in
    // reverse: for root/Body/Wheel it gathers Wheel, Body and returns "Body/Wheel". The root
    // itself gives "", which lookupPath() reads as the base.
    Json objectRef(const GameObject* target) override {
        if (!target) return nullptr;
        std::vector<std::string> names;
        for (const Transform* t = &target->transform(); t; t = t->parent()) {
            if (&t->gameObject() == &root_) {
                std::string path;
                for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
                return path;
            }
            names.push_back(t->gameObject().name());
        }
        // The target is outside the saved tree, so no relative path exists. An instance id points
        // at that very object, which only works while it is alive in this world.
        return Json{{"id", target->instanceId()}};
    }

    // Saves one object and, by recursion, its children. The pose is local, so a caller that wants
    // the same place in the world under another parent has to supply it, as cloneObject() does.
    Json save(const GameObject& go) {
        Json j;
        j["name"] = go.name();
        j["tag"] = go.tag();
        j["layer"] = go.layer();
        j["active"] = go.activeSelf();
        if (go.hideFlags() & HideInHierarchy) j["hideInHierarchy"] = true;
        const Transform& t = go.transform();
        j["position"] = Json::array({t.localPosition().x, t.localPosition().y, t.localPosition().z});
        const glm::quat& q = t.localRotation();
        // Stored as x, y, z, w, whereas the glm::quat constructor used in build() takes w first.
        j["rotation"] = Json::array({q.x, q.y, q.z, q.w});
        j["scale"] = Json::array({t.localScale().x, t.localScale().y, t.localScale().z});
        Json comps = Json::array();
        for (auto& c : go.components()) {
            if (c->isDestroying()) continue;
            const TypeInfo& info = c->type();
            if (!info.create) continue;
            Json cj;
            cj["type"] = info.name;
            cj["enabled"] = c->enabled();
            Json fields = Json::object();
            // Goes from the most derived type up to its bases. The first field with a given name
            // is kept, so a derived field hides a base field of the same name. Fields that lack
            // either a save or a load function are left out.
            for (const TypeInfo* ti = &info; ti; ti = ti->base) {
                void* obj = ti->fromComponent ? ti->fromComponent(c.get()) : nullptr;
                if (!obj) continue;
                for (const FieldInfo& f : ti->fields)
                    if (f.save && f.load && !fields.contains(f.name)) fields[f.name] = f.save(obj, *this);
            }
            cj["fields"] = fields;
            comps.push_back(cj);
        }
        j["components"] = comps;
        Json children = Json::array();
        // Objects already marked for destruction are skipped, so a copy doesn't bring them back.
        for (Transform* ch : t.children())
            if (!ch->gameObject().isDestroying()) children.push_back(save(ch->gameObject()));
        j["children"] = children;
        return j;
    }

private:
    const GameObject& root_;
};

}  // namespace

// Reads the scene list and layer names once. Both files are optional, and without a content folder
// the build list starts out empty.
SceneManager::SceneManager(World& world) : world_(world) {
    const auto& dir = world_.contentDir();
    if (dir.empty()) return;
    if (auto build = readJson(dir / "build.json"); build && build->contains("scenes")) {
        // An entry that isn't a string still takes a slot, as an empty name, so the scenes after
        // it keep their build index: in ["A", 5, "B"], "B" stays at 2.
        for (const Json& n : (*build)["scenes"]) buildList_.push_back(n.is_string() ? n.get<std::string>() : "");
    }
    if (auto layers = readJson(dir / "layers.json"); layers && layers->is_object()) {
        for (auto it = layers->begin(); it != layers->end(); ++it) {
            // std::stoi throws on a key that isn't a number or doesn't fit an int. Catching inside
            // the loop lets the remaining layers load.
            try {
                int index = std::stoi(it.key());
                if (it.value().is_string()) layers_.setName(index, it.value().get<std::string>());
            } catch (...) {
                world_.log().warning("[Scene] layers.json: bad layer index " + it.key());
            }
        }
    }
}

SceneManager::~SceneManager() = default;

// A file that can't be opened gives nullopt without a message, so callers log it if it matters;
// invalid JSON is logged here.
std::optional<Json> SceneManager::readJson(const std::filesystem::path& path) const {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    // With the last argument false, a syntax error yields a discarded value instead of an
    // exception.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        world_.log().error("[Scene] " + path.string() + " is not valid JSON");
        return std::nullopt;
    }
    return j;
}

// Returns the first match, or -1, which the index-based load functions reject as out of range.
int SceneManager::buildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name) return static_cast<int>(i);
    return -1;
}

// During a frame the load is only queued, and true means it was accepted, not that it succeeded.
// Outside a frame the result is that of the load itself. A queued request replaces an earlier one,
// so the last request wins.
bool SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        world_.log().error("[Scene] no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    if (!world_.inFrame_) return performLoad(buildIndex);
    pending_ = Pending{buildIndex, std::make_shared<SceneLoadOperation>(), 0};
    return true;
}

bool SceneManager::loadScene(std::string_view name) {
    int index = buildIndexOf(name);
    if (index < 0) {
        world_.log().error("[Scene] no scene named " + std::string(name) + " in the build list");
        return false;
    }
    return loadScene(index);
}

// Always queues, even outside a frame. A bad index returns an operation already marked failed and
// done, so callers can poll the result without a null check.
std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<SceneLoadOperation>();
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        world_.log().error("[Scene] no scene with build index " + std::to_string(buildIndex));
        op->failed = true;
        op->isDone = true;
        return op;
    }
    pending_ = Pending{buildIndex, op, 2};
    return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(std::string_view name) {
    return loadSceneAsync(buildIndexOf(name));
}

void SceneManager::reloadActiveScene() {
    // A scene built straight from JSON with the default index of -1 can't be reloaded, and the
    // call does nothing.
    if (active_.buildIndex >= 0) loadScene(active_.buildIndex);
}

// Leaves the pending slot alone, so a load queued earlier still happens afterwards.
bool SceneManager::loadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) return false;
    return performLoad(buildIndex);
}

bool SceneManager::loadSceneNow(std::string_view name) { return loadSceneNow(buildIndexOf(name)); }

// Advances the queued load by one step. An asynchronous load starts with framesLeft at 2: the
// first call reports 0.9 * (1 - 1/3) = 0.6, the second 0.9, and the third performs the load. A
// load queued by loadScene() starts at 0 and runs on the first call.
void SceneManager::processPendingLoad() {
    if (!pending_) return;
    Pending& p = *pending_;
    if (p.framesLeft > 0) {
        --p.framesLeft;
        p.op->progress = 0.9f * (1.0f - static_cast<float>(p.framesLeft) / 3.0f);
        return;
    }
    p.op->progress = 0.9f;
    // The load stays queued at 0.9 until the caller sets the flag, or another request takes its
    // slot.
    if (!p.op->allowSceneActivation) return;
    // The slot is emptied before loading because a scene listener may queue the next load from
    // inside performLoad(); clearing it afterwards would throw that request away. It also ends the
    // life of p, so only done is used from here on.
    Pending done = std::move(*pending_);
    pending_.reset();
    bool ok = performLoad(done.buildIndex);
    done.op->failed = !ok;
    done.op->progress = 1.0f;
    // Set on failure too, so isDone means finished and failed tells the outcome.
    done.op->isDone = true;
}

bool SceneManager::performLoad(int buildIndex) {
    const std::string& name = buildList_[static_cast<size_t>(buildIndex)];
    // The file is read before anything is unloaded, so an unreadable scene leaves the current one
    // in place.
    auto data = readJson(world_.contentDir() / "scenes" / (name + ".json"));
    if (!data) {
        world_.log().error("[Scene] cannot read scene " + name);
        return false;
    }
    return loadSceneFromJson(*data, name, buildIndex);
}

bool SceneManager::loadSceneFromJson(const Json& data, std::string name, int buildIndex) {
    // Unload everything that does not survive scene loads.
    for (GameObject* root : world_.rootObjects()) {
        Ref<GameObject> r = root->ref();
        if (GameObject* g = r.get(); g && !g->survivesSceneLoad()) world_.destroyImmediate(*g);
    }
    // Set before building, so code that asks for the active scene during construction already sees
    // the new one.
    active_ = SceneInfo{std::move(name), buildIndex, nextHandle_++};
    Builder builder(world_, *this, "scene " + active_.name);
    std::vector<GameObject*> roots;
    world_.beginConstruction();
    if (data.contains("objects") && data["objects"].is_array()) {
        for (const Json& obj : data["objects"])
            if (GameObject* g = builder.build(obj, nullptr, false)) roots.push_back(g);
    }
    // Has to wait until all roots are built, as objects may refer to roots listed after them.
    builder.resolve(roots);
    world_.endConstruction(roots);
    // Indexing and reading the size on each pass keeps the loop valid if a system is added during
    // the callback.
    for (size_t i = 0; i < world_.systems().size(); ++i) world_.systems()[i]->onSceneLoaded(world_, buildIndex);
    // Works on copies, so listeners may add or remove listeners, or load another scene, without
    // disturbing the loop. One removed during this pass is still called; one added waits for the
    // next load.
    auto listeners = loadedListeners_;
    SceneInfo info = active_;
    for (auto& [id, fn] : listeners) fn(info);
    return true;
}

int SceneManager::onSceneLoaded(std::function<void(const SceneInfo&)> fn) {
    int id = nextListenerId_++;
    loadedListeners_.emplace_back(id, std::move(fn));
    return id;
}

void SceneManager::removeSceneLoaded(int id) {
    std::erase_if(loadedListeners_, [id](auto& p) { return p.first == id; });
}

// Returns the cached template or reads it from disk on first use. The pointer stays valid as more
// templates load, since std::map doesn't move its elements, but registerTemplate() with the same
// name overwrites what it points to. Failed reads aren't cached and are tried again next time.
const Json* SceneManager::templateData(std::string_view name) {
    auto it = templates_.find(name);
    if (it != templates_.end()) return &it->second;
    if (world_.contentDir().empty()) return nullptr;
    // Template names are plain identifiers; never let one walk out of the templates folder.
    if (name.empty() || name.find("..") != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.front() == '/')
        return nullptr;
    auto data = readJson(world_.contentDir() / "templates" / (std::string(name) + ".json"));
    if (!data) return nullptr;
    auto [pos, inserted] = templates_.emplace(std::string(name), std::move(*data));
    return &pos->second;
}

bool SceneManager::hasTemplate(std::string_view name) { return templateData(name) != nullptr; }

// Replaces a cached template of the same name and takes precedence over a file, because the cache
// is searched first. Objects already built from the old data don't change.
void SceneManager::registerTemplate(std::string name, Json data) { templates_[std::move(name)] = std::move(data); }

GameObject* SceneManager::instantiateTemplate(std::string_view name, const InstantiateDesc& desc) {
    const Json* data = templateData(name);
    if (!data) {
        world_.log().error("[Scene] unknown template " + std::string(name));
        return nullptr;
    }
    // Building from a copy keeps the data steady even if the cached template is replaced
    // meanwhile.
    Json copy = *data;
    return instantiateJson(copy, desc);
}

GameObject* SceneManager::instantiateJson(const Json& data, const InstantiateDesc& desc) {
    const bool named = data.is_object() && data.contains("name") && data["name"].is_string();
    Builder builder(world_, *this, "template " + (named ? data["name"].get<std::string>() : std::string("?")));
    world_.beginConstruction();
    GameObject* root = builder.build(data, desc.parent, true);
    std::vector<GameObject*> roots;
    if (root) {
        roots.push_back(root);
        Transform& t = root->transform();
        // With worldSpace and no explicit position, the pose in the data is taken as a world pose.
        // Under an unrotated, unscaled parent at x = 10, data with x = 1 first lands at world x =
        // 11 and is moved back to 1.
        if (desc.parent && desc.worldSpace && !desc.position) {
            glm::vec3 p = t.localPosition();
            glm::quat q = t.localRotation();
            t.setPosition(p);
            t.setRotation(q);
        }
        // Explicit values come last, so they override the pose from the data.
        if (desc.position) t.setPosition(*desc.position);
        if (desc.rotation) t.setRotation(*desc.rotation);
    }
    builder.resolve(roots);
    // Reached even if the build failed, with an empty list, so that every beginConstruction() is
    // matched.
    world_.endConstruction(roots);
    return root;
}

// Clones by saving and rebuilding. References within the tree are relative paths that leave out
// the root's name, so they lead to the clone's own parts despite the new name; references to
// outside objects go by id and still point at the same ones.
GameObject* SceneManager::cloneObject(const GameObject& original, const InstantiateDesc& desc) {
    Json data = serialize(original);
    data["name"] = original.name() + "(Clone)";
    InstantiateDesc d = desc;
    // The saved pose is local to the original's parent, so the world pose is filled in unless the
    // clone is placed in its new parent's local space. Values the caller gave are kept.
    if (!d.position && (!d.parent || d.worldSpace)) d.position = original.transform().position();
    if (!d.rotation && (!d.parent || d.worldSpace)) d.rotation = original.transform().rotation();
    return instantiateJson(data, d);
}

Json SceneManager::serialize(const GameObject& root) const {
    ScopedWorld scope(world_);
    TreeSaver saver(root);
    return saver.save(root);
}

}  // namespace engine
