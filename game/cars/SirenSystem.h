#pragma once
// A car's siren: the driver toggles it with G; every peer then alternates two light materials'
// emission every 0.4 s and plays one siren sound picked at random (a peer that joins while it is
// on starts one too). Toggles apply at most four times a second: a faster one waits, and the
// latest wins; the server refuses faster changes.
//
// Lifecycle: start checks the renderer and the material indexes (a warning once; the siren stays
// inert here), darkens the lights and listens to the replicated flag; update runs the key and
// the blinking.
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/input/Input.h"
#include "game/cars/CarGuard.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class AudioSource;
class Material;
class MeshRenderer;
}  // namespace engine

namespace game::cars {

class SirenSystem : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "SirenSystem"; }
    static constexpr float kMinInterval = 0.3f;        // the driver's toggles, at most this often
    static constexpr float kServerMinInterval = 0.25f; // the server refuses faster changes

    engine::Ref<engine::MeshRenderer> sirenMesh;
    std::vector<engine::Ref<engine::AudioSource>> sirenSounds;
    bool onlyOne = false;
    int siren1Index = 0;
    int siren2Index = 1;
    engine::Key toggleKey = engine::Key::G;
    net::Replicated<bool> sirenActive{*this, false, {.write = net::WritePermission::Owner}};
    float time = 0.0f;
    bool selectedSiren = false;

    void StartStopSiren();
    bool drivenHere() const;
    bool lightOn(int which) const;  // 1 or 2
    bool playing() const;
    const CarGuard& guard() const { return guard_; }

    void awake() override;
    void start() override;
    void update() override;
    void onNetworkSpawn() override;

private:
    engine::Material* light(int index) const;
    void reset();
    void onSirenChanged(bool on);
    bool inert_ = true;
    bool startedSound_ = false;
    bool pendingToggle_ = false;
    double lastChange_ = -1e9;
    double lastAccepted_ = -1e9;
    CarGuard guard_;
};

}  // namespace game::cars
