#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/util/Device.h"
#include "engine/util/Log.h"
#include "engine/util/Preferences.h"

namespace engine {

class SceneManager;
class World;

// A module's per-world service that takes part in the frame. Phase calls, in frame order:
//   onInput -> onNetworkReceive -> per physics step [components' fixedUpdate, onAnimateFixed,
//   onSimulate, "wait for physics step" routines] -> async continuations -> update ->
//   routines and by-name calls -> onAnimate -> lateUpdate -> onGui -> end-of-frame routines ->
//   deferred destroys -> onNetworkFlush.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void onInput(World&) {}
    virtual void onNetworkReceive(World&) {}
    virtual void onAnimateFixed(World&, float /*dt*/) {}
    virtual void onSimulate(World&, float /*dt*/) {}
    virtual void onAnimate(World&, float /*dt*/) {}
    virtual void onNetworkFlush(World&) {}
    // Called just before a destroyed object's / component's memory is released.
    virtual void onObjectDestroyed(GameObject&) {}
    virtual void onComponentDestroyed(Component&) {}
    virtual void onSceneLoaded(World&, int /*buildIndex*/) {}
};

struct WorldDesc {
    TypeRegistry* registry = nullptr;  // shared type registry; a private empty one when null
    std::filesystem::path contentDir;  // scenes, templates, build list
    std::filesystem::path prefsPath;   // empty: preferences kept in memory only
    uint64_t seed = 0;
    std::string name = "world";        // shown in log lines of multi-world runs
    bool echoLog = true;               // print log lines to stdout/stderr
};

struct InstantiateDesc {
    std::optional<glm::vec3> position;
    std::optional<glm::quat> rotation;
    Transform* parent = nullptr;
    // With a parent and no pose: true keeps the data's (or original's) pose in world space,
    // false uses it as the local pose under the parent.
    bool worldSpace = false;
};

// One peer's whole game state: objects, components, clock, log, preferences, random source,
// input, device services, scenes and module systems. Several can live in one process.
class World {
public:
    explicit World(WorldDesc desc = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // One frame of `unscaledDt` seconds (headless default 1/60).
    void step(float unscaledDt = 1.0f / 60.0f);
    // Advances the real clock used by real-time waits; headless runs advance it with each step.
    void setRealtimeOverride(std::function<double()> clock) { realClock_ = std::move(clock); }

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Log& log() { return *log_; }
    Preferences& prefs() { return *prefs_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Device& device() { return device_; }
    TypeRegistry& registry() { return *registry_; }
    SceneManager& scenes() { return *scenes_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    const std::string& name() const { return desc_.name; }
    const std::filesystem::path& contentDir() const { return desc_.contentDir; }

    template <class T, class... A>
    T& addSystem(A&&... args) {
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *owned;
        systems_.push_back(std::move(owned));
        systemLookups_.clear();
        return ref;
    }
    // The first system that is a T; each answer is remembered until the next addSystem.
    template <class T>
    T* system() const {
        const void* key = &detail::castKey<T>;
        for (const auto& [k, found] : systemLookups_)
            if (k == key) return static_cast<T*>(found);
        T* t = nullptr;
        for (auto& s : systems_)
            if ((t = dynamic_cast<T*>(s.get()))) break;
        if (!releasingSystems_) systemLookups_.emplace_back(key, t);
        return t;
    }

    // Scene singletons: the registered `Instance` of T in this world (none once destroyed).
    template <class T>
    T* instance() const {
        auto it = instances_.find(typeid(T));
        return it == instances_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    void setInstance(T* value) {
        if (value) instances_[typeid(T)] = Ref<Component>(value);
        else instances_.erase(typeid(T));
    }
    // State that the game treats as process-wide (settings, statics), kept per world instead.
    template <class T>
    T& state() {
        auto& slot = states_[typeid(T)];
        if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }

    // Objects.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    void destroy(GameObject& object, float delaySeconds = 0.0f);
    void destroy(Component& component, float delaySeconds = 0.0f);
    void destroyImmediate(GameObject& object);
    void destroyImmediate(Component& component);
    void dontDestroyOnLoad(GameObject& object);
    GameObject* objectByInstanceId(int id) const;

    // Templates (content/templates/<name>.json) and clones of live objects.
    GameObject* instantiate(std::string_view templateName, const InstantiateDesc& desc = {});
    GameObject* instantiate(const GameObject& original, const InstantiateDesc& desc = {});
    bool hasTemplate(std::string_view templateName);

    // Search, in scene order (roots in order, depth-first, sibling order), then creation order.
    std::vector<GameObject*> rootObjects() const;
    template <class F>
    void visitObjects(bool includeInactive, F&& fn) const {
        for (GameObject* r : rootObjects())
            if (!r->visitSubtree(includeInactive, fn)) return;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        visitObjects(includeInactive, [&](const GameObject& go) {
            for (T* t : go.getComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T>
    T* findFirstObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        visitObjects(includeInactive, [&](const GameObject& go) {
            found = go.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    // Components whose type is or derives from the registered type name.
    std::vector<Component*> findObjectsOfType(std::string_view typeName, bool includeInactive = false) const;
    // Active object by name, or by "parent/child" path (the last names must match the tail).
    GameObject* find(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;

    // The objects of watched transforms whose world pose may have changed, or whose layer
    // changed, since the last call; each listed once (some may be gone). The list has one
    // consumer (the physics); the returned buffer is reused by the next call.
    const std::vector<Ref<GameObject>>& takeTransformChanges();

    // Grows whenever an object is created under a parent, re-parented or destroyed.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }

    // Internal hooks used by GameObject, Component, Transform and the scene loader.
    uint64_t nextTransformVersion() { return ++transformClock_; }
    void queueTransformChange(GameObject& object) { transformChanges_.push_back(object.ref()); }
    // A per-world counter for "most recent" orderings (activation stamps and the like).
    uint64_t nextSequence() { return ++sequence_; }
    void reparent(GameObject& object, Transform* newParent);
    int siblingIndexOf(const GameObject& object) const;
    void setSiblingIndexOf(GameObject& object, int index);
    void activate(GameObject& object, bool active);
    void setComponentEnabled(Component& c, bool enabled);
    void registerComponent(Component& c, std::type_index type);
    // While constructing (scene load, instantiate), added components wait for endConstruction.
    void beginConstruction() { ++constructionDepth_; }
    void endConstruction(const std::vector<GameObject*>& roots);

    // Routines and by-name calls (the Component methods forward here).
    RoutineHandle startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopRoutines(const Component& owner);
    void invoke(Component& owner, std::string_view method, float delay, float period);
    void cancelInvoke(const Component& owner, std::string_view method);  // empty: all
    bool isInvoking(const Component& owner, std::string_view method) const;

    // Detached async work (Q: failures are logged as errors, never fatal).
    void runTask(Task<void> task, std::string what = {});
    // Resolves after `seconds` of real time, on the main thread.
    Future<Unit> delayRealtime(double seconds);

    // App state notifications to every live component.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    void setFocused(bool focused);

    // Routine bookkeeping for the coroutine machinery.
    bool startChild(Routine::Handle parent, Routine::Handle child);
    double clockFor(WaitKind kind) const;

    // Slots behind Ref<T>.
    GameObject* resolveObject(uint32_t index, uint32_t generation) const;
    Component* resolveComponent(uint32_t index, uint32_t generation) const;

    // The world being stepped on this thread (set by step(), and by ScopedWorld).
    static World* current();

    const std::vector<std::unique_ptr<WorldSystem>>& systems() const { return systems_; }

private:
    friend class SceneManager;
    struct ObjectSlot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 1;
    };
    struct ComponentSlot {
        Component* component = nullptr;
        uint32_t generation = 1;
    };
    struct RoutineEntry {
        uint64_t id = 0;
        Ref<Component> owner;
        const Component* ownerPtr = nullptr;
        Routine::Handle handle;
        uint64_t parentId = 0;  // the routine waiting on this one
        uint64_t childId = 0;   // the child this one waits on
        bool finished = false;
        bool stopRequested = false;
    };
    struct PendingTask {
        Task<void> task;
        std::string what;
    };
    struct RealTimer {
        double due = 0.0;
        Future<Unit> future;
    };
    struct InvokeEntry {
        Ref<Component> owner;
        const Component* ownerPtr = nullptr;
        std::string method;
        double due = 0.0;
        float period = -1.0f;
        bool cancelled = false;
    };
    struct TimedDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        float due = 0.0f;
    };

    void runPhase(void (Component::*fn)(), std::uint8_t phase);
    void flushStarts();
    void physicsStep();
    void resumeRoutines(WaitKind kind);
    bool resumeOne(RoutineEntry& e);
    RoutineEntry* findRoutine(uint64_t id);
    void compactRoutines();
    void stopEntry(RoutineEntry& e);
    void reportTask(const Task<void>& task, const std::string& what);
    void reapTasks();
    void runInvokes();
    void processDestroys();
    void releaseObject(GameObject& object);
    void releaseComponent(Component& c);
    void wakeAndEnable(GameObject& object);
    void disableSubtree(GameObject& object);
    void refreshActive(GameObject& object, bool parentActive);
    void markDestroy(GameObject& object);
    std::vector<Transform*>& siblingsOf(const GameObject& object);
    bool componentLive(const Component& c) const;
    void insertOrdered(Component& c);
    void removeOrdered(Component& c);

    WorldDesc desc_;
    std::unique_ptr<TypeRegistry> ownRegistry_;
    TypeRegistry* registry_;
    Time time_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<Preferences> prefs_;
    Random random_;
    Input input_;
    Device device_;
    std::unique_ptr<SceneManager> scenes_;
    MainThreadQueue mainThread_;
    std::function<double()> realClock_;

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    mutable std::vector<std::pair<const void*, void*>> systemLookups_;  // system<T>'s answers
    bool releasingSystems_ = false;
    std::vector<ObjectSlot> objects_;
    std::vector<uint32_t> freeObjects_;
    std::vector<ComponentSlot> components_;
    std::vector<uint32_t> freeComponents_;
    std::vector<Transform*> roots_;
    std::vector<Component*> ordered_;  // by (priority, creation order)
    std::vector<std::uint8_t> orderedPhases_;  // each one's frame phases, beside ordered_
    std::vector<std::ptrdiff_t> phaseCursors_;  // positions in ordered_ of the phases running
    std::vector<Ref<GameObject>> transformChanges_;
    std::vector<Ref<GameObject>> takenChanges_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_, startWaiting_;  // flushStarts' reused storage
    std::vector<Ref<Component>> pendingAwake_;  // built during construction
    std::vector<GameObject*> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<uint64_t> running_;  // routines being resumed, innermost last
    std::vector<InvokeEntry> invokes_;
    std::vector<PendingTask> tasks_;
    std::vector<RealTimer> realTimers_;
    std::unordered_map<int, GameObject*> byInstanceId_;
    std::unordered_map<std::type_index, Ref<Component>> instances_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;

    uint64_t transformClock_ = 1;
    uint64_t hierarchyVersion_ = 1;
    uint64_t sequence_ = 0;
    uint64_t creationCounter_ = 0;
    uint64_t nextRoutineId_ = 1;
    uint64_t physicsSteps_ = 0;
    int nextInstanceId_ = 1;
    int constructionDepth_ = 0;
    float physicsAccumulator_ = 0.0f;
    bool paused_ = false;
    bool inFrame_ = false;
};

// Makes `world` the current one for this scope (tests that call components outside step()).
class ScopedWorld {
public:
    explicit ScopedWorld(World& world);
    ~ScopedWorld();

private:
    World* previous_;
};

}  // namespace engine
