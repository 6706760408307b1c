/*
 * Builds a world with the UI types registered and a canvas object in it, and gives tests helpers
 * to add elements, reach the input and run frames. The types are registered before the world is
 * created. Elements hang under the canvas or a given parent, and a test then feeds input and calls
 * step to let the world handle it.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"

// An 800x600 screen with one overlay canvas; elements are placed by their centre in pixels.
class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        engine::registerUiTypes(reg);
        world = std::make_unique<engine::World>(engine::WorldDesc{.registry = &reg, .echoLog = false});
        world->device().setScreenSize(800, 600);
        ui = &engine::ui::uiSystem(*world);
        canvasObject = &world->createObject("Canvas");
        canvasObject->addComponent<engine::ui::RectTransform>();
        canvas = &canvasObject->addComponent<engine::ui::Canvas>();
    }

    // A child with a RectTransform centred at `centre` (screen pixels) of `size`, and an Image
    // unless told otherwise.
    engine::GameObject& element(const std::string& name, glm::vec2 centre, glm::vec2 size,
                                engine::GameObject* parent = nullptr, bool image = true) {
        engine::GameObject* p = parent ? parent : canvasObject;
        auto& go = world->createObject(name, &p->transform());
        auto& rt = go.addComponent<engine::ui::RectTransform>();
        rt.sizeDelta = size;
        auto* prt = p->getComponent<engine::ui::RectTransform>();
        glm::vec2 parentCentre = prt->canvasRect().center();
        // An offset from the parent's centre: under a canvas centred at (400, 300), a centre of
        // (400, 500) gives (0, 200). The parent must have a RectTransform, and a test that moves
        // the anchors afterwards has to set this again.
        rt.anchoredPosition = centre - parentCentre;
        if (image) go.addComponent<engine::ui::Image>();
        return go;
    }

    engine::Input& input() { return world->input(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->step();
    }

    // Declared before the world, which is given its address, so that it is destroyed after it.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    engine::ui::UiSystem* ui = nullptr;
    engine::GameObject* canvasObject = nullptr;
    engine::ui::Canvas* canvas = nullptr;
};
