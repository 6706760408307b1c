/*
 * Passes one registry to the registration functions of the chat, name sync, speech bubble, outfit,
 * emote and hands-up pose code, so a caller needs a single entry point for all of them.
 */
#include "game/appearance/Register.h"

#include "game/appearance/HandsUpPoseAdjuster.h"
#include "game/appearance/QMChatBubbleBridge.h"
#include "game/appearance/QMChatBubbleHandler.h"
#include "game/appearance/QMChatBubbleUI.h"
#include "game/appearance/QMChatHUD.h"
#include "game/appearance/QMChatInputRouter.h"
#include "game/appearance/QMChatMessageItem.h"
#include "game/appearance/QMChatNetwork.h"
#include "game/appearance/QMPlayerNameSync.h"
#include "game/appearance/NetworkCustomizationData.h"
#include "game/appearance/PlayerCustomizationManager.h"
#include "game/appearance/SkinSelector.h"
#include "game/appearance/QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.h"

namespace game::appearance {

// Only forwards the registry: type names and fields stay beside their classes, as in
// registerSkinSelectorTypes. A new component needs its header above and its call here.
void registerTypes(engine::TypeRegistry& reg) {
    registerChatNetworkTypes(reg);
    registerPlayerNameSyncTypes(reg);
    registerChatMessageItemTypes(reg);
    registerChatHUDTypes(reg);
    registerChatInputRouterTypes(reg);
    registerChatBubbleUITypes(reg);
    registerChatBubbleHandlerTypes(reg);
    registerChatBubbleBridgeTypes(reg);
    registerCustomizationDataTypes(reg);
    registerPlayerCustomizationManagerTypes(reg);
    registerSkinSelectorTypes(reg);
    registerEmoteIKPassTypes(reg);
    registerHandsUpPoseAdjusterTypes(reg);
}

}  // namespace game::appearance
