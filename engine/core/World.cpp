/*
 * Runs a whole game world: it holds objects and components in slots, drives their lifecycle
 * callbacks, and advances time, physics, routines, delayed calls and tasks from step. References
 * carry a slot index and a generation, so they resolve to null once the target is released.
 * Callbacks may create, disable or destroy almost anything, so loops work on copied references,
 * indices or adjusted cursors, and state flags are set before the callback they describe.
 * Requested destruction is normally queued and carried out near the end of step, after the frame
 * callbacks.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Scene.h"

namespace engine {

namespace {
// The world whose code is running on this thread. The coroutine helpers below take no world
// argument and find it here, so entry points that run user code set it first.
thread_local World* tCurrent = nullptr;
// Shared by all worlds in the process, so instance ids do not repeat between two worlds.
std::atomic<int> gInstanceIds{1};

// Restores the earlier value instead of clearing it, so nested entries, even into another world,
// unwind correctly.
struct CurrentGuard {
    World* previous;
    explicit CurrentGuard(World* w) : previous(tCurrent) { tCurrent = w; }
    ~CurrentGuard() { tCurrent = previous; }
};

// Runs a component callback; a failure is logged and never crosses the component boundary.
template <class F>
void guarded(Component& c, const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        c.world().log().error(std::string("[") + c.typeName() + "] " + what + " failed: " + e.what());
    } catch (...) {
        c.world().log().error(std::string("[") + c.typeName() + "] " + what + " failed");
    }
}
}  // namespace

namespace detail {
GameObject* resolveObject(const World* world, uint32_t index, uint32_t generation) {
    return world->resolveObject(index, generation);
}
Component* resolveComponent(const World* world, uint32_t index, uint32_t generation) {
    return world->resolveComponent(index, generation);
}
Slot slotOf(const GameObject* object) { return {&object->world(), object->slot_, object->generation_}; }
Slot slotOf(const Component* component) {
    return {&component->world(), component->slot_, component->generation_};
}
double routineTime(WaitKind kind) {
    World* w = World::current();
    return w ? w->clockFor(kind) : 0.0;
}
int64_t routineFrame() {
    World* w = World::current();
    return w ? w->time().frameCount : 0;
}
// Returns true when there is nothing to wait for. With no current world the child is destroyed
// without being run, because no list could own its frame.
bool startChildRoutine(Routine::Handle parent, Routine::Handle child) {
    World* w = World::current();
    if (!w) {
        child.destroy();
        return true;
    }
    return w->startChild(parent, child);
}
}  // namespace detail

World* World::current() { return tCurrent; }

ScopedWorld::ScopedWorld(World& world) : previous_(tCurrent) { tCurrent = &world; }
ScopedWorld::~ScopedWorld() { tCurrent = previous_; }

World::World(WorldDesc desc) : desc_(std::move(desc)) {
    if (desc_.registry) {
        registry_ = desc_.registry;
    } else {
        ownRegistry_ = std::make_unique<TypeRegistry>();
        registry_ = ownRegistry_.get();
    }
    log_ = std::make_unique<Log>(LogDesc{.console = desc_.echoLog});
    // The log has to exist first, since the preferences keep a raw pointer to it.
    prefs_ = std::make_unique<Preferences>(PreferencesDesc{.path = desc_.prefsPath, .log = log_.get()});
    random_.setSeed(desc_.seed);
    scenes_ = std::make_unique<SceneManager>(*this);
}

World::~World() {
    CurrentGuard guard(this);
    // Coroutine frames go first, while the components their locals may refer to still exist.
    for (auto& e : routines_)
        if (e->handle) e->handle.destroy();
    routines_.clear();
    tasks_.clear();
    // Works on a copy because releaseObject erases each root from roots_.
    std::vector<Transform*> roots = roots_;
    for (Transform* t : roots) releaseObject(t->gameObject());
    systemLookups_.clear();
    releasingSystems_ = true;
    systems_.clear();
    // Saved last, so values written by onDestroy callbacks during teardown are included.
    prefs_->save();
}

// ---- slots -----------------------------------------------------------------------------

GameObject* World::resolveObject(uint32_t index, uint32_t generation) const {
    if (index >= objects_.size()) return nullptr;
    const ObjectSlot& s = objects_[index];
    // Release raises the slot's generation: a reference made at generation 1 finds 2 and resolves
    // to null, even after the slot has been given to a new object.
    return s.generation == generation ? s.object.get() : nullptr;
}

Component* World::resolveComponent(uint32_t index, uint32_t generation) const {
    if (index >= components_.size()) return nullptr;
    const ComponentSlot& s = components_[index];
    return s.generation == generation ? s.component : nullptr;
}

GameObject& World::createObject(std::string name, Transform* parent) {
    uint32_t index;
    // Reuses the most recently freed slot before growing the table; the slot keeps its raised
    // generation.
    if (!freeObjects_.empty()) {
        index = freeObjects_.back();
        freeObjects_.pop_back();
    } else {
        index = static_cast<uint32_t>(objects_.size());
        objects_.emplace_back();
    }
    ObjectSlot& slot = objects_[index];
    slot.object.reset(new GameObject(*this, std::move(name)));
    GameObject& go = *slot.object;
    go.slot_ = index;
    go.generation_ = slot.generation;
    go.instanceId_ = gInstanceIds.fetch_add(1);
    go.creationOrder_ = ++creationCounter_;
    // The scene manager is built last in the constructor, so there may be none yet.
    go.scene_ = scenes_ ? scenes_->activeHandle() : -1;
    byInstanceId_[go.instanceId_] = &go;
    if (parent) {
        ++hierarchyVersion_;
        go.transform_.parent_ = parent;
        parent->children_.push_back(&go.transform_);
        go.activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
        go.layer_ = 0;
    } else {
        roots_.push_back(&go.transform_);
    }
    return go;
}

GameObject* World::objectByInstanceId(int id) const {
    auto it = byInstanceId_.find(id);
    return it == byInstanceId_.end() ? nullptr : it->second;
}

// Gives the component a slot and a place in the call order, then picks its wake-up time: inside a
// construction block it waits for endConstruction, under an inactive object it waits for
// activation, and otherwise it wakes at once. start is never called from here, only queued for
// flushStarts.
void World::registerComponent(Component& c, std::type_index type) {
    uint32_t index;
    if (!freeComponents_.empty()) {
        index = freeComponents_.back();
        freeComponents_.pop_back();
    } else {
        index = static_cast<uint32_t>(components_.size());
        components_.emplace_back();
    }
    components_[index].component = &c;
    c.slot_ = index;
    c.generation_ = components_[index].generation;
    c.type_ = &registry_->infoFor(type);
    c.priority_ = c.type_->priority;
    // Must be set before insertOrdered, which uses it to break ties between equal priorities.
    c.creationOrder_ = ++creationCounter_;
    insertOrdered(c);
    if (constructionDepth_ > 0) {
        pendingAwake_.push_back(c.ref());
        return;
    }
    GameObject& go = c.gameObject();
    if (!go.activeInHierarchy_) return;
    CurrentGuard guard(this);
    // Set before the call, so an activation triggered inside awake cannot wake the component a
    // second time.
    c.awoken_ = true;
    guarded(c, "awake", [&] { c.awake(); });
    // Checked afresh because awake may have disabled or destroyed the component, or already made
    // it live by toggling its enabled flag.
    if (c.enabled_ && go.activeInHierarchy_ && !c.destroying_ && !c.live_) {
        c.live_ = true;
        guarded(c, "onEnable", [&] { c.onEnable(); });
    }
    pendingStart_.push_back(c.ref());
}

void World::endConstruction(const std::vector<GameObject*>& roots) {
    (void)roots;
    // Blocks nest: going from depth 2 to 1 returns here, and only the outermost end wakes the
    // collected components together, once the whole group has been built.
    if (--constructionDepth_ > 0) return;
    CurrentGuard guard(this);
    std::vector<Ref<Component>> batch;
    // Swapped out because awake may open another construction block, which then fills a fresh list
    // instead of the one being walked.
    batch.swap(pendingAwake_);
    for (auto& r : batch) {
        Component* c = r.get();
        if (!c || c->awoken_ || !c->gameObject().activeInHierarchy_) continue;
        c->awoken_ = true;
        guarded(*c, "awake", [&] { c->awake(); });
        if (c->enabled_ && c->gameObject().activeInHierarchy_ && !c->destroying_ && !c->live_) {
            c->live_ = true;
            guarded(*c, "onEnable", [&] { c->onEnable(); });
        }
        pendingStart_.push_back(r);
    }
}

// Keeps ordered_ sorted by ascending priority, then by creation. orderedPhases_ is a parallel
// array, so both must change at the same index.
void World::insertOrdered(Component& c) {
    auto it = std::upper_bound(ordered_.begin(), ordered_.end(), &c, [](const Component* a, const Component* b) {
        return a->priority_ != b->priority_ ? a->priority_ < b->priority_ : a->creationOrder_ < b->creationOrder_;
    });
    const std::ptrdiff_t at = it - ordered_.begin();
    ordered_.insert(it, &c);
    orderedPhases_.insert(orderedPhases_.begin() + at, c.type_->framePhases);
    // Phase walks may be in progress. With a cursor at 4, an insert at 2 pushes the current
    // component to 5, and the cursor follows so that it is not called twice.
    for (std::ptrdiff_t& cursor : phaseCursors_)
        if (at <= cursor) ++cursor;
}

void World::removeOrdered(Component& c) {
    auto it = std::find(ordered_.begin(), ordered_.end(), &c);
    if (it == ordered_.end()) return;
    const std::ptrdiff_t at = it - ordered_.begin();
    ordered_.erase(it);
    orderedPhases_.erase(orderedPhases_.begin() + at);
    // Removing the current entry at 4 sets the cursor to 3, and the loop's increment returns it to
    // 4, where the next component now sits. Removing entry 0 gives -1, which is why cursors are
    // signed.
    for (std::ptrdiff_t& cursor : phaseCursors_)
        if (at <= cursor) --cursor;
}

// ---- hierarchy -------------------------------------------------------------------------

std::vector<Transform*>& World::siblingsOf(const GameObject& object) {
    Transform* p = object.transform_.parent_;
    return p ? p->children_ : roots_;
}

void World::reparent(GameObject& object, Transform* newParent) {
    // Looked up before parent_ changes, since siblingsOf follows that field to choose between a
    // parent's list and the roots.
    auto& old = siblingsOf(object);
    old.erase(std::remove(old.begin(), old.end(), &object.transform_), old.end());
    object.transform_.parent_ = newParent;
    object.transform_.markWorldDirty();
    ++hierarchyVersion_;
    if (newParent) newParent->children_.push_back(&object.transform_);
    else roots_.push_back(&object.transform_);
    bool parentActive = !newParent || newParent->gameObject().activeInHierarchy_;
    bool nowActive = parentActive && object.activeSelf_;
    // Callbacks run only if the effective state flips. On the way up, flags are refreshed across
    // the subtree first, so awake and onEnable see final values; disableSubtree clears them as it
    // descends.
    if (nowActive != object.activeInHierarchy_) {
        if (nowActive) {
            refreshActive(object, parentActive);
            wakeAndEnable(object);
        } else {
            disableSubtree(object);
        }
    }
}

// Hands over the collected changes and starts a new list. The two vectors swap storage, so the
// returned reference holds its contents only until the next call.
const std::vector<Ref<GameObject>>& World::takeTransformChanges() {
    takenChanges_.clear();
    takenChanges_.swap(transformChanges_);
    // Refreshed so that a later write anywhere above lists them again.
    for (const Ref<GameObject>& r : takenChanges_)
        if (GameObject* g = r.get()) {
            g->transform_.queued_ = false;
            // Marking stops at a transform that is already stale, so one left stale here would not
            // be listed by the next write.
            if (g->transform_.worldDirty_) g->transform_.refreshWorld();
        }
    return takenChanges_;
}

int World::siblingIndexOf(const GameObject& object) const {
    const auto& sib = const_cast<World*>(this)->siblingsOf(object);
    auto it = std::find(sib.begin(), sib.end(), &object.transform_);
    return it == sib.end() ? -1 : static_cast<int>(it - sib.begin());
}

void World::setSiblingIndexOf(GameObject& object, int index) {
    auto& sib = siblingsOf(object);
    auto it = std::find(sib.begin(), sib.end(), &object.transform_);
    if (it == sib.end()) return;
    sib.erase(it);
    // Clamped after the erase: among four siblings the list is now three long, so an oversized
    // index becomes 3 and appends, which setAsLastSibling relies on.
    size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(sib.size())));
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(at), &object.transform_);
}

std::vector<GameObject*> World::rootObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (Transform* t : roots_) out.push_back(&t->gameObject());
    return out;
}

// ---- activation ------------------------------------------------------------------------

void World::refreshActive(GameObject& object, bool parentActive) {
    object.activeInHierarchy_ = parentActive && object.activeSelf_;
    // Children take the value just computed for their parent, so an inactive object switches off
    // everything below it whatever the children's own flags say.
    for (Transform* c : object.transform_.children_) refreshActive(c->gameObject(), object.activeInHierarchy_);
}

// Brings an object and then its children to life: awake for components that never had it, onEnable
// for enabled ones that are not live. Conditions are tested again at each step, as an earlier
// callback may have switched the object off.
void World::wakeAndEnable(GameObject& object) {
    if (!object.activeInHierarchy_) return;
    CurrentGuard guard(this);
    // Copy: callbacks may add or remove components.
    std::vector<Ref<Component>> comps;
    for (auto& c : object.components_) comps.push_back(c->ref());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || c->destroying_ || !object.activeInHierarchy_) continue;
        if (!c->awoken_) {
            if (constructionDepth_ > 0) continue;  // woken by endConstruction
            c->awoken_ = true;
            guarded(*c, "awake", [&] { c->awake(); });
            pendingStart_.push_back(r);
        }
        if (c->enabled_ && !c->live_ && object.activeInHierarchy_ && !c->destroying_) {
            c->live_ = true;
            guarded(*c, "onEnable", [&] { c->onEnable(); });
            // A component woken just above is now queued twice; flushStarts skips an entry whose
            // component has already started.
            if (!c->started_) pendingStart_.push_back(r);
        }
    }
    // References are copied here as well, because a callback in one child may move or destroy its
    // siblings.
    std::vector<Ref<GameObject>> children;
    for (Transform* t : object.transform_.children_) children.push_back(t->gameObject().ref());
    for (auto& ch : children)
        if (GameObject* g = ch.get()) wakeAndEnable(*g);
}

void World::disableSubtree(GameObject& object) {
    CurrentGuard guard(this);
    // Cleared before the callbacks, so onDisable already sees the object as inactive.
    object.activeInHierarchy_ = false;
    std::vector<Ref<Component>> comps;
    for (auto& c : object.components_) comps.push_back(c->ref());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c) continue;
        if (c->live_) {
            c->live_ = false;
            guarded(*c, "onDisable", [&] { c->onDisable(); });
        }
        // Routines and delayed calls end with deactivation, even for components that were not
        // live, and activating the object again does not bring them back.
        stopRoutines(*c);
        cancelInvoke(*c, {});
    }
    std::vector<Ref<GameObject>> children;
    for (Transform* t : object.transform_.children_) children.push_back(t->gameObject().ref());
    // A child that is already inactive was shut down earlier, so its branch is skipped.
    for (auto& ch : children)
        if (GameObject* g = ch.get(); g && g->activeInHierarchy_) disableSubtree(*g);
}

void World::activate(GameObject& object, bool active) {
    if (object.activeSelf_ == active) return;
    object.activeSelf_ = active;
    Transform* p = object.transform_.parent_;
    bool parentActive = !p || p->gameObject().activeInHierarchy_;
    // Under an inactive parent only the object's own flag changes; the effect shows when
    // refreshActive later comes down from that parent.
    if (!parentActive) return;
    if (active) {
        refreshActive(object, true);
        wakeAndEnable(object);
    } else {
        disableSubtree(object);
    }
}

void World::setComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    CurrentGuard guard(this);
    if (enabled) {
        // Before awake only the flag is stored, and the wake-up paths read it later. A component
        // that was enabled, disabled and enabled again before start is simply queued again.
        if (c.awoken_ && !c.live_ && !c.destroying_ && c.gameObject().activeInHierarchy_) {
            c.live_ = true;
            guarded(c, "onEnable", [&] { c.onEnable(); });
            if (!c.started_) pendingStart_.push_back(c.ref());
        }
    } else {
        if (c.live_) {
            c.live_ = false;
            guarded(c, "onDisable", [&] { c.onDisable(); });
        }
        // Disabling one component cancels its delayed calls but leaves its routines running,
        // unlike deactivating the object.
        cancelInvoke(c, {});
    }
}

bool World::componentLive(const Component& c) const {
    return c.live_ && !c.destroying_ && c.object_->activeInHierarchy_;
}

// ---- destruction -----------------------------------------------------------------------

void World::markDestroy(GameObject& object) {
    // A repeated request is dropped, so an object is queued once.
    if (object.destroying_) return;
    object.destroying_ = true;
    for (Transform* c : object.transform_.children_) c->gameObject().destroying_ = true;
    pendingDestroy_.push_back(&object);
}

void World::destroy(GameObject& object, float delaySeconds) {
    if (delaySeconds > 0.0f) {
        // Due times use the scaled clock: a delay of 0.5 at time 10 falls due at 10.5, and with a
        // time scale of 0 it does not get nearer.
        timedDestroys_.push_back({object.ref(), {}, time_.time + delaySeconds});
        return;
    }
    markDestroy(object);
}

void World::destroy(Component& component, float delaySeconds) {
    if (delaySeconds > 0.0f) {
        timedDestroys_.push_back({{}, component.ref(), time_.time + delaySeconds});
        return;
    }
    if (component.destroying_) return;
    component.destroying_ = true;
    pendingComponentDestroy_.push_back(&component);
}

void World::destroyImmediate(GameObject& object) { releaseObject(object); }

void World::destroyImmediate(Component& component) { releaseComponent(component); }

void World::releaseComponent(Component& c) {
    CurrentGuard guard(this);
    // The callbacks below may release this same component, and this reference is how that is
    // noticed before c is touched again.
    Ref<Component> self = c.ref();
    c.destroying_ = true;
    if (c.live_) {
        c.live_ = false;
        guarded(c, "onDisable", [&] { c.onDisable(); });
    }
    // onDestroy pairs with awake, so a component that never woke is removed without it.
    if (c.awoken_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
    if (!self) return;  // released by its own callbacks
    // Stopped while c still exists: entries are matched by address, and a later component could be
    // allocated at the same one.
    stopRoutines(c);
    cancelInvoke(c, {});
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onComponentDestroyed(c);
    removeOrdered(c);
    ComponentSlot& slot = components_[c.slot_];
    slot.component = nullptr;
    // Raised before the index goes on the free list, so old references cannot resolve to the
    // slot's next user.
    ++slot.generation;
    freeComponents_.push_back(c.slot_);
    auto& list = c.object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    // Comes last, because erasing the entry destroys c.
    if (it != list.end()) list.erase(it);
}

// Tears down a whole subtree in passes: mark, onDisable throughout, onDestroy throughout,
// unregister, then free. User callbacks thus run while the other objects of the subtree are still
// in memory, unless a callback releases them itself, which the references detect.
void World::releaseObject(GameObject& root) {
    CurrentGuard guard(this);
    Ref<GameObject> rootRef = root.ref();
    std::vector<Ref<GameObject>> subtree;
    root.visitSubtree(true, [&](const GameObject& go) {
        subtree.push_back(go.ref());
        return true;
    });
    for (auto& r : subtree)
        if (GameObject* g = r.get()) g->destroying_ = true;
    // onDisable for everything live, then onDestroy, parents before children.
    for (auto& r : subtree) {
        GameObject* g = r.get();
        if (!g) continue;
        // Marks all of the object's components before the first callback, so componentLive is
        // false for its siblings too and none can be enabled again.
        for (auto& c : g->components_) c->destroying_ = true;
        std::vector<Ref<Component>> comps;
        for (auto& c : g->components_) comps.push_back(c->ref());
        for (auto& cr : comps) {
            Component* c = cr.get();
            if (c && c->live_) {
                c->live_ = false;
                guarded(*c, "onDisable", [&] { c->onDisable(); });
            }
        }
    }
    for (auto& r : subtree) {
        GameObject* g = r.get();
        if (!g) continue;
        std::vector<Ref<Component>> comps;
        for (auto& c : g->components_) comps.push_back(c->ref());
        for (auto& cr : comps) {
            Component* c = cr.get();
            if (c && c->awoken_) guarded(*c, "onDestroy", [&] { c->onDestroy(); });
        }
    }
    // A callback may have released the root itself, in which case the nested call has done the
    // remaining work.
    if (!rootRef) return;
    for (auto& r : subtree) {
        GameObject* g = r.get();
        if (!g) continue;
        for (auto& c : g->components_) {
            stopRoutines(*c);
            cancelInvoke(*c, {});
            // Systems are told while the component is still intact, and before its slot is
            // invalidated.
            for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onComponentDestroyed(*c);
            removeOrdered(*c);
            ComponentSlot& slot = components_[c->slot_];
            slot.component = nullptr;
            ++slot.generation;
            freeComponents_.push_back(c->slot_);
        }
        for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onObjectDestroyed(*g);
    }
    GameObject* live = rootRef.get();
    if (!live) return;
    ++hierarchyVersion_;
    auto& sib = siblingsOf(*live);
    // Only the root has to leave a sibling list; its descendants disappear together with the
    // parents that list them.
    sib.erase(std::remove(sib.begin(), sib.end(), &live->transform_), sib.end());
    // Reverse order frees children before their parents, since the list was collected parents
    // first.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = it->get();
        if (!g) continue;
        g->components_.clear();
        byInstanceId_.erase(g->instanceId_);
        ObjectSlot& slot = objects_[g->slot_];
        // Copied because the reset below destroys the object that g points to.
        uint32_t index = g->slot_;
        // Raised before the reset, so references held by others already fail while the destructor
        // runs.
        ++slot.generation;
        slot.object.reset();
        freeObjects_.push_back(index);
    }
}

void World::processDestroys() {
    for (size_t i = 0; i < timedDestroys_.size();) {
        TimedDestroy& t = timedDestroys_[i];
        if (time_.time >= t.due) {
            if (GameObject* g = t.object.get()) markDestroy(*g);
            if (Component* c = t.component.get()) destroy(*c);
            // The index stays put after an erase, because the next entry has moved into this
            // position.
            timedDestroys_.erase(timedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Callbacks may request more destruction, so rounds repeat until nothing is queued. The limit
    // of 64 stops callbacks that keep queuing from blocking the frame; the rest waits for the next
    // call.
    for (int guard = 0; guard < 64 && (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()); ++guard) {
        std::vector<Ref<Component>> comps;
        // Turned into references before the first release, as releasing one component can take
        // others with it; those then resolve to null and are skipped.
        for (Component* c : pendingComponentDestroy_) comps.push_back(c->ref());
        pendingComponentDestroy_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) releaseComponent(*c);
        std::vector<Ref<GameObject>> objs;
        for (GameObject* g : pendingDestroy_) objs.push_back(g->ref());
        pendingDestroy_.clear();
        for (auto& r : objs)
            if (GameObject* g = r.get()) releaseObject(*g);
    }
}

void World::dontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform_.root().gameObject();
    if (&root != &object)
        log_->warning("dontDestroyOnLoad only works for root objects; keeping the root of " + object.name());
    root.survives_ = true;
}

// ---- frame -----------------------------------------------------------------------------

void World::runPhase(void (Component::*fn)(), std::uint8_t phase) {
    // start runs before the phase callbacks, so a component added during update gets start ahead
    // of lateUpdate in the same frame.
    flushStarts();
    // Walks the ordered list in place; inserts and removals during the calls move the cursor
    // (components added meanwhile have not started, so they wait for the next phase). Types
    // that do not override this phase are passed over without touching the component.
    phaseCursors_.push_back(0);
    // An index is kept instead of a reference, because a nested phase walk pushes its own cursor
    // and may reallocate the vector.
    const size_t slot = phaseCursors_.size() - 1;
    for (; phaseCursors_[slot] < static_cast<std::ptrdiff_t>(ordered_.size()); ++phaseCursors_[slot]) {
        if (!(orderedPhases_[static_cast<size_t>(phaseCursors_[slot])] & phase)) continue;
        Component* c = ordered_[static_cast<size_t>(phaseCursors_[slot])];
        if (!c->started_ || !componentLive(*c)) continue;
        guarded(*c, "frame callback", [&] { (c->*fn)(); });
    }
    phaseCursors_.pop_back();
}

void World::flushStarts() {
    // Batches reuse their storage: components waiting to become live cost no allocation a frame.
    startWaiting_.clear();
    // A start callback may add components, whose own starts are taken in the next round. After 32
    // rounds the remainder stays queued for the next phase.
    for (int round = 0; round < 32 && !pendingStart_.empty(); ++round) {
        startBatch_.clear();
        startBatch_.swap(pendingStart_);
        for (auto& r : startBatch_) {
            Component* c = r.get();
            if (!c || c->started_) continue;
            // A component that is disabled or inactive is put aside and queued again at the end;
            // leaving it in pendingStart_ would use up the rounds.
            if (!componentLive(*c)) {
                startWaiting_.push_back(r);
                continue;
            }
            // Set before the call, so a duplicate entry or a failing start does not lead to a
            // second attempt.
            c->started_ = true;
            guarded(*c, "start", [&] { c->start(); });
        }
    }
    startBatch_.clear();
    for (auto& r : startWaiting_) pendingStart_.push_back(r);
    startWaiting_.clear();
}

void World::physicsStep() {
    time_.inFixedStep = true;
    float frameDelta = time_.deltaTime;
    // Callbacks reading deltaTime inside the step get the fixed step; the frame's value is
    // restored at the end.
    time_.deltaTime = time_.fixedDeltaTime;
    time_.fixedTime += time_.fixedDeltaTime;
    // Raised before routines resume, since a fixed-step wait is over when this count exceeds its
    // recorded value.
    ++physicsSteps_;
    // Order matters here: scripts act first, animation poses follow, the simulation sees both, and
    // waiting routines continue after the simulated result.
    runPhase(&Component::fixedUpdate, frame_phase::FixedUpdate);
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onAnimateFixed(*this, time_.fixedDeltaTime);
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onSimulate(*this, time_.fixedDeltaTime);
    resumeRoutines(WaitKind::FixedStep);
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
}

// Advances one frame in a fixed order: input and network, physics steps, async continuations,
// update, routines, delayed calls, animation, lateUpdate, GUI, end-of-frame routines, destruction,
// scene loading and network flush.
void World::step(float unscaledDt) {
    CurrentGuard guard(this);
    // A bad frame time counts as zero, so the frame still runs but no clock moves backwards or
    // becomes NaN.
    if (!std::isfinite(unscaledDt) || unscaledDt < 0.0f) unscaledDt = 0.0f;
    inFrame_ = true;
    ++time_.frameCount;
    time_.unscaledDeltaTime = unscaledDt;
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.unscaledTime += unscaledDt;
    time_.time += time_.deltaTime;
    time_.realtimeSinceStartup = realClock_ ? realClock_() : time_.realtimeSinceStartup + unscaledDt;

    input_.beginFrame();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onInput(*this);
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onNetworkReceive(*this);

    // The cap is applied before the scale. A stall of 2 s at the default settings adds 0.3333,
    // which is 16 steps of 0.02, instead of 100.
    physicsAccumulator_ += std::min(unscaledDt, time_.maximumDeltaTime) * time_.timeScale;
    const float eps = 1e-6f;
    // Leftover time carries over: a frame of 0.05 with a step of 0.02 runs two steps and keeps
    // 0.01. The tolerance lets a step run when rounding leaves the sum just under the threshold.
    while (physicsAccumulator_ + eps >= time_.fixedDeltaTime) {
        physicsAccumulator_ -= time_.fixedDeltaTime;
        physicsStep();
    }

    // Async continuations: timers due, then everything posted to the main thread.
    for (size_t i = 0; i < realTimers_.size();) {
        if (time_.realtimeSinceStartup >= realTimers_[i].due) {
            // Copied before the erase invalidates the entry; the copy shares the same state.
            // Resolving only posts the waiter to mainThread_, so the drain below resumes it in
            // this same frame.
            Future<Unit> f = realTimers_[i].future;
            realTimers_.erase(realTimers_.begin() + static_cast<std::ptrdiff_t>(i));
            f.resolve(Unit{});
        } else {
            ++i;
        }
    }
    mainThread_.drain();
    // Follows the drain so that tasks completed by those continuations are reported in this frame.
    reapTasks();

    runPhase(&Component::update, frame_phase::Update);
    // This pass also serves timed, predicate and child waits, not just waits for the next frame.
    resumeRoutines(WaitKind::Frame);
    runInvokes();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onAnimate(*this, time_.deltaTime);
    runPhase(&Component::lateUpdate, frame_phase::LateUpdate);
    runPhase(&Component::onGui, frame_phase::OnGui);
    resumeRoutines(WaitKind::EndOfFrame);
    processDestroys();
    scenes_->processPendingLoad();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->onNetworkFlush(*this);
    inFrame_ = false;
}

// ---- routines --------------------------------------------------------------------------

double World::clockFor(WaitKind kind) const {
    switch (kind) {
        case WaitKind::Seconds:
            return time_.time;
        case WaitKind::RealSeconds:
            return time_.realtimeSinceStartup;
        case WaitKind::FixedStep:
            return static_cast<double>(physicsSteps_);
        default:
            return 0.0;
    }
}

// Takes over the coroutine frame, which from here on is either stored in an entry or destroyed on
// refusal. An accepted routine runs at once to its first wait, before this call returns.
RoutineHandle World::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!owner.gameObject().activeInHierarchy() || owner.isDestroying()) {
        log_->warning("Coroutine couldn't be started because the game object '" + owner.gameObject().name() +
                      "' is inactive!");
        h.destroy();
        return {};
    }
    CurrentGuard guard(this);
    auto e = std::make_unique<RoutineEntry>();
    e->id = nextRoutineId_++;
    e->owner = owner.ref();
    e->ownerPtr = &owner;
    e->handle = h;
    // Running the routine may start others and grow routines_, but entries live on the heap, so
    // this pointer stays valid.
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    resumeOne(*raw);
    return RoutineHandle{raw->id};
}

bool World::startChild(Routine::Handle parent, Routine::Handle child) {
    RoutineEntry* p = nullptr;
    for (auto& e : routines_)
        if (e->handle == parent) p = e.get();
    // A parent that is not in the list cannot be woken later, so the child is dropped and the
    // caller is told not to wait.
    if (!p) {
        child.destroy();
        return true;
    }
    auto e = std::make_unique<RoutineEntry>();
    e->id = nextRoutineId_++;
    // Sharing the owner means stopRoutines on that component reaches the child as well as the
    // parent.
    e->owner = p->owner;
    e->ownerPtr = p->ownerPtr;
    e->handle = child;
    e->parentId = p->id;
    p->childId = e->id;
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    resumeOne(*raw);
    // True means the child finished during its first run, so the parent can go on without
    // suspending.
    return raw->finished;
}

bool World::resumeOne(RoutineEntry& e) {
    if (e.finished || !e.handle) return false;
    uint64_t id = e.id;
    // Lists the routines now on the call stack; stopEntry and compactRoutines consult it so that a
    // frame is not destroyed while it executes.
    running_.push_back(id);
    e.handle.resume();
    running_.pop_back();
    // `e` stays valid: entries are heap-allocated and only removed by compaction.
    if (e.handle.done()) {
        if (e.handle.promise().error) {
            std::string owner = e.ownerPtr && e.owner ? e.owner->typeName() : std::string("routine");
            try {
                std::rethrow_exception(e.handle.promise().error);
            } catch (const std::exception& ex) {
                log_->error("[" + owner + "] routine failed: " + ex.what());
            } catch (...) {
                log_->error("[" + owner + "] routine failed");
            }
        }
        e.finished = true;
        // A parent waiting on this routine goes on at once, in the same pass.
        if (e.parentId && e.owner) {
            RoutineEntry* parent = findRoutine(e.parentId);
            // If the child ended inside startChild, its parent is still executing and must not be
            // resumed again; it learns of the end from startChild's return value.
            bool parentRunning = std::find(running_.begin(), running_.end(), e.parentId) != running_.end();
            if (parent && !parentRunning && !parent->finished && parent->childId == e.id &&
                parent->handle.promise().wait == WaitKind::Child) {
                parent->handle.promise().wait = WaitKind::None;
                resumeOne(*parent);
            }
        }
    }
    // Carries out a stop that was requested while the routine was running, now that it has
    // suspended.
    if (e.stopRequested) e.finished = true;
    return true;
}

World::RoutineEntry* World::findRoutine(uint64_t id) {
    for (auto& e : routines_)
        if (e->id == id) return e.get();
    return nullptr;
}

void World::resumeRoutines(WaitKind kind) {
    CurrentGuard guard(this);
    const int64_t frame = time_.frameCount;
    // Ids are gathered first and looked up again below, because a resumed routine may start or
    // stop others and change the list.
    std::vector<uint64_t> due;
    for (auto& up : routines_) {
        RoutineEntry& e = *up;
        if (e.finished || !e.handle || e.handle.done()) continue;
        auto& p = e.handle.promise();
        bool ready = false;
        if (kind == WaitKind::FixedStep) {
            // Strictly greater: a wait recorded at step 7 is over once the counter reads 8.
            ready = p.wait == WaitKind::FixedStep && static_cast<double>(physicsSteps_) > p.until;
        } else if (kind == WaitKind::EndOfFrame) {
            ready = p.wait == WaitKind::EndOfFrame;
        } else if (p.frame < frame) {
            switch (p.wait) {
                case WaitKind::None:
                case WaitKind::Frame:
                    ready = true;
                    break;
                case WaitKind::Seconds:
                    ready = time_.time >= p.until;
                    break;
                case WaitKind::RealSeconds:
                    ready = time_.realtimeSinceStartup >= p.until;
                    break;
                case WaitKind::Until:
                    // predicateWanted selects the sense: true waits until the condition holds,
                    // false waits while it holds. A missing predicate counts as ready.
                    ready = !p.predicate || p.predicate() == p.predicateWanted;
                    break;
                case WaitKind::Child: {
                    RoutineEntry* c = findRoutine(e.childId);
                    ready = !c || c->finished;
                    break;
                }
                default:
                    break;
            }
        }
        if (ready) due.push_back(e.id);
    }
    for (uint64_t id : due) {
        RoutineEntry* e = findRoutine(id);
        if (!e || e->finished) continue;
        // The owner can vanish between gathering and resuming, when an earlier routine in this
        // batch destroyed it.
        if (!e->owner) {
            e->finished = true;
            continue;
        }
        e->handle.promise().wait = WaitKind::None;
        resumeOne(*e);
    }
    compactRoutines();
}

void World::compactRoutines() {
    // While a routine executes, finished entries stay in place, since the code below it on the
    // stack may still hold pointers to them.
    if (!running_.empty()) return;
    auto it = std::remove_if(routines_.begin(), routines_.end(), [](const std::unique_ptr<RoutineEntry>& e) {
        if (!e->finished) return false;
        if (e->handle) e->handle.destroy();
        return true;
    });
    routines_.erase(it, routines_.end());
}

void World::stopEntry(RoutineEntry& e) {
    if (e.finished) return;
    // A coroutine may stop itself, directly or by deactivating its owner, and its frame cannot be
    // destroyed while it runs.
    if (std::find(running_.begin(), running_.end(), e.id) != running_.end()) {
        e.stopRequested = true;  // finishes when it next suspends
        return;
    }
    e.finished = true;
    // Stopping works downwards: a child that the routine waits on is stopped too, and so on along
    // the chain.
    if (e.childId)
        if (RoutineEntry* c = findRoutine(e.childId)) stopEntry(*c);
}

void World::stopRoutine(RoutineHandle handle) {
    if (RoutineEntry* e = findRoutine(handle.id)) stopEntry(*e);
    compactRoutines();
}

void World::stopRoutines(const Component& owner) {
    for (auto& e : routines_)
        if (e->ownerPtr == &owner) stopEntry(*e);
    compactRoutines();
}

// ---- by-name calls ---------------------------------------------------------------------

void World::invoke(Component& owner, std::string_view method, float delay, float period) {
    // Negative delays count as zero, but even then the call waits for runInvokes. A period of zero
    // or less means a single call.
    invokes_.push_back(InvokeEntry{owner.ref(), &owner, std::string(method), time_.time + std::max(0.0f, delay),
                                   period, false});
}

void World::cancelInvoke(const Component& owner, std::string_view method) {
    for (auto& e : invokes_)
        if (e.ownerPtr == &owner && (method.empty() || e.method == method)) e.cancelled = true;
}

bool World::isInvoking(const Component& owner, std::string_view method) const {
    for (auto& e : invokes_)
        if (!e.cancelled && e.ownerPtr == &owner && e.owner && (method.empty() || e.method == method)) return true;
    return false;
}

void World::runInvokes() {
    // Entries added by the called methods lie past this count and wait for the next frame. The
    // loop indexes anew each time, as such additions may reallocate the vector.
    size_t count = invokes_.size();
    for (size_t i = 0; i < count; ++i) {
        if (invokes_[i].cancelled) continue;
        Component* c = invokes_[i].owner.get();
        if (!c) {
            invokes_[i].cancelled = true;
            continue;
        }
        // Catches up on missed periods: due at 1.0 with period 0.25, a frame at time 1.6 calls for
        // 1.0, 1.25 and 1.5 and leaves 1.75. At most 100 calls are made per entry and frame.
        for (int calls = 0; calls < 100 && !invokes_[i].cancelled && time_.time >= invokes_[i].due; ++calls) {
            std::string method = invokes_[i].method;
            // Updated before the call, so a cancel from inside the method sticks and a one-shot
            // method no longer counts as pending while it runs.
            if (invokes_[i].period > 0.0f) invokes_[i].due += invokes_[i].period;
            else invokes_[i].cancelled = true;
            if (!registry_->invoke(*c, method))
                log_->warning("Trying to Invoke method: " + c->typeName() + "." + method + " couldn't be called.");
            if (!invokes_[i].owner) break;
        }
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [](const InvokeEntry& e) { return e.cancelled || !e.owner; }),
                   invokes_.end());
}

// ---- async -----------------------------------------------------------------------------

void World::runTask(Task<void> task, std::string what) {
    // Tasks start eagerly, so one may have finished already; it is reported here and never stored.
    if (task.done()) {
        reportTask(task, what);
        return;
    }
    tasks_.push_back({std::move(task), std::move(what)});
}

void World::reportTask(const Task<void>& task, const std::string& what) {
    if (auto err = task.error()) {
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& e) {
            log_->error((what.empty() ? std::string("Unhandled async failure: ") : what + ": ") + e.what());
        } catch (...) {
            log_->error(what.empty() ? std::string("Unhandled async failure") : what + ": failed");
        }
    }
}

void World::reapTasks() {
    for (size_t i = 0; i < tasks_.size();) {
        if (tasks_[i].task.done()) {
            reportTask(tasks_[i].task, tasks_[i].what);
            tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

Future<Unit> World::delayRealtime(double seconds) {
    Future<Unit> f(mainThread_);
    // Resolved by step when the real clock reaches the due time, so the delay is rounded up to a
    // frame and ignores the time scale.
    realTimers_.push_back({time_.realtimeSinceStartup + seconds, f});
    return f;
}

// ---- app state -------------------------------------------------------------------------

void World::setPaused(bool paused) {
    // Repeated calls with the same state send no callback; setFocused has no such check and
    // notifies on each call.
    if (paused_ == paused) return;
    paused_ = paused;
    CurrentGuard guard(this);
    // A copy in call order, because callbacks may add or destroy components. Each one is resolved
    // and checked for being live just before its call.
    std::vector<Ref<Component>> snapshot;
    for (Component* c : ordered_) snapshot.push_back(c->ref());
    for (auto& r : snapshot)
        if (Component* c = r.get(); c && componentLive(*c))
            guarded(*c, "onApplicationPause", [&] { c->onApplicationPause(paused); });
    // Saved after the callbacks, so preferences they write are stored too.
    if (paused) prefs_->save();
}

void World::setFocused(bool focused) {
    CurrentGuard guard(this);
    std::vector<Ref<Component>> snapshot;
    for (Component* c : ordered_) snapshot.push_back(c->ref());
    for (auto& r : snapshot)
        if (Component* c = r.get(); c && componentLive(*c))
            guarded(*c, "onApplicationFocus", [&] { c->onApplicationFocus(focused); });
}

// ---- search ----------------------------------------------------------------------------

std::vector<Component*> World::findObjectsOfType(std::string_view typeName, bool includeInactive) const {
    std::vector<Component*> out;
    const TypeInfo* wanted = registry_->find(typeName);
    // An unknown type name gives an empty result. Subtypes of a known type are included.
    if (!wanted) return out;
    visitObjects(includeInactive, [&](const GameObject& go) {
        for (auto& c : go.components())
            if (c->type().isSubtypeOf(*wanted)) out.push_back(c.get());
        return true;
    });
    return out;
}

namespace {
// Compares from the end of the path upwards: for "a/b" the object must be named "b" and its parent
// "a". Ancestors above that are not checked, so the path may begin anywhere in the tree.
bool pathTailMatches(const GameObject& go, std::string_view path) {
    const Transform* t = &go.transform();
    while (true) {
        size_t slash = path.rfind('/');
        std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!t || t->gameObject().name() != last) return false;
        if (slash == std::string_view::npos) return true;
        path = path.substr(0, slash);
        t = t->parent();
    }
}
}  // namespace

GameObject* World::find(std::string_view nameOrPath) const {
    GameObject* found = nullptr;
    bool isPath = nameOrPath.find('/') != std::string_view::npos;
    visitObjects(false, [&](const GameObject& go) {
        // The full text is tried as a plain name first, so an object whose own name contains a
        // slash can be found as well. Inactive objects are not visited, and the first match ends
        // the search.
        if (go.name() == nameOrPath || (isPath && pathTailMatches(go, nameOrPath))) {
            found = const_cast<GameObject*>(&go);
            return false;
        }
        return true;
    });
    return found;
}

GameObject* World::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    visitObjects(false, [&](const GameObject& go) {
        if (go.tag() == tag) {
            found = const_cast<GameObject*>(&go);
            return false;
        }
        return true;
    });
    return found;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    visitObjects(false, [&](const GameObject& go) {
        if (go.tag() == tag) out.push_back(const_cast<GameObject*>(&go));
        return true;
    });
    return out;
}

GameObject* World::instantiate(std::string_view templateName, const InstantiateDesc& desc) {
    return scenes_->instantiateTemplate(templateName, desc);
}

GameObject* World::instantiate(const GameObject& original, const InstantiateDesc& desc) {
    return scenes_->cloneObject(original, desc);
}

bool World::hasTemplate(std::string_view templateName) { return scenes_->hasTemplate(templateName); }

}  // namespace engine
