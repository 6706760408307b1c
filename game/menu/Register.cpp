/*
 * Tells the type registry about the menu, loading, lobby and network components of this module,
 * binding each registered name to a C++ member. It first makes sure the UI, media and network
 * types are present, then adds its own types directly, and finally hands over to the register
 * functions that some components keep beside their code. It does not call
 * registerPlayerHookupTypes, so that group needs its own call.
 */
#include "game/menu/Register.h"

#include "engine/audio/Audio.h"
#include "engine/camera/Register.h"
#include "engine/core/Registry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/Widgets.h"
#include "game/menu/Boot.h"
#include "game/menu/CharacterNameHandler_Net_Vehicle.h"
#include "game/menu/GameNetwork.h"
#include "game/menu/LoadScreens.h"
#include "game/menu/LobbyBrowser.h"
#include "game/menu/NameSelect.h"
#include "game/menu/NetworkGameStart.h"
#include "game/menu/PlayerListUI.h"
#include "game/menu/PlayerNameToLobby.h"
#include "game/menu/SavePlayerName.h"
#include "game/menu/ServerPanel.h"
#include "net/Register.h"

namespace game::menu {

void registerMenuTypes(engine::TypeRegistry& reg) {
    // The menus are built of UI widgets and the gameplay scene of network objects; register
    // those once when the app has not done so yet.
    if (!reg.find<engine::ui::Button>()) engine::registerUiTypes(reg);
    engine::registerMediaTypes(reg);  // audio source and listener; does nothing when registered
    net::registerTypes(reg);

    // Types added directly below carry a second, prefixed name next to the short one. Field and
    // method strings are separate from the C++ identifiers: renaming a member leaves its string as
    // it was, and data that uses the string keeps matching only while the string stays unchanged.
    reg.add<Verified>("Verified", "Garupa.Verified")
        .field("playerText", &Verified::playerText)
        .field("image", &Verified::image)
        .method("SetVerified", &Verified::SetVerified);
    reg.add<Initialize>("Initialize", "Garupa.Initialize")
        .field("VerifiedBuild", &Initialize::VerifiedBuild)
        .field("version", &Initialize::version);
    // The running timer is registered along with the settings, so its starting value can be set
    // through the registry as well. The two methods are published under their names.
    reg.add<Loading>("Loading", "Garupa.Loading")
        .field("loadingDelay", &Loading::loadingDelay)
        .field("loadingSlider", &Loading::loadingSlider)
        .field("timer", &Loading::timer)
        .method("UpdateFakeLoading", &Loading::UpdateFakeLoading)
        .method("StartGame", &Loading::StartGame);
    reg.add<CheckForInternetConnection>("CheckForInternetConnection", "Garupa.CheckForInternetConnection")
        .field("NetworkWarning", &CheckForInternetConnection::NetworkWarning);
    reg.add<DisableAfterTime>("DisableAfterTime", "Garupa.DisableAfterTime")
        .field("timeToDisable", &DisableAfterTime::timeToDisable);
    // The unit option marks these values as seconds. It is given for the four times of this type
    // and not for the references; the delay fields of Loading and DisableAfterTime above carry no
    // unit.
    reg.add<LoadScreen>("LoadScreen", "Garupa.LoadScreen")
        .field("Icone1", &LoadScreen::Icone1)
        .field("Icone2", &LoadScreen::Icone2)
        .field("Icone3", &LoadScreen::Icone3)
        .field("Fundo", &LoadScreen::Fundo)
        .field("Sprites", &LoadScreen::Sprites)
        .field("SliderXPB", &LoadScreen::SliderXPB)
        .field("FadeDuration", &LoadScreen::FadeDuration, {.unit = "s"})
        .field("Interval", &LoadScreen::Interval, {.unit = "s"})
        .field("IconActiveTime", &LoadScreen::IconActiveTime, {.unit = "s"})
        .field("LoadTime", &LoadScreen::LoadTime, {.unit = "s"})
        .field("IconAudioSource", &LoadScreen::IconAudioSource)
        .field("IconAudioClip", &LoadScreen::IconAudioClip);
    // Shares the duration idea of LoadScreen but has its own field names, in lower case; the
    // strings are distinct per type, so a value for one does not fit the other without renaming.
    reg.add<LoadingScreenUI_FadeBlack>("LoadingScreenUI_FadeBlack", "Garupa.LoadingScreenUI_FadeBlack")
        .field("image1", &LoadingScreenUI_FadeBlack::image1)
        .field("image2", &LoadingScreenUI_FadeBlack::image2)
        .field("blackOverlay", &LoadingScreenUI_FadeBlack::blackOverlay)
        .field("duration", &LoadingScreenUI_FadeBlack::duration, {.unit = "s"})
        .field("fadeDuration", &LoadingScreenUI_FadeBlack::fadeDuration, {.unit = "s"})
        .field("muteAllAudio", &LoadingScreenUI_FadeBlack::muteAllAudio)
        .field("mainListener", &LoadingScreenUI_FadeBlack::mainListener)
        .method("MuteAudio", &LoadingScreenUI_FadeBlack::MuteAudio);

    // The lobby id is a field of the button itself, so each button instance carries its own.
    reg.add<JoinBtn>("JoinBtn", "Garupa.JoinBtn")
        .field("lobbyId", &JoinBtn::lobbyId)
        .method("Join", &JoinBtn::Join);
    // Mixes references to the browser's widgets with run-time flags: refreshing and isInitialized
    // are registered too, so a value given to them through the registry becomes the component's
    // state. Refresh, Continue, Host, Join and JoinWithCode are its named actions.
    reg.add<MultiplayerManager>("MultiplayerManager", "Garupa.MultiplayerManager")
        .field("ContentParent", &MultiplayerManager::ContentParent)
        .field("ServerPanelPrefab", &MultiplayerManager::ServerPanelPrefab)
        .field("ServerName", &MultiplayerManager::ServerName)
        .field("PlayerAmount", &MultiplayerManager::PlayerAmount)
        .field("LobbyCode", &MultiplayerManager::LobbyCode)
        .field("SearchBar", &MultiplayerManager::SearchBar)
        .field("warning", &MultiplayerManager::warning)
        .field("DesatualizadoMessage", &MultiplayerManager::DesatualizadoMessage)
        .field("joinBtn", &MultiplayerManager::joinBtn)
        .field("isPrivate", &MultiplayerManager::isPrivate)
        .field("scrollView", &MultiplayerManager::scrollView)
        .field("refreshing", &MultiplayerManager::refreshing)
        .field("isInitialized", &MultiplayerManager::isInitialized)
        .method("Refresh", &MultiplayerManager::Refresh)
        .method("Continue", &MultiplayerManager::Continue)
        .method("Host", &MultiplayerManager::Host)
        .method("Join", &MultiplayerManager::Join)
        .method("JoinWithCode", &MultiplayerManager::JoinWithCode);

    // Plataform and PlayersIndicator are added with record instead of add, and with one name,
    // unlike the components around them. The spelling of these strings is part of the registered
    // names, so correcting it would change what they match.
    reg.record<Plataform>("Plataform")
        .field("plataformName", &Plataform::plataformName)
        .field("plataformSymbol", &Plataform::plataformSymbol);
    reg.record<PlayersIndicator>("PlayersIndicator")
        .field("min", &PlayersIndicator::min)
        .field("max", &PlayersIndicator::max)
        .field("img", &PlayersIndicator::img);
    // Here "Plataform" is a field of the panel, while the same word just above names a record
    // type; the two entries are independent.
    reg.add<ServerPanelManager>("ServerPanelManager", "Garupa.ServerPanelManager")
        .field("ServerName", &ServerPanelManager::ServerName)
        .field("PlayerCount", &ServerPanelManager::PlayerCount)
        .field("Version", &ServerPanelManager::Version)
        .field("Plataform", &ServerPanelManager::Plataform)
        .field("PlataformList", &ServerPanelManager::PlataformList)
        .field("Indicator", &ServerPanelManager::Indicator)
        .field("Indicators", &ServerPanelManager::Indicators)
        .field("simulate", &ServerPanelManager::simulate)
        .field("PlayerModifier", &ServerPanelManager::PlayerModifier)
        .method("Join", &ServerPanelManager::Join);

    reg.add<NetworkTransport>("NetworkTransport", "Garupa.NetworkTransport")
        .field("address", &NetworkTransport::address)
        .field("port", &NetworkTransport::port);
    // The registered name differs from the class: "NetworkManager" stands for
    // NetworkManagerComponent, not for net::NetworkManager, which PlayerSpawner fetches as a world
    // system.
    reg.add<NetworkManagerComponent>("NetworkManager", "Garupa.NetworkManager")
        .field("playerTemplate", &NetworkManagerComponent::playerTemplate)
        .field("networkTemplates", &NetworkManagerComponent::networkTemplates);
    // Adds no fields of its own, only the link to its network base type.
    reg.add<NetworkPlayer>("NetworkPlayer", "Garupa.NetworkPlayer").base<net::NetworkBehaviour>();
    // Registered without fields: the public _lobby is not exposed, so the registry offers no way
    // to set it. The panel and the name sender ask for the lobby through currentLobby instead.
    reg.add<GameplayNetworkManager>("GameplayNetworkManager", "Garupa.GameplayNetworkManager");
    // These components register themselves next to their own code, so a new field on PlayerListUI,
    // for example, is added in registerPlayerListUITypes and needs no change here. A new component
    // needs a call in this list or a direct entry above.
    registerCharacterNameHandlerTypes(reg);
    registerSavePlayerNameTypes(reg);
    registerNameSelectTypes(reg);
    registerPlayerListUITypes(reg);
    registerPlayerNameToLobbyTypes(reg);
}

}  // namespace game::menu
