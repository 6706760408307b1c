/*
 * Keeps a per-world list of woken canvases and derives what drawing and hit-testing need from the
 * transform tree. awake() and onDestroy() maintain the list, and canvasesOf() sorts the canvases
 * on active objects by their place in the scene. Scale, group state and mask tests are computed
 * afresh on each call, the last two by walking from an element up through its parents.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

bool Canvas::isRootCanvas() const {
    // The search starts at the parent, since one from this object would find this canvas itself.
    Transform* p = transform().parent();
    return !p || !p->gameObject().getComponentInParent<Canvas>(true);
}

namespace {
struct CanvasList {
    std::vector<Ref<Component>> canvases;
};

// Sibling indices from the root down, then the component's place on its object.
std::vector<int> sceneOrderKey(const Canvas& c) {
    std::vector<int> key;
    for (const Transform* t = &c.transform(); t; t = t->parent()) key.push_back(t->siblingIndex());
    // The walk up gathers the leaf index first. Reversed, a canvas that is component 2 on the
    // second child of the first root gets {0, 1, 2}.
    std::reverse(key.begin(), key.end());
    const auto& comps = c.gameObject().components();
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &c) key.push_back(static_cast<int>(i));
    return key;
}
}  // namespace

void Canvas::awake() {
    auto& list = world().state<CanvasList>().canvases;
    std::erase_if(list, [](const Ref<Component>& r) { return !r; });
    list.emplace_back(this);
}

void Canvas::onDestroy() {
    std::erase_if(world().state<CanvasList>().canvases,
                  [this](const Ref<Component>& r) { return !r || r.get() == this; });
}

std::vector<Canvas*> canvasesOf(const World& world) {
    std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
    for (const Ref<Component>& r : const_cast<World&>(world).state<CanvasList>().canvases) {
        // The cast holds because awake() alone adds to the list, and it adds a Canvas.
        auto* c = static_cast<Canvas*>(r.get());
        if (c && c->gameObject().activeInHierarchy()) keyed.emplace_back(sceneOrderKey(*c), c);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Canvas*> out;
    out.reserve(keyed.size());
    for (auto& [key, c] : keyed) out.push_back(c);
    return out;
}

float Canvas::scaleFactor() const {
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    if (auto* s = getComponent<CanvasScaler>(); s && s->enabled()) return s->computeScale(screenSize());
    return 1.0f;
}

glm::vec2 Canvas::screenSize() const {
    return {static_cast<float>(world().device().screenWidth()),
            static_cast<float>(world().device().screenHeight())};
}

float CanvasScaler::computeScale(glm::vec2 screen) const {
    float s = scaleFactor;
    if (uiScaleMode == ScaleMode::ScaleWithScreenSize && referenceResolution.x > 0.0f &&
        referenceResolution.y > 0.0f) {
        float lw = std::log2(screen.x / referenceResolution.x);
        float lh = std::log2(screen.y / referenceResolution.y);
        float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        // Blending logarithms lets doubling and halving cancel out: 1600x300 against 800x600 gives
        // lw = 1 and lh = -1, so a match of 0.5 yields 2^0 = 1.
        s = std::pow(2.0f, lw + (lh - lw) * m);
    }
    // A zero-sized screen makes the logarithms infinite, and the result then falls back to 1.
    return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

GroupState groupStateOf(const GameObject& element) {
    GroupState st;
    for (const Transform* t = &element.transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        bool stop = false;
        for (CanvasGroup* g : go.getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            st.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
            st.interactable = st.interactable && g->interactable;
            st.blocksRaycasts = st.blocksRaycasts && g->blocksRaycasts;
            // Only noted here, so the other groups on this object still count before the walk
            // ends.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
        if (go.getComponent<Canvas>() && go.getComponent<Canvas>()->isRootCanvas()) break;
    }
    return st;
}

bool insideMasks(const GameObject& element, glm::vec2 canvasPoint) {
    for (const Transform* t = &element.transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (auto* m = go.getComponent<RectMask2D>(); m && m->enabled()) {
            if (auto* rt = go.getComponent<RectTransform>(); rt && !rt->canvasRect().contains(canvasPoint))
                return false;
        }
    }
    return true;
}

}  // namespace engine::ui
