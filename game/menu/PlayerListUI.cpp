/*
 * Drives the lobby panel as a small state machine polled from update. While waiting it asks
 * GameplayNetworkManager for the lobby id each frame; once found, a load task sends the local
 * name, fetches the lobby and fills the list. Setting currentLobby is what switches the periodic
 * refresh on, so a failed load is logged and leaves the panel without refreshes. Both tasks take a
 * handle to the panel and check it after a wait before writing to its fields.
 */
#include "game/menu/PlayerListUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/menu/MenuRules.h"
#include "game/menu/NetworkGameStart.h"
#include "services/GameServices.h"

namespace game::menu {

namespace {

// Turns an absent service system into an exception, so the coroutines need no null check; each of
// them calls this inside a try block.
services::GameServices& servicesOf(engine::World& w) {
    auto* s = w.system<services::GameServices>();
    if (!s) throw engine::AsyncError("game services are not available");
    return *s;
}

}  // namespace

// The fallback serves a member without a "PlayerName" entry: id "a1b2c3d4" gives "Player a1b2", a
// shorter id such as "ab" gives "Player ab" because substr stops at the end, and an empty id gives
// plain "Player".
std::string PlayerListUI::EntryName(const services::LobbyPlayer& p) {
    const std::string fallback = p.id.empty() ? "Player" : "Player " + p.id.substr(0, 4);
    auto it = p.data.find("PlayerName");
    if (it == p.data.end()) return fallback;
    return cleanPlayerName(it->second.value, {}, "");
}

void PlayerListUI::start() {
    if (auto* b = copyButton.get()) {
        // Drops whatever listeners the button already had, so one click copies once; listeners
        // added elsewhere before this start are lost too.
        b->onClick.removeAllListeners();
        engine::Ref<PlayerListUI> self(this);
        b->onClick.addListener([self] {
            if (auto* me = self.get()) me->CopyCodeToClipboard();
        });
    }
}

void PlayerListUI::update() {
    if (phase_ == Phase::WaitingForLobby) {
        std::string id;
        switch (GameplayNetworkManager::currentLobby(world(), id)) {
        case GameplayNetworkManager::LobbyLookup::Pending:
            return;
        case GameplayNetworkManager::LobbyLookup::None:
            world().log().warning("[PlayerListUI] Nenhum lobby encontrado para o jogador.");
            phase_ = Phase::Done;
            return;
        case GameplayNetworkManager::LobbyLookup::Found:
            // Leaving WaitingForLobby before the task starts keeps the next frame from launching a
            // second load. The id is passed by value because the local string ends with this call
            // while the coroutine may still be suspended.
            phase_ = Phase::Loading;
            world().runTask(InicializarLobbyAtual(id), "PlayerListUI load");
            return;
        }
    }
    if (!currentLobby || destroyed) return;
    // The timer keeps counting during a refresh, so after a slow one the next starts on the first
    // frame that finds refreshing_ clear. With the default 1.5 s and frames of 0.5 s, the third
    // frame triggers it and the count restarts at 0.
    timer += world().time().deltaTime;
    if (timer < updateInterval || refreshing_) return;
    timer = 0.0f;
    // Raised before the task is started: should the task finish inside runTask, setting it
    // afterwards would leave it stuck and stop all further refreshes.
    refreshing_ = true;
    world().runTask(AtualizarLobby(), "PlayerListUI refresh");
}

engine::Task<void> PlayerListUI::InicializarLobbyAtual(std::string lobbyId) {
    engine::Ref<PlayerListUI> self(this);
    engine::World& w = world();
    std::string failure;
    try {
        // Sent before the fetch, so the first list can already carry the local name. A failed
        // write is logged in there, and the load goes on.
        co_await EnviarNomeLocalParaLobby(w, lobbyId);
        if (!self) co_return;
        auto get = servicesOf(w).getLobby(lobbyId);
        services::Lobby lobby = co_await get;
        PlayerListUI* me = self.get();
        if (!me) co_return;
        me->currentLobby = lobby;
        // The code is taken from this first fetch; later refreshes replace currentLobby but leave
        // currentCode and the label alone.
        me->currentCode = lobby.lobbyCode;
        if (auto* t = me->lobbyCodeText.get()) t->text = "CÓDIGO DA SALA: " + lobby.lobbyCode;
        me->AtualizarLista();
        co_return;
    } catch (const services::LobbyServiceError& e) {
        failure = std::string("[PlayerListUI] Erro ao buscar lobby atual (") + e.typeName() + "): " + e.what();
    } catch (const std::exception& e) {
        failure = std::string("[PlayerListUI] Erro ao buscar lobby atual: ") + e.what();
    }
    w.log().error(failure);
}

// Static and handed the world, so it needs no panel while it waits. A failed sign-in is only
// logged and the update is still tried, which then reports its own error.
engine::Task<void> PlayerListUI::EnviarNomeLocalParaLobby(engine::World& w, std::string lobbyId) {
    std::string name = w.prefs().getString("PlayerName", "Jogador");
    if (name.empty()) name = "Jogador";
    std::string failure;
    try {
        services::GameServices& s = servicesOf(w);
        if (!s.isSignedIn()) {
            std::string signInFailure;
            try {
                auto signIn = s.signInAnonymously();
                co_await signIn;
            } catch (const std::exception& e) {
                signInFailure = e.what();
            }
            if (!signInFailure.empty())
                w.log().warning("[PlayerListUI] Falha ao autenticar anonimamente: " + signInFailure);
        }
        services::UpdatePlayerOptions options;
        // EntryName looks this same key up, so the two must change together.
        options.data["PlayerName"] = services::DataObject{services::Visibility::Member, name};
        auto update = s.updatePlayer(lobbyId, s.playerId(), options);
        co_await update;
        w.log().info("[PlayerListUI] Nome enviado para o lobby: " + name);
        co_return;
    } catch (const services::LobbyServiceError& e) {
        failure = std::string("[PlayerListUI] Falha ao enviar nome para lobby: ") + e.what();
    } catch (const std::exception& e) {
        failure = std::string("[PlayerListUI] Erro geral ao enviar nome para lobby: ") + e.what();
    }
    w.log().warning(failure);
}

engine::Task<void> PlayerListUI::AtualizarLobby() {
    engine::Ref<PlayerListUI> self(this);
    engine::World& w = world();
    if (!currentLobby) {
        refreshing_ = false;
        co_return;
    }
    // Copied before the wait, since the panel and its currentLobby may be gone when the call
    // returns.
    const std::string id = currentLobby->id;
    std::string failure;
    try {
        auto get = servicesOf(w).getLobby(id);
        services::Lobby lobby = co_await get;
        if (PlayerListUI* me = self.get()) {
            me->refreshing_ = false;
            me->currentLobby = lobby;
            me->AtualizarLista();
        }
        co_return;
    } catch (const services::LobbyServiceError& e) {
        failure = std::string("[PlayerListUI] Falha ao atualizar lobby: ") + e.what();
    } catch (const std::exception& e) {
        failure = std::string("[PlayerListUI] Erro geral ao atualizar lobby: ") + e.what();
    }
    // A failure also clears the flag, so the next interval tries again; the old member list stays
    // on screen meanwhile.
    if (PlayerListUI* me = self.get()) me->refreshing_ = false;
    w.log().warning(failure);
}

void PlayerListUI::AtualizarLista() {
    engine::GameObject* root = content.get();
    if (!root || playerItemPrefab.empty() || !currentLobby || destroyed) return;
    // The children are gathered first so the loop does not walk a child list that destroying them
    // changes. Everything under content goes, not just earlier entries.
    std::vector<engine::GameObject*> old;
    for (auto* c : root->transform().children()) old.push_back(&c->gameObject());
    for (auto* o : old) world().destroyImmediate(*o);
    for (const auto& p : currentLobby->players) {
        engine::GameObject* entry = world().instantiate(playerItemPrefab, {.parent = &root->transform()});
        if (!entry) {
            // The old entries are already gone here, so an unknown template leaves the list empty.
            world().log().error("[PlayerListUI] Player entry template not found: " + playerItemPrefab);
            return;
        }
        entry->setActive(true);
        // The name goes into the first Text found, so the order of labels in the template decides
        // which one shows it.
        if (auto texts = entry->getComponentsInChildren<engine::ui::Text>(true); !texts.empty())
            texts.front()->text = EntryName(p);
    }
}

void PlayerListUI::CopyCodeToClipboard() {
    if (currentCode.empty()) return;
    world().device().setClipboard(currentCode);
    world().log().info("[PlayerListUI] Código copiado: " + currentCode);
}

void registerPlayerListUITypes(engine::TypeRegistry& reg) {
    using P = PlayerListUI;
    // The fetched lobby, phase_ and refreshing_ are not registered. A panel whose destroyed field
    // is set to true neither lists nor refreshes.
    reg.add<P>("PlayerListUI")
        .field("content", &P::content)
        .field("playerItemPrefab", &P::playerItemPrefab)
        .field("lobbyCodeText", &P::lobbyCodeText)
        .field("copyButton", &P::copyButton)
        .field("updateInterval", &P::updateInterval)
        .field("timer", &P::timer)
        .field("currentCode", &P::currentCode)
        .field("destroyed", &P::destroyed)
        .method("AtualizarLista", &P::AtualizarLista)
        .method("CopyCodeToClipboard", &P::CopyCodeToClipboard);
}

}  // namespace game::menu
