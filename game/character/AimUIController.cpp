/*
 * Keeps an on-screen button's visibility in step with the armed state of the local player's
 * WeaponStateNet. Binding is tried on enable and at start, then repeated from update on a
 * countdown until the network session has a player object carrying that component. Once bound,
 * change events drive SetVisible, and update can also compare the state each frame. Disabling
 * drops the subscription so that the next enable binds afresh.
 */
#include "game/character/AimUIController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/WeaponStateNet.h"
#include "net/NetworkManager.h"

namespace game::character {

namespace {
constexpr float kRetry = 0.25f;
}

bool AimUIController::TryBindLocalPlayer() {
    if (!bound) {
        auto* nm = world().system<net::NetworkManager>();
        // Each early return leaves bound false, which tells the caller to schedule another
        // attempt.
        if (!nm || nm->session().role() == net::NetworkRole::None) return false;
        auto* player = dynamic_cast<net::NetworkObject*>(nm->session().playerObject(nm->session().localClientId()));
        if (!player) return false;
        WeaponStateNet* n = player->getComponentInChildren<WeaponStateNet>(true);
        if (!n) return false;
        localWeaponState = n;
        engine::Ref<engine::Component> self = ref();
        // The callback looks the component up through its ref on each event and does nothing when
        // that no longer yields an AimUIController.
        sub_ = n->OnHasWeaponChanged.subscribe(self, [self](bool has) {
            if (auto* c = dynamic_cast<AimUIController*>(self.get())) c->OnHasWeaponChanged(has);
        });
        bound = true;
        // The event reports changes, so the state at the moment of binding has to be applied by
        // hand.
        SetVisible(n->IsArmed());
        if (debugLogs) world().log().info("[AimUI] Bound ao WeaponStateNet do Owner");
    }
    retry_ = -1.0f;
    return true;
}

void AimUIController::SetVisible(bool show) {
    currentShown = show;
    if (engine::GameObject* b = aimButton.get(); b && b->activeSelf() != show) b->setActive(show);
    if (debugLogs) world().log().info("[AimUI] show:{0}", show);
}

void AimUIController::onEnable() {
    if (!TryBindLocalPlayer()) retry_ = kRetry;
}

void AimUIController::start() { TryBindLocalPlayer(); }

void AimUIController::update() {
    // A negative retry_ means no attempt is pending. Unscaled time keeps the countdown running
    // while game time is slowed or paused.
    if (retry_ >= 0.0f && (retry_ -= world().time().unscaledDeltaTime) <= 0.0f)
        if (!TryBindLocalPlayer()) retry_ = kRetry;
    if (WeaponStateNet* n = localWeaponState.get(); enforceEveryFrame && n && n->IsArmed() != currentShown)
        SetVisible(n->IsArmed());
}

void AimUIController::onDisable() {
    if (WeaponStateNet* n = localWeaponState.get(); n && sub_) n->OnHasWeaponChanged.unsubscribe(sub_);
    sub_ = 0;
    // Without this reset TryBindLocalPlayer would return early on the next enable and never
    // subscribe again.
    bound = false;
    retry_ = -1.0f;
}

void registerAimUIControllerTypes(engine::TypeRegistry& reg) {
    reg.add<AimUIController>("AimUIController", "KQTPS.Networking.AimUIController")
        .field("aimButton", &AimUIController::aimButton)
        .field("enforceEveryFrame", &AimUIController::enforceEveryFrame)
        .field("debugLogs", &AimUIController::debugLogs);
}

}  // namespace game::character
