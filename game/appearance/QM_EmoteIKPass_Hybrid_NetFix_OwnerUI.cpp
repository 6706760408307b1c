/*
 * Plays arm, chest and head poses on a humanoid and keeps them in step over the network. TryPlay
 * sets the emote locally and sends it; the server checks the id, stores it in EmoteId for peers
 * that join later and broadcasts it to those present. Each frame update moves `weight` towards 1
 * or 0, and onAnimatorIK turns the bones from the rotations captured at the start towards base
 * times offset. Canvases and buttons of the emote interface are switched by ownership at spawn.
 */
#include "game/appearance/QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.h"

#include <algorithm>

#include "engine/anim/HumanoidRig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game::appearance {

using engine::anim::HumanBone;
using Emote = QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::Emote;

namespace {

// The order fixes slots 0 to 3 and must agree with the `bases` and `arms` arrays below; chest and
// head take slots 4 and 5.
constexpr HumanBone kArmBones[4] = {HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::RightUpperArm,
                                    HumanBone::RightLowerArm};

// Stops exactly at the target: from 0.95 towards 1 with a step of 0.1 the result is 1, not 1.05.
float moveTowards(float current, float target, float maxDelta) {
    if (current < target) return std::min(current + maxDelta, target);
    return std::max(current - maxDelta, target);
}

}  // namespace

// Some rigs map no Chest bone; UpperChest then stands in. Null when neither is there.
engine::Transform* QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::chestBone() const {
    auto* a = animator.get();
    if (!a) return nullptr;
    if (auto* chest = a->getBoneTransform(HumanBone::Chest)) return chest;
    return a->getBoneTransform(HumanBone::UpperChest);
}

// An animator that is already set wins over the search in the children. The layer weights are read
// here, before update starts to mute layers.
void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::awake() {
    if (!animator.get())
        if (auto found = getComponentsInChildren<engine::anim::Animator>(true); !found.empty())
            animator = engine::Ref<engine::anim::Animator>(found.front());
    if (animator.get()) CacheLayerWeights();
}

// Without a humanoid animator there are no bones to pose, so the component turns itself off.
void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::start() {
    auto* a = animator.get();
    if (!a) {
        world().log().error("[QM_EmoteIKPass] Precisa de Animator.");
        setEnabled(false);
        return;
    }
    if (!a->isHuman()) {
        world().log().error("[QM_EmoteIKPass] Animator precisa ser Humanoid.");
        setEnabled(false);
        return;
    }
    a->cullingMode = engine::anim::AnimatorCullingMode::AlwaysAnimate;
}

// Must run while no layer is muted, or the lowered weights would become the ones restored after an
// emote.
void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::CacheLayerWeights() {
    auto* a = animator.get();
    _originalLayerWeights.clear();
    if (!a) return;
    for (int i = 0; i < a->layerCount(); ++i) _originalLayerWeights.push_back(a->getLayerWeight(i));
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::CaptureBasePose() {
    auto* a = animator.get();
    // With no last output, the next blend starts from the bone's current rotation.
    hasLast_.fill(false);
    if (!a) return;
    glm::quat* bases[4] = {&base_LU, &base_LL, &base_RU, &base_RL};
    // A bone the rig lacks leaves its base as it was; onAnimatorIK skips that bone as well.
    for (int i = 0; i < 4; ++i)
        if (auto* t = a->getBoneTransform(kArmBones[i])) *bases[i] = t->localRotation();
    if (auto* chest = chestBone()) baseChest = chest->localRotation();
    if (auto* head = a->getBoneTransform(HumanBone::Head)) baseHead = head->localRotation();
}

// Identity doubles as the mark for "nothing captured", which onAnimatorIK tests on base_LU.
void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::ClearBasePose() {
    base_LU = base_LL = base_RU = base_RL = baseChest = baseHead = glm::quat(1, 0, 0, 0);
    hasLast_.fill(false);
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::TryPlay(Emote id) {
    // The two poses cannot follow each other directly; None has to come between them. This refusal
    // does not start the cooldown.
    if ((currentLocal == Emote::CrossArms && id == Emote::HandsUp) ||
        (currentLocal == Emote::HandsUp && id == Emote::CrossArms))
        return;
    const float now = static_cast<float>(world().time().time);
    if (now < _nextInputTime) return;
    _nextInputTime = now + inputCooldown;
    // Applied before the server answers, so the player sees the pose without waiting for the round
    // trip.
    SetEmoteLocal(id);
    if (isSpawned() && session()) SendEmote(static_cast<std::uint8_t>(id));
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::SetEmoteLocal(Emote id) {
    if (id != Emote::None) {
        // Repeating a visible emote keeps its base. Capturing again would read arms that are
        // already posed, and the offset would be added on top of itself.
        if (!(id == currentLocal && weight > 0.01f)) {
            currentLocal = id;
            CaptureBasePose();
        }
    } else {
        currentLocal = Emote::None;
        ClearBasePose();
    }
    UpdateDebugText();
    UpdateButtonsLock();
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::onSendEmote(const net::RpcContext& ctx, std::uint8_t id) {
    if (!isServer()) return;
    // The id comes from a client, so it is checked before the cast; the stored value and the
    // broadcast then carry known emotes only.
    if (id > static_cast<std::uint8_t>(Emote::HandsUp)) {
        world().log().warning("[QM_EmoteIKPass] Emote " + std::to_string(id) + " de client " +
                              std::to_string(ctx.sender) + " recusado");
        return;
    }
    // The server poses its own copy here; EmoteId serves later joiners and the broadcast serves
    // the peers already there.
    SetEmoteLocal(static_cast<Emote>(id));
    EmoteId = id;
    BroadcastEmote(id, ctx.sender);
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::onBroadcastEmote(std::uint8_t id, std::uint64_t sender) {
    // The sender has already applied the emote in TryPlay.
    if (isSpawned() && localClientId() == sender) return;
    if (sender != ownerClientId()) return;
    SetEmoteLocal(static_cast<Emote>(id));
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::onNetworkSpawn() {
    GuardOwnerCanvas();
    // Picks up an emote that began before this peer joined, for which it got no broadcast.
    if (!isServer() && EmoteId.value() != 0) SetEmoteLocal(static_cast<Emote>(EmoteId.value()));
    if (!isOwner()) return;
    // First try after 0.4 s, then every 1.2 s until TryAutoLinkButtons finds all three buttons and
    // cancels it.
    if (autoLinkButtonsByTag) invokeRepeating("TryAutoLinkButtons", 0.4f, 1.2f);
    if (showDebugText) CreateDebugText();
}

// currentLocal is kept. After enabling again, the weight climbs from 0 and onAnimatorIK captures a
// new base because it finds identity.
void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::onDisable() {
    weight = 0.0f;
    ClearBasePose();
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::update() {
    const float dt = world().time().deltaTime;
    const float target = currentLocal != Emote::None ? 1.0f : 0.0f;
    // fadeIn and fadeOut are rates per second: a fadeIn of 5 takes 0.2 s from 0 to 1.
    weight = moveTowards(weight, target, (weight < target ? fadeIn : fadeOut) * dt);
    UpdateDebugText();

    auto* a = animator.get();
    if (a && !animatorLayersToMute.empty() && !_originalLayerWeights.empty()) {
        for (const auto& name : animatorLayersToMute) {
            if (name.empty()) continue;
            const int layer = a->getLayerIndex(name);
            if (layer < 0) continue;
            // Goal is 0 during an emote and the cached weight afterwards; a layer with no cached
            // weight stays where it is.
            const float goal = currentLocal != Emote::None
                                   ? 0.0f
                                   : (static_cast<std::size_t>(layer) < _originalLayerWeights.size()
                                          ? _originalLayerWeights[static_cast<std::size_t>(layer)]
                                          : a->getLayerWeight(layer));
            a->setLayerWeight(layer, moveTowards(a->getLayerWeight(layer), goal, layerMuteLerp * dt));
        }
    }
    // Written every frame, so a listed behaviour enabled elsewhere during an emote goes off again.
    // This component is passed over, since disabling itself would stop update.
    for (auto& b : behavioursToDisable)
        if (auto* c = b.get(); c && c != this) c->setEnabled(currentLocal == Emote::None);
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::onAnimatorIK(engine::anim::Animator& a, int) {
    if (currentLocal == Emote::None || weight <= 0.0001f) return;
    const bool cross = currentLocal == Emote::CrossArms;
    const glm::vec3 arms[4] = {cross ? L_Upper_Cross : L_Upper_Up, cross ? L_Lower_Cross : L_Lower_Up,
                               cross ? R_Upper_Cross : R_Upper_Up, cross ? R_Lower_Cross : R_Lower_Up};
    // A base_LU this close to identity means no base is held, as after onDisable, so one is taken
    // before posing.
    if (engine::quat::dot(base_LU, glm::quat(1, 0, 0, 0)) > 0.999999f) CaptureBasePose();
    // Share of the remaining way covered this frame: weight 1, speed 10 and 0.02 s give 0.2. The
    // clamp keeps a long frame from going past the pose.
    const float t = weight * std::clamp(poseLerpSpeed * world().time().deltaTime, 0.0f, 1.0f);

    auto pose = [&](std::size_t slot, engine::Transform* bone, HumanBone id, const glm::quat& base,
                    const glm::vec3& offset) {
        if (!bone) return;
        // Continues from the last output, because the animation may have rewritten the bone since;
        // starting from the bone each time would never get near the pose.
        const glm::quat from = hasLast_[slot] ? lastOut_[slot] : bone->localRotation();
        // The offset multiplies on the right, so its angles turn about the bone's own axes in the
        // captured pose.
        const glm::quat out = engine::quat::slerp(from, base * engine::quat::euler(offset), t);
        a.setBoneLocalRotation(id, out);
        lastOut_[slot] = out;
        hasLast_[slot] = true;
    };
    const glm::quat* bases[4] = {&base_LU, &base_LL, &base_RU, &base_RL};
    for (std::size_t i = 0; i < 4; ++i) pose(i, a.getBoneTransform(kArmBones[i]), kArmBones[i], *bases[i], arms[i]);
    // The bone id is chosen by the same rule as chestBone, so the rotation read and the rotation
    // written belong to one bone.
    if (cross ? affectChestCross : affectChestUp)
        if (auto* chest = chestBone())
            pose(4, chest, a.getBoneTransform(HumanBone::Chest) ? HumanBone::Chest : HumanBone::UpperChest, baseChest,
                 cross ? chestEulerCross : chestEulerUp);
    if (cross ? affectHeadCross : affectHeadUp)
        pose(5, a.getBoneTransform(HumanBone::Head), HumanBone::Head, baseHead, cross ? headEulerCross : headEulerUp);
}

// Does nothing until all three tagged buttons exist, so a partly loaded interface is never half
// bound.
void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::TryAutoLinkButtons() {
    if (!isOwner()) return;
    auto find = [&](std::string_view tag) -> engine::ui::Button* {
        auto* go = world().findWithTag(tag);
        return go ? go->getComponent<engine::ui::Button>() : nullptr;
    };
    auto* cross = find("EmoteButtonCross");
    auto* up = find("EmoteButtonUp");
    auto* cancel = find("EmoteButtonCancel");
    if (!cross || !up || !cancel) return;
    btnCross_ = engine::Ref<engine::ui::Button>(cross);
    btnUp_ = engine::Ref<engine::ui::Button>(up);
    btnCancel_ = engine::Ref<engine::ui::Button>(cancel);
    // The listeners hold this reference instead of a bare pointer; a click after the component is
    // gone finds null and does nothing.
    auto self = engine::Ref<QM_EmoteIKPass_Hybrid_NetFix_OwnerUI>(this);
    auto bind = [&](engine::ui::Button* b, void (QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::*fn)()) {
        // Clears the button first, so repeated linking does not make one click fire twice.
        // Listeners added by others go too.
        b->onClick.removeAllListeners();
        b->onClick.addListener([self, fn] {
            if (auto* me = self.get()) (me->*fn)();
        });
    };
    bind(cross, &QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::OnClickCross);
    bind(up, &QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::OnClickUp);
    bind(cancel, &QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::OnClickCancel);
    world().log().info("[QM_EmoteIKPass] Botões conectados ao owner.");
    // Ends the polling started in onNetworkSpawn.
    cancelInvoke("TryAutoLinkButtons");
    UpdateButtonsLock();
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::UpdateButtonsLock() {
    // Copies of other players leave the buttons alone; an unspawned object counts as local and
    // goes on.
    if (isSpawned() && !isOwner()) return;
    // Mirrors the refusal in TryPlay: each pose button is locked while the opposite pose runs, and
    // cancel is live only during an emote.
    if (auto* b = btnCross_.get()) b->interactable = currentLocal != Emote::HandsUp;
    if (auto* b = btnUp_.get()) b->interactable = currentLocal != Emote::CrossArms;
    if (auto* b = btnCancel_.get()) b->interactable = currentLocal != Emote::None;
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::UpdateDebugText() {
    auto* t = debugText.get();
    if (!t) return;
    const char* name = currentLocal == Emote::CrossArms ? "Braços Cruzados"
                       : currentLocal == Emote::HandsUp ? "Mãos Para Cima"
                                                        : "Nenhum";
    t->text = std::string("[Emote: ") + name + "]";
}

// Tests run by tag, layer and component; the first match decides. Failing these, a world-space
// canvas counts as visible unless it carries the emote tag.
bool QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::IsAlwaysVisible(engine::ui::Canvas& c) {
    const auto& go = c.gameObject();
    for (const auto& tag : alwaysVisibleCanvasTags)
        if (!tag.empty() && go.compareTag(tag)) return true;
    // The range test comes before the shift, which is undefined for counts outside the width.
    // Layer 5 tests bit value 32.
    if (alwaysVisibleLayers != 0 && go.layer() >= 0 && go.layer() < 32 && (alwaysVisibleLayers & (1 << go.layer())))
        return true;
    for (const auto& typeName : alwaysVisibleComponentNames) {
        if (typeName.empty()) continue;
        const auto* info = world().registry().find(typeName);
        // Names the registry does not know, or that have no component cast, are skipped.
        if (!info || !info->fromComponent) continue;
        for (const auto& comp : go.components())
            if (info->fromComponent(comp.get())) return true;
    }
    return c.renderMode == engine::ui::RenderMode::WorldSpace &&
           (emoteCanvasTag.empty() || !go.compareTag(emoteCanvasTag));
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::ToggleInteractablesUnder(engine::Transform* root, bool value) {
    if (!root) return;
    for (auto* s : root->gameObject().getComponentsInChildren<engine::ui::Selectable>(true)) s->interactable = value;
}

// A canvas that is neither always visible nor tagged as the emote canvas is left as it is. When
// both apply, always visible wins and the canvas stays on for everyone.
void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::GuardOwnerCanvas() {
    const bool owner = isOwner();
    for (auto* c : getComponentsInChildren<engine::ui::Canvas>(true)) {
        if (IsAlwaysVisible(*c)) {
            c->setEnabled(true);
        } else if (!emoteCanvasTag.empty() && c->gameObject().compareTag(emoteCanvasTag)) {
            c->setEnabled(owner);
            ToggleInteractablesUnder(&c->transform(), owner);
        }
    }
    if (owner || emoteCanvasTag.empty()) return;
    // Needed for emote-tagged canvases that count as always visible: the loop above leaves their
    // buttons active, and other peers must not press them.
    for (auto* b : getComponentsInChildren<engine::ui::Button>(true)) {
        auto* canvas = b->getComponentInParent<engine::ui::Canvas>(true);
        if (canvas && canvas->gameObject().compareTag(emoteCanvasTag)) b->interactable = false;
    }
}

void QM_EmoteIKPass_Hybrid_NetFix_OwnerUI::CreateDebugText() {
    // Takes whichever canvas comes first. With none, debugText stays as it was, and
    // UpdateDebugText returns early while it is null.
    auto canvases = world().findObjectsOfType<engine::ui::Canvas>();
    if (canvases.empty()) return;
    auto& go = world().createObject("EmoteDebugText", &canvases.front()->transform());
    auto& rect = go.addComponent<engine::ui::RectTransform>();
    // Equal anchors pin the text to the top centre of its parent, 80 units down.
    rect.anchorMin = rect.anchorMax = {0.5f, 1.0f};
    rect.anchoredPosition = {0.0f, -80.0f};
    auto& text = go.addComponent<engine::ui::Text>();
    text.fontSize = 20.0f;
    text.alignment = engine::ui::TextAlignment::Center;
    text.color = engine::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f);
    text.text = "[Emote: Nenhum]";
    debugText = engine::Ref<engine::ui::Text>(&text);
}

// The method name "TryAutoLinkButtons" is also the string given to invokeRepeating and
// cancelInvoke, so all three must change together.
void registerEmoteIKPassTypes(engine::TypeRegistry& reg) {
    using E = QM_EmoteIKPass_Hybrid_NetFix_OwnerUI;
    reg.enumeration<EmoteId>("EmoteId", {{"None", EmoteId::None}, {"CrossArms", EmoteId::CrossArms},
                                         {"HandsUp", EmoteId::HandsUp}});
    reg.add<E>("QM_EmoteIKPass_Hybrid_NetFix_OwnerUI")
        .base<net::NetworkBehaviour>()
        .networkName("QM_EmoteIKPass_Hybrid_NetFix_OwnerUI")
        .field("animator", &E::animator)
        .field("autoLinkButtonsByTag", &E::autoLinkButtonsByTag)
        .field("showDebugText", &E::showDebugText)
        .field("debugText", &E::debugText)
        .field("weight", &E::weight)
        .field("fadeIn", &E::fadeIn)
        .field("fadeOut", &E::fadeOut)
        .field("poseLerpSpeed", &E::poseLerpSpeed)
        .field("inputCooldown", &E::inputCooldown)
        .field("_nextInputTime", &E::_nextInputTime)
        .field("L_Upper_Cross", &E::L_Upper_Cross)
        .field("L_Lower_Cross", &E::L_Lower_Cross)
        .field("R_Upper_Cross", &E::R_Upper_Cross)
        .field("R_Lower_Cross", &E::R_Lower_Cross)
        .field("affectChestCross", &E::affectChestCross)
        .field("chestEulerCross", &E::chestEulerCross)
        .field("affectHeadCross", &E::affectHeadCross)
        .field("headEulerCross", &E::headEulerCross)
        .field("L_Upper_Up", &E::L_Upper_Up)
        .field("L_Lower_Up", &E::L_Lower_Up)
        .field("R_Upper_Up", &E::R_Upper_Up)
        .field("R_Lower_Up", &E::R_Lower_Up)
        .field("affectChestUp", &E::affectChestUp)
        .field("chestEulerUp", &E::chestEulerUp)
        .field("affectHeadUp", &E::affectHeadUp)
        .field("headEulerUp", &E::headEulerUp)
        .field("animatorLayersToMute", &E::animatorLayersToMute)
        .field("layerMuteLerp", &E::layerMuteLerp)
        .field("behavioursToDisable", &E::behavioursToDisable)
        .field("emoteCanvasTag", &E::emoteCanvasTag)
        .field("alwaysVisibleCanvasTags", &E::alwaysVisibleCanvasTags)
        .field("alwaysVisibleLayers", &E::alwaysVisibleLayers)
        .field("alwaysVisibleComponentNames", &E::alwaysVisibleComponentNames)
        .field("currentLocal", &E::currentLocal)
        .method("OnClickCross", &E::OnClickCross)
        .method("OnClickUp", &E::OnClickUp)
        .method("OnClickCancel", &E::OnClickCancel)
        .method("TryAutoLinkButtons", &E::TryAutoLinkButtons);
}

}  // namespace game::appearance
