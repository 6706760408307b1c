#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

bool Canvas::isRootCanvas() const {
    Transform* p = transform().parent();
    return !p || !p->gameObject().getComponentInParent<Canvas>(true);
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
        s = std::pow(2.0f, lw + (lh - lw) * m);
    }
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
