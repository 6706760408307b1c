#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Layers.h"

namespace engine {

class World;
class GameObject;
class Transform;
struct InstantiateDesc;

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    int handle = -1;  // grows with every load
    bool valid() const { return handle >= 0; }
};

// Progress of an asynchronous scene load. The load runs over a few frames and replaces the scene
// at the end of the frame in which it completes.
struct SceneLoadOperation {
    float progress = 0.0f;  // 0 .. 0.9 while loading, 1 once active
    bool isDone = false;
    bool allowSceneActivation = true;
    bool failed = false;
};

// Scenes and templates as data (content/scenes/<name>.json, content/templates/<name>.json), the
// build's scene list (content/build.json: {"scenes": [names in build order]}) and the layer
// names (content/layers.json: {"8": "Vehicle", ...}).
//
// Object data: {"name", "tag", "layer" (number or name), "active", "hideInHierarchy",
//   "position", "rotation" (Euler [x,y,z] or [x,y,z,w]), "scale", "survivesSceneLoad",
//   "components": [{"type": "Name", "enabled": bool, "fields": {...}}], "children": [...]}
// or {"template": "name", ...overrides of name/tag/layer/active/pose} for a nested template.
// References in fields: "Root/Child" path (scene: from a root; template: from the template root,
// "" the root itself), {"path": ..., "component": "Type"}, {"id": instanceId}.
class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    const SceneInfo& activeScene() const { return active_; }
    int activeHandle() const { return active_.handle; }
    int sceneCount() const { return static_cast<int>(buildList_.size()); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    int buildIndexOf(std::string_view name) const;
    LayerTable& layers() { return layers_; }

    // Replaces the current scene at the end of this frame (at once when no frame is running).
    bool loadScene(int buildIndex);
    bool loadScene(std::string_view name);
    // Loads over a few frames; progress is readable meanwhile.
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(std::string_view name);
    void reloadActiveScene();
    // Loads now, regardless of the frame (boot and tests).
    bool loadSceneNow(int buildIndex);
    bool loadSceneNow(std::string_view name);
    // Builds a scene from data as the active scene (tests).
    bool loadSceneFromJson(const nlohmann::json& data, std::string name, int buildIndex = -1);

    // Called after each scene load with the new scene.
    int onSceneLoaded(std::function<void(const SceneInfo&)> fn);
    void removeSceneLoaded(int id);

    GameObject* instantiateTemplate(std::string_view name, const InstantiateDesc& desc);
    GameObject* instantiateJson(const nlohmann::json& data, const InstantiateDesc& desc);
    GameObject* cloneObject(const GameObject& original, const InstantiateDesc& desc);
    bool hasTemplate(std::string_view name);
    const nlohmann::json* templateData(std::string_view name);
    void registerTemplate(std::string name, nlohmann::json data);
    // The live object tree as data (references inside it become relative paths).
    nlohmann::json serialize(const GameObject& root) const;

    void processPendingLoad();

private:
    struct Pending {
        int buildIndex = -1;
        std::shared_ptr<SceneLoadOperation> op;
        int framesLeft = 0;
    };
    bool performLoad(int buildIndex);
    std::optional<nlohmann::json> readJson(const std::filesystem::path& path) const;

    World& world_;
    SceneInfo active_;
    int nextHandle_ = 0;
    std::vector<std::string> buildList_;
    LayerTable layers_;
    std::map<std::string, nlohmann::json, std::less<>> templates_;
    std::vector<std::pair<int, std::function<void(const SceneInfo&)>>> loadedListeners_;
    int nextListenerId_ = 1;
    std::optional<Pending> pending_;
};

}  // namespace engine
