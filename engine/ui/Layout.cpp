/*
 * Sizes and places UI rectangles, one axis at a time. `rebuildAxis` walks down the tree: an object
 * first fits its own size, then its group places the children, then the children are visited, so
 * each works within the size its parent has just set. Measuring goes the other way: `layoutSizes`
 * asks a group, which asks its children, recursively. Nothing is cached, so every pass measures
 * afresh. The width pass must finish before the height pass because text height depends on width.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

// The first enabled group wins; further groups on the same object have no effect.
LayoutGroup* liveGroup(const GameObject& go) {
    for (LayoutGroup* g : go.getComponents<LayoutGroup>())
        if (g->enabled()) return g;
    return nullptr;
}

bool ignored(const GameObject& go) {
    auto* le = go.getComponent<LayoutElement>();
    return le && le->enabled() && le->ignoreLayout;
}

// Children that are inactive, ignored or without a `RectTransform` take neither room nor spacing.
std::vector<RectTransform*> layoutChildren(const GameObject& go, bool reverse) {
    std::vector<RectTransform*> out;
    for (Transform* t : go.transform().children()) {
        GameObject& c = t->gameObject();
        if (!c.activeInHierarchy() || ignored(c)) continue;
        if (auto* rt = c.getComponent<RectTransform>()) out.push_back(rt);
    }
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}

float paddingSum(const Padding& p, int axis) {
    return axis == 0 ? p.left + p.right : p.top + p.bottom;
}

// The sizes a group assumes for one child. A controlled child is measured; any other reports its
// current size as both minimum and preferred, for example {80, 80, 0}, so it never shrinks.
LayoutSizes childSizes(const LayoutGroup& g, const RectTransform& child, int axis) {
    bool control = axis == 0 ? g.childControlWidth : g.childControlHeight;
    bool expand = axis == 0 ? g.childForceExpandWidth : g.childForceExpandHeight;
    LayoutSizes s;
    if (control) {
        s = layoutSizes(child, axis);
    } else {
        float size = child.canvasRect().size()[axis];
        s = {size, size, 0.0f};
    }
    // Raises the weight to at least 1 but keeps a larger one set on the child.
    if (expand) s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

// Sums the children along the main axis and takes the largest across it. Preferred sizes 50 and 70
// with spacing 10 and padding 5 + 5 give 140 along and 80 across. The order of children does not
// matter here, so it is never reversed.
LayoutSizes groupSizes(const LayoutGroup& g, int axis) {
    auto children = layoutChildren(g.gameObject(), false);
    LayoutSizes total;
    float pad = paddingSum(g.padding, axis);
    bool along = axis == g.mainAxis();
    for (RectTransform* c : children) {
        LayoutSizes s = childSizes(g, *c, axis);
        if (along) {
            total.min += s.min;
            total.preferred += s.preferred;
            total.flexible += s.flexible;
        } else {
            total.min = std::max(total.min, s.min);
            total.preferred = std::max(total.preferred, s.preferred);
            total.flexible = std::max(total.flexible, s.flexible);
        }
    }
    if (along && children.size() > 1) {
        float gaps = g.spacing * static_cast<float>(children.size() - 1);
        total.min += gaps;
        total.preferred += gaps;
    }
    total.min += pad;
    total.preferred = std::max(total.preferred + pad, total.min);
    return total;
}

// Relies on the declaration order of `Anchor`, three per row: `LowerCenter` is 7, so column 1 and
// row 2 give 0.5 across and 1.0 down.
float alignmentFraction(Anchor a, int axis) {
    int i = static_cast<int>(a);
    int column = i % 3, row = i / 3;  // row 0 upper, 2 lower
    return axis == 0 ? static_cast<float>(column) * 0.5f : static_cast<float>(row) * 0.5f;
}

// Uses the group's current rectangle, so its own size must be settled before this runs.
void layoutAxis(LayoutGroup& g, int axis) {
    RectTransform* self = g.getComponent<RectTransform>();
    if (!self) return;
    auto children = layoutChildren(g.gameObject(), g.reverseArrangement);
    float inner = self->canvasRect().size()[axis] - paddingSum(g.padding, axis);
    bool control = axis == 0 ? g.childControlWidth : g.childControlHeight;
    float startPad = axis == 0 ? g.padding.left : g.padding.top;
    int startEdge = axis == 0 ? 0 : 2;  // left, top
    float align = alignmentFraction(g.childAlignment, axis);

    // Across the main axis each child is sized and aligned on its own. With 200 available and a
    // preferred size of 80, a controlled flexible child fills 200; an inflexible one stays 80 and,
    // when centred, starts 60 past the padding.
    if (axis != g.mainAxis()) {
        for (RectTransform* c : children) {
            LayoutSizes s = childSizes(g, *c, axis);
            float size = control ? std::clamp(inner, s.min, s.flexible > 0.0f ? inner : s.preferred)
                                 : c->canvasRect().size()[axis];
            if (control) size = std::max(size, s.min);
            c->setInsetAndSizeFromParentEdge(startEdge, startPad + (inner - size) * align, size);
        }
        return;
    }
    // Sizes are gathered first because each child's share depends on the totals.
    std::vector<LayoutSizes> sizes;
    LayoutSizes sum;
    for (RectTransform* c : children) {
        sizes.push_back(childSizes(g, *c, axis));
        sum.min += sizes.back().min;
        sum.preferred += sizes.back().preferred;
        sum.flexible += sizes.back().flexible;
    }
    float gaps = children.size() > 1 ? g.spacing * static_cast<float>(children.size() - 1) : 0.0f;
    float avail = inner - gaps;
    std::vector<float> out(children.size());
    float used = 0.0f;
    for (size_t i = 0; i < children.size(); ++i) {
        const LayoutSizes& s = sizes[i];
        float size;
        if (!control) {
            // For an uncontrolled child this is its current size, so only its position changes.
            size = s.preferred;
        } else if (avail < sum.preferred) {
            // All children shrink by the same fraction of their range. Ranges 20 to 60 and 40 to
            // 100 with 110 available give t = (110 - 60) / 100 = 0.5, so sizes 40 and 70. Below
            // the total minimum t stays 0 and the children overflow. The span check avoids
            // dividing by zero.
            float span = sum.preferred - sum.min;
            float t = span > 0.0f ? std::clamp((avail - sum.min) / span, 0.0f, 1.0f) : 0.0f;
            size = s.min + (s.preferred - s.min) * t;
        } else {
            float extra = avail - sum.preferred;
            // The extra room is split by weight: 90 left over with weights 1 and 2 adds 30 and 60.
            size = s.preferred + (sum.flexible > 0.0f ? extra * s.flexible / sum.flexible : 0.0f);
        }
        out[i] = size;
        used += size;
    }
    // Room is left when no child is flexible or sizes are not controlled. Clamping at zero makes
    // overflowing children begin at the padding rather than before it.
    float surplus = std::max(0.0f, avail - used);
    float pos = startPad + surplus * align;
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->setInsetAndSizeFromParentEdge(startEdge, pos, out[i]);
        pos += out[i] + g.spacing;
    }
}

void fitAxis(RectTransform& rt, const ContentSizeFitter& f, int axis) {
    FitMode mode = axis == 0 ? f.horizontalFit : f.verticalFit;
    if (mode == FitMode::Unconstrained) return;
    LayoutSizes s = layoutSizes(rt, axis);
    rt.setSizeWithCurrentAnchors(axis, mode == FitMode::MinSize ? s.min : s.preferred);
}

void rebuildAxis(GameObject& go, int axis) {
    if (!go.activeInHierarchy()) return;
    if (auto* rt = go.getComponent<RectTransform>()) {
        // Fitting comes first because `layoutAxis` divides up the rectangle that the fitter has
        // just resized.
        if (auto* f = go.getComponent<ContentSizeFitter>(); f && f->enabled()) fitAxis(*rt, *f, axis);
        if (LayoutGroup* g = liveGroup(go)) layoutAxis(*g, axis);
    }
    // Descends through every child, including those their parent group ignores or that have no
    // `RectTransform`, so groups nested below them are still laid out.
    for (Transform* c : go.transform().children()) rebuildAxis(c->gameObject(), axis);
}

}  // namespace

LayoutSizes layoutSizes(const RectTransform& element, int axis) {
    const GameObject& go = element.gameObject();
    LayoutSizes s;
    if (LayoutGroup* g = liveGroup(go)) {
        // A group hides any text on the same object. Text supplies only a preferred size, leaving
        // its minimum at 0.
        s = groupSizes(*g, axis);
    } else if (auto* t = go.getComponent<Text>(); t && t->enabled()) {
        s.preferred = axis == 0 ? t->preferredWidth() : t->preferredHeight();
    }
    if (auto* le = go.getComponent<LayoutElement>(); le && le->enabled()) {
        float mn = axis == 0 ? le->minWidth : le->minHeight;
        float pr = axis == 0 ? le->preferredWidth : le->preferredHeight;
        float fl = axis == 0 ? le->flexibleWidth : le->flexibleHeight;
        // Zero is a real override; only negative values keep the computed size.
        if (mn >= 0.0f) s.min = mn;
        if (pr >= 0.0f) s.preferred = pr;
        if (fl >= 0.0f) s.flexible = fl;
    }
    // A minimum of 100 with a preferred size of 60 yields a preferred size of 100, which the
    // shrink calculation in `layoutAxis` relies on.
    s.preferred = std::max(s.preferred, s.min);
    return s;
}

// Ancestors are not revisited, so the root is laid out within the size it has now, unless it has a
// fitter of its own.
void forceRebuildLayoutImmediate(RectTransform& root) {
    rebuildAxis(root.gameObject(), 0);
    rebuildAxis(root.gameObject(), 1);
}

void rebuildAllLayouts(World& world) {
    for (Canvas* c : canvasesOf(world)) {
        // Nested canvases are skipped here because the walk from their root canvas already reaches
        // them.
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        rebuildAxis(c->gameObject(), 0);
        rebuildAxis(c->gameObject(), 1);
    }
}

void forceUpdateCanvases(World& world) {
    rebuildAllLayouts(world);
}

}  // namespace engine::ui
