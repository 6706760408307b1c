// What a player sees of the scenes: every solid surface has a look, and every on-screen hold
// button of the bike test scene says what it does.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "engine/render/Render.h"
#include "engine/ui/Graphic.h"
#include "physics/Components.h"

namespace {

using namespace bike_test;

// The type name has to match exactly. An object with no components list counts as having none.
bool hasComponent(const engine::Json& o, std::string_view type) {
    if (!o.contains("components")) return false;
    for (const auto& c : o["components"])
        if (c.value("type", "") == type) return true;
    return false;
}

// Depth first, the object itself included, and it stops at the first "Primitive" found. A look on
// a parent is not seen from here, since the search goes downwards.
bool lookBelow(const engine::Json& o) {
    if (hasComponent(o, "Primitive")) return true;
    if (o.contains("children"))
        for (const auto& k : o["children"])
            if (lookBelow(k)) return true;
    return false;
}

// Objects with a solid collider and nothing drawn on them or below them.
void bareSurfaces(const engine::Json& o, const std::string& path, std::vector<std::string>& out) {
    // Path from the scene root for the failure message, such as "/Track/Wall". An object without a
    // name shows as "?".
    const std::string here = path + "/" + o.value("name", "?");
    bool solid = false;
    if (o.contains("components"))
        for (const auto& c : o["components"]) {
            // Collider kinds are recognised by "Collider" in the type name, so BoxCollider counts
            // without being listed. A collider with no fields or no isTrigger value is taken as
            // solid, and one solid collider is enough even beside a trigger.
            const std::string type = c.value("type", "");
            const bool trigger = c.contains("fields") && c["fields"].value("isTrigger", false);
            if (type.find("Collider") != std::string::npos && !trigger) solid = true;
        }
    // Recursion goes on below this object whether or not it passed, because a solid child needs a
    // look of its own; its parent's does not cover it.
    if (solid && !lookBelow(o)) out.push_back(here);
    if (o.contains("children"))
        for (const auto& k : o["children"]) bareSurfaces(k, here, out);
}

TEST(BikeScenes, EverySolidSurfaceOfEveryContentSceneHasALook) {
    int scenes = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(GARUPA_CONTENT_DIR) + "/scenes")) {
        if (entry.path().extension() != ".json") continue;
        ++scenes;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path());
        const engine::Json scene = engine::Json::parse(in);
        std::vector<std::string> bare;
        for (const auto& o : scene["objects"]) bareSurfaces(o, "", bare);
        // A non-fatal failure per object, so one run lists the bare surfaces of all scenes.
        for (const auto& b : bare) ADD_FAILURE() << b << " has a collider and no look";
    }
    // Guards the loop above: with an empty or wrong folder nothing would be checked and the test
    // would pass.
    EXPECT_GE(scenes, 2);
}

TEST(BikeScenes, TheLoadedTestSceneDrawsItsSurfacesAndLabelsItsButtons) {
    BikeWorld b;
    int surfaces = 0;
    for (auto* col : b.w().findObjectsOfType<physics::Collider>()) {
        if (col->isTrigger()) continue;
        ++surfaces;
        EXPECT_NE(col->getComponentInChildren<engine::MeshRenderer>(), nullptr) << col->gameObject().name();
    }
    EXPECT_GE(surfaces, 5);  // ground, slope, ramp, wall and the bike
    std::vector<std::string> named;
    for (auto* button : b.w().findObjectsOfType<game::bike::UiButton_RFT_Pro>()) {
        named.push_back(button->gameObject().name());
        const auto* label = button->getComponentInChildren<engine::ui::Text>();
        // Fatal, because the label is dereferenced right after.
        ASSERT_NE(label, nullptr) << button->gameObject().name();
        EXPECT_FALSE(label->text.empty()) << button->gameObject().name();
        EXPECT_FALSE(label->raycastTarget) << "the label must not take the button's touches";
    }
    // An exact count, so adding or removing a hold button in the scene means changing this number
    // too. It also fails when the loop found no button at all.
    EXPECT_EQ(named.size(), 7u);
}

}  // namespace
