#pragma once
// Two arm emotes (crossed arms, hands up) posed in the animator's IK pass: six bones turn from a
// base pose captured at the start toward per-bone Euler offsets, blended in by `weight`. Each
// pass slerps from its own last output (the animated pose first), so the bones converge on
// base × offset however the animator resamples. The owner picks the emote with three tagged
// HUD buttons; the server takes requests only from the owner, ids 0 to 2, 4 a second, writes
// `EmoteId` for late joiners and tells every client.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Widgets.h"
#include "engine/ui/Graphic.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine::ui {
class Canvas;
}

namespace game::appearance {

enum class EmoteId : std::uint8_t { None = 0, CrossArms = 1, HandsUp = 2 };

class QM_EmoteIKPass_Hybrid_NetFix_OwnerUI : public net::NetworkBehaviour, public engine::anim::AnimatorIKReceiver {
public:
    using Emote = game::appearance::EmoteId;
    std::string networkTypeName() const override { return "QM_EmoteIKPass_Hybrid_NetFix_OwnerUI"; }

    engine::Ref<engine::anim::Animator> animator;
    bool autoLinkButtonsByTag = true;
    bool showDebugText = false;
    engine::Ref<engine::ui::Text> debugText;

    float weight = 0.0f;
    float fadeIn = 10.0f;
    float fadeOut = 10.0f;
    float poseLerpSpeed = 20.0f;
    float inputCooldown = 0.25f;
    float _nextInputTime = 0.0f;

    glm::vec3 L_Upper_Cross{20, 25, -75}, L_Lower_Cross{0, -15, -40};
    glm::vec3 R_Upper_Cross{20, -25, 75}, R_Lower_Cross{0, 15, 40};
    bool affectChestCross = true;
    glm::vec3 chestEulerCross{0, 0, 0};
    bool affectHeadCross = true;
    glm::vec3 headEulerCross{10, 0, 0};
    glm::vec3 L_Upper_Up{-85, 25, -125}, L_Lower_Up{46, -15, -84};
    glm::vec3 R_Upper_Up{-85, -25, 125}, R_Lower_Up{46, 15, 84};
    bool affectChestUp = true;
    glm::vec3 chestEulerUp{8, 0, 0};
    bool affectHeadUp = true;
    glm::vec3 headEulerUp{-8, 0, 0};

    std::vector<std::string> animatorLayersToMute;
    float layerMuteLerp = 12.0f;
    std::vector<engine::Ref<engine::Component>> behavioursToDisable;

    std::string emoteCanvasTag = "EmoteUI";
    std::vector<std::string> alwaysVisibleCanvasTags{"ChatBubble", "WorldChat"};
    int alwaysVisibleLayers = 0;  // layer mask
    std::vector<std::string> alwaysVisibleComponentNames;

    Emote currentLocal = Emote::None;
    std::vector<float> _originalLayerWeights;
    glm::quat base_LU{1, 0, 0, 0}, base_LL{1, 0, 0, 0}, base_RU{1, 0, 0, 0}, base_RL{1, 0, 0, 0};
    glm::quat baseChest{1, 0, 0, 0}, baseHead{1, 0, 0, 0};

    // The emote the server accepted last; read by peers when the object spawns.
    net::Replicated<std::uint8_t> EmoteId{*this, 0, {.write = net::WritePermission::Server}};

    void OnClickCross() { TryPlay(Emote::CrossArms); }
    void OnClickUp() { TryPlay(Emote::HandsUp); }
    void OnClickCancel() { TryPlay(Emote::None); }
    void TryPlay(Emote id);
    void TryAutoLinkButtons();

    void awake() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onNetworkSpawn() override;
    void onAnimatorIK(engine::anim::Animator& a, int layer) override;

    // Remote calls; public so tests can forge them.
    bool SendEmote(std::uint8_t id) { return sendEmoteServerRpc_(id); }
    bool BroadcastEmote(std::uint8_t id, std::uint64_t sender) { return broadcastEmoteClientRpc_(id, sender); }
    engine::ui::Button* buttonCross() const { return btnCross_.get(); }
    engine::ui::Button* buttonUp() const { return btnUp_.get(); }
    engine::ui::Button* buttonCancel() const { return btnCancel_.get(); }

private:
    void SetEmoteLocal(Emote id);
    void CaptureBasePose();
    void ClearBasePose();
    void CacheLayerWeights();
    void UpdateButtonsLock();
    void UpdateDebugText();
    void GuardOwnerCanvas();
    bool IsAlwaysVisible(engine::ui::Canvas& c);
    static void ToggleInteractablesUnder(engine::Transform* root, bool value);
    void CreateDebugText();
    engine::Transform* chestBone() const;

    void onSendEmote(const net::RpcContext& ctx, std::uint8_t id);
    void onBroadcastEmote(std::uint8_t id, std::uint64_t sender);

    engine::Ref<engine::ui::Button> btnCross_, btnUp_, btnCancel_;
    bool checkedRig_ = false;
    // Last output per posed bone (left upper, left lower, right upper, right lower, chest, head).
    std::array<glm::quat, 6> lastOut_{};
    std::array<bool, 6> hasLast_{};

    net::ServerRpc<std::uint8_t> sendEmoteServerRpc_{
        *this, "QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.SendEmoteServerRpc",
        {.requireOwnership = true, .maxPerSecond = 4, .burst = 2},
        [this](const net::RpcContext& c, std::uint8_t id) { onSendEmote(c, id); }};
    net::ClientRpc<std::uint8_t, std::uint64_t> broadcastEmoteClientRpc_{
        *this, "QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.BroadcastEmoteClientRpc",
        [this](const net::RpcContext&, std::uint8_t id, std::uint64_t sender) { onBroadcastEmote(id, sender); }};
};

void registerEmoteIKPassTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
