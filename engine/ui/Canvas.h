#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// Root of a UI tree. Overlay (and camera) canvases cover the screen; a world-space canvas is a
// rectangle in the scene, hit-tested through `worldCamera` (the main camera when empty). The
// mode may change at run time. Disabling the component hides and stops the whole tree.
// Draw order: canvases by sortingOrder (world-space ones under screen ones), then the tree
// depth-first in sibling order; later draws on top.
class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<GameObject> worldCamera;
    int sortingOrder = 0;
    float planeDistance = 100.0f;

    bool isRootCanvas() const;
    // Canvas units to pixels: 1, or what a CanvasScaler on this object computes.
    float scaleFactor() const;
    // Screen size in pixels from the world's device.
    glm::vec2 screenSize() const;

    // Woken canvases join their world's canvas list (see canvasesOf) until destroyed.
    void awake() override;
    void onDestroy() override;
};

// The canvases on active objects, in scene order (as World::findObjectsOfType<Canvas>()), from
// the world's canvas list instead of a search of the scene.
std::vector<Canvas*> canvasesOf(const World& world);

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// Scales an overlay canvas to a reference resolution (blend of the width and height ratios).
class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    glm::vec2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f;

    float computeScale(glm::vec2 screen) const;
};

// Fades and gates a subtree: alpha multiplies the graphics, interactable=false makes its
// selectables refuse input, blocksRaycasts=false lets pointers pass through its graphics.
// ignoreParentGroups stops the walk up at this group.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Clips hits (and drawing) of its descendants to its rectangle.
class RectMask2D : public Component {};

// Group state of an element: the product of alphas and whether interaction and hits pass,
// walking up through the live CanvasGroups until one ignores its parents.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState groupStateOf(const GameObject& element);

// Every RectMask2D at or above the element lets the canvas point through.
bool insideMasks(const GameObject& element, glm::vec2 canvasPoint);

}  // namespace engine::ui
