/*
 * Switches bikes and their cameras on and off by index and remembers the pose each bike had when
 * it joined. The button handlers move currentBikeIndex and go through DisableBike and EnableBike,
 * which share setBikeActive. Those two leave currentBikeIndex alone, so a direct call doesn't
 * change which bike counts as current.
 */
#include "game/bike/BikeSwitcher.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/bike/BikeParts.h"
#include "game/bike/MototrixControllerPro.h"

namespace game::bike {

// Strips the prefix once and only at the start: "RFT_ProRed" without "RFT_Pro" gives "Red", and a
// name that lacks it comes back whole.
std::string RemovePrefix(std::string_view name, std::string_view prefix) {
    if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
    return std::string(name);
}

// A bike without a Rotator keeps the identity rotation for that part of its home.
BikeHome BikeSwitcher::poseOf(const MototrixControllerPro& bike) {
    BikeHome h{.position = bike.transform().position(), .rotation = bike.transform().rotation()};
    if (const engine::GameObject* r = bike.bikeReferences.Rotator.get())
        h.rotatorLocalRotation = r->transform().localRotation();
    return h;
}

// Compares by address. The pointer returned leads into homes_, so it must not be kept across
// AddBike, which can reallocate the vector.
const BikeHome* BikeSwitcher::homeOf(const MototrixControllerPro& bike) const {
    for (const Home& h : homes_)
        if (h.bike.get() == &bike) return &h.pose;
    return nullptr;
}

MototrixControllerPro* BikeSwitcher::GetCurrentBike() const {
    if (currentBikeIndex < 0 || currentBikeIndex >= static_cast<int>(bikes.size())) return nullptr;
    return bikes[static_cast<std::size_t>(currentBikeIndex)].get();
}

// An index out of range or an empty entry is ignored, so callers needn't check. The bike object is
// activated before ReEnableBike runs on its ragdoll part.
void BikeSwitcher::setBikeActive(int index, bool on) {
    if (index < 0 || index >= static_cast<int>(bikes.size())) return;
    MototrixControllerPro* bike = bikes[static_cast<std::size_t>(index)].get();
    if (!bike) return;
    bike->gameObject().setActive(on);
    CameraController* camera = bike->bikeReferences.cameraController.get();
    if (on) {
        if (RagdollActivator* r = bike->bikeReferences.ragdollActivator.get()) r->ReEnableBike();
    }
    if (!camera) return;
    camera->gameObject().setActive(on);
    if (on) camera->gameObject().setName("CameraController_" + RemovePrefix(bike->gameObject().name(), "RFT_Pro"));
}

void BikeSwitcher::EnableBike(int index) {
    setBikeActive(index, true);
}

void BikeSwitcher::DisableBike(int index) {
    setBikeActive(index, false);
}

void BikeSwitcher::SwitchToNextBike() {
    const int n = static_cast<int>(bikes.size());
    if (n == 0) return;
    DisableBike(currentBikeIndex);
    // Wraps in both directions: of 3 bikes, index 2 goes to 3 % 3 = 0. Adding n and taking the
    // remainder again covers a negative index, for which % gives a negative result: -5 becomes -4,
    // then -1, then 2.
    currentBikeIndex = ((currentBikeIndex + 1) % n + n) % n;
    EnableBike(currentBikeIndex);
}

void BikeSwitcher::SwitchToPreviousBike() {
    const int n = static_cast<int>(bikes.size());
    if (n == 0) return;
    DisableBike(currentBikeIndex);
    // With 3 bikes, index 0 becomes 2 % 3 = 2, the last one.
    currentBikeIndex = ((currentBikeIndex + n - 1) % n + n) % n;
    EnableBike(currentBikeIndex);
}

void BikeSwitcher::AddBike(MototrixControllerPro& bike) {
    // The home is taken before the bike is switched on or off.
    homes_.push_back({&bike, poseOf(bike)});
    bikes.emplace_back(&bike);
    const int index = static_cast<int>(bikes.size()) - 1;
    if (index == currentBikeIndex)
        EnableBike(index);
    else
        DisableBike(index);
}

void BikeSwitcher::awake() {
    for (int i = 0; i < static_cast<int>(bikes.size()); ++i) {
        // An empty entry gets no home but keeps its place, so indices into bikes stay valid.
        if (MototrixControllerPro* b = bikes[static_cast<std::size_t>(i)].get()) homes_.push_back({b, poseOf(*b)});
        DisableBike(i);
    }
    if (!bikes.empty()) EnableBike(currentBikeIndex);
    if (engine::ui::Button* b = nextBikeButton.get())
        nextListener_ = b->onClick.addListener([this] { SwitchToNextBike(); });
    if (engine::ui::Button* b = previousBikeButton.get())
        previousListener_ = b->onClick.addListener([this] { SwitchToPreviousBike(); });
}

void BikeSwitcher::onDestroy() {
    // A button that no longer exists is skipped.
    if (engine::ui::Button* b = nextBikeButton.get()) b->onClick.removeListener(nextListener_);
    if (engine::ui::Button* b = previousBikeButton.get()) b->onClick.removeListener(previousListener_);
}

void registerSwitcherTypes(engine::TypeRegistry& reg) {
    using S = BikeSwitcher;
    reg.add<S>("BikeSwitcher", "Rodaflex_Pro.BikeSwitcher")
        .field("bikes", &S::bikes)
        .field("nextBikeButton", &S::nextBikeButton)
        .field("previousBikeButton", &S::previousBikeButton)
        .field("currentBikeIndex", &S::currentBikeIndex)
        .method("SwitchToNextBike", &S::SwitchToNextBike)
        .method("SwitchToPreviousBike", &S::SwitchToPreviousBike)
        .method("EnableBike", &S::EnableBike)
        .method("DisableBike", &S::DisableBike);
}

}  // namespace game::bike
