#pragma once
// A weapon model's shot, reload and automatic-fire sounds and animation triggers, relayed to the
// other players through the player's Proxy (one networked component on the player object serves
// every weapon below it). The owner plays at once and asks the server; every other client finds
// the weapon the player holds and replays it. The server takes at most kRelaysPerSecond calls a
// second per player and call; a stop, a switch, a disable or a death stops all automatic fire
// under the proxy.
//
// Lifecycle: awake finds the proxy and binds; update re-tests the binding every
// rebindingInterval and runs the repeated-shot fallback of automatic fire.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventSystem.h"
#include "net/NetworkManager.h"

namespace engine {
class AudioSource;
namespace anim {
class Animator;
}
}  // namespace engine

namespace game::character {

class AutoWeaponAVNet_NoInput : public engine::Component {
public:
    class Proxy;

    std::string shootKeyword = "shoot", reloadKeyword = "reload";
    float rebindingInterval = 1.0f;
    std::string fireTrigger = "Fire", reloadTrigger = "Reload";
    bool playLocalShooter = false, supportsAutoFire = false;
    float autoFallbackRps = 10.0f;
    std::string autoLoopKeyword = "loop";
    engine::Ref<engine::GameObject> weaponRoot;
    engine::Ref<engine::AudioSource> shootAudio, reloadAudio, autoLoopAudio;
    engine::Ref<engine::anim::Animator> weaponAnimator;
    float _timer = 0.0f, _autoTick = 0.0f;
    bool _isAutoFiring = false;

    void awake() override;
    void update() override;
    void onDisable() override;

    void TriggerFire();
    void TriggerReload();
    void StartAutoFire();
    void StopAutoFire();
    void RebindAll(bool force);
    engine::GameObject& FindWeaponRoot();
    Proxy* EnsureProxy();
    bool IsOwnerSelf() const;
    // Whether automatic fire is running here (a playing loop or the fallback).
    bool autoFiring() const;
    int score() const;

    // The local player's weapon (highest score among the owned, active ones).
    static AutoWeaponAVNet_NoInput* SelectEquippedOwned(engine::World& world);
    static void TriggerLocalOwnedShoot(engine::World& world);
    static void TriggerLocalOwnedReload(engine::World& world);
    static void StartLocalOwnedAutoFire(engine::World& world);
    static void StopLocalOwnedAutoFire(engine::World& world);

    // What a relayed call does on another client.
    void playFire();
    void playReload();
    void beginAuto();
    void endAuto();

    int shotsPlayed = 0;  // shot sounds and triggers played here

private:
    void playShotOnce();
    engine::Ref<engine::Component> proxy_;
};

class AutoWeaponAVNet_NoInput::Proxy : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "Proxy"; }
    static constexpr float kRelaysPerSecond = 20.0f;

    void RequestFire() { if (isOwner()) fireServerRpc_(); }
    void RequestReload() { if (isOwner()) reloadServerRpc_(); }
    void RequestStartAuto() { if (isOwner()) startAutoServerRpc_(); }
    void RequestStopAuto() { if (isOwner()) stopAutoServerRpc_(); }
    AutoWeaponAVNet_NoInput* GetEquippedHere() const;
    net::NetworkObject* NetObj() const { return networkObject(); }
    void Bind() {}
    // Ends every automatic fire under this proxy (this peer).
    void stopAllAuto();

    void onNetworkSpawn() override;
    void onNetworkDespawn() override;

private:
    template <class F>
    void onOthers(F&& f) {
        if (isOwner()) return;
        if (AutoWeaponAVNet_NoInput* w = GetEquippedHere()) f(*w);
    }
    int deadToken_ = -1, itemToken_ = -1;
    static constexpr net::RpcDesc kDesc{.requireOwnership = true, .maxPerSecond = kRelaysPerSecond,
                                        .burst = kRelaysPerSecond};
    net::ClientRpc<> fireClientRpc_{*this, "Proxy.FireClientRpc",
                                    [this](const net::RpcContext&) { onOthers([](auto& w) { w.playFire(); }); },
                                    4280851744u};
    net::ClientRpc<> reloadClientRpc_{*this, "Proxy.ReloadClientRpc",
                                      [this](const net::RpcContext&) { onOthers([](auto& w) { w.playReload(); }); },
                                      2856237738u};
    net::ClientRpc<> startAutoClientRpc_{*this, "Proxy.StartAutoClientRpc",
                                         [this](const net::RpcContext&) { onOthers([](auto& w) { w.beginAuto(); }); },
                                         4062561256u};
    net::ClientRpc<> stopAutoClientRpc_{*this, "Proxy.StopAutoClientRpc",
                                        [this](const net::RpcContext&) { if (!isOwner()) stopAllAuto(); },
                                        3776984927u};
    net::ServerRpc<> fireServerRpc_{*this, "Proxy.FireServerRpc", kDesc,
                                    [this](const net::RpcContext&) { fireClientRpc_(); }, 3869221173u};
    net::ServerRpc<> reloadServerRpc_{*this, "Proxy.ReloadServerRpc", kDesc,
                                      [this](const net::RpcContext&) { reloadClientRpc_(); }, 4192709002u};
    net::ServerRpc<> startAutoServerRpc_{*this, "Proxy.StartAutoServerRpc", kDesc,
                                         [this](const net::RpcContext&) { startAutoClientRpc_(); }, 1131128050u};
    net::ServerRpc<> stopAutoServerRpc_{*this, "Proxy.StopAutoServerRpc", kDesc,
                                        [this](const net::RpcContext&) { stopAutoClientRpc_(); }, 1178236191u};
};

// The on-screen hold-to-fire button: pressed starts the local player's fire, released or left
// stops it.
class AutoWeaponAVNetUIShotHold : public engine::Component,
                                  public engine::ui::IPointerDownHandler,
                                  public engine::ui::IPointerUpHandler,
                                  public engine::ui::IPointerExitHandler {
public:
    void onPointerDown(engine::ui::PointerEventData&) override;
    void onPointerUp(engine::ui::PointerEventData&) override;
    void onPointerExit(engine::ui::PointerEventData&) override;
};

void registerAutoWeaponAVNetTypes(engine::TypeRegistry& reg);

}  // namespace game::character
