#pragma once

#include "engine/core/Component.h"

namespace engine {
class World;
}

namespace engine::ui {

class RectTransform;

enum class Anchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct Padding {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

// Overrides an element's layout sizes; a negative value leaves the computed one.
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1.0f;
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    float flexibleWidth = -1.0f;
    float flexibleHeight = -1.0f;
};

// Lays out the active children (sibling order) one after another. Controlled sizes come from
// the children's min / preferred / flexible sizes: below the preferred total they shrink toward
// their minimums, above it the surplus goes to flexible children (force-expand counts every child
// as flexible 1); otherwise the children keep their sizes and `childAlignment` places the block.
class LayoutGroup : public Component {
public:
    Padding padding;
    Anchor childAlignment = Anchor::UpperLeft;
    float spacing = 0.0f;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool reverseArrangement = false;

    virtual int mainAxis() const = 0;  // 0 horizontal, 1 vertical
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    int mainAxis() const override { return 1; }
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    int mainAxis() const override { return 0; }
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };

// Sizes its own rectangle to its layout size along each fitted axis.
class ContentSizeFitter : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

struct LayoutSizes {
    float min = 0.0f;
    float preferred = 0.0f;
    float flexible = 0.0f;
};

// An element's sizes along an axis (0 width, 1 height): from its layout group, else its text,
// then overridden by a LayoutElement.
LayoutSizes layoutSizes(const RectTransform& element, int axis);

// Lays out the subtree now: widths first, then heights (text heights follow the new widths).
void forceRebuildLayoutImmediate(RectTransform& root);
// Every active root canvas; the UI system runs it once per frame before lateUpdate.
void rebuildAllLayouts(World& world);
// Same as rebuildAllLayouts (for code that changes content and reads sizes in the same frame).
void forceUpdateCanvases(World& world);

}  // namespace engine::ui
