#pragma once
// The self-kill of the gameplay scene: F7 or the suicide button asks the server to kill the
// caller's own player character, which the server finds by the call's sender and kills through
// its health component by name. Also shows and hides the suicide button.
//
// Lifecycle:
//   awake   the first instance becomes Instance; a later one destroys its own object.
//   update  F7 (focused, running as a client or host) -> KillNow.
#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/input/Input.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class Transform;
}

namespace game::character {

class TestTrueDeath_Online : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "TestTrueDeath_Online"; }

    static TestTrueDeath_Online* Instance(engine::World& world);

    engine::Key deathKey = engine::Key::F7;
    bool verbose = true;
    engine::Ref<engine::GameObject> suicideUIButton;

    void SetSuicideButtonVisible(bool visible);
    void KillNow();

    // The first component in the hierarchy (inactive included) that is a KQHealth, else whose
    // type name contains "Health"; none when there is neither.
    engine::Component* FindHealthInChildren(engine::GameObject& root) const;
    bool InvokeNoArg(engine::Component& c, std::string_view method) const;
    bool InvokeFloatArg(engine::Component& c, std::string_view method, float value) const;
    bool SetFloatFieldIfExists(engine::Component& c, std::string_view name, float value) const;
    bool SetFloatPropIfExists(engine::Component& c, std::string_view name, float value) const;
    static std::string GetFullPath(const engine::Transform& t);

    void awake() override;
    void onDestroy() override;
    void update() override;
    void onApplicationFocus(bool focused) override { focused_ = focused; }

private:
    void Log(const std::string& message) const;
    void LogWarn(const std::string& message) const;
    void killOnServer(net::ClientId sender);

    bool focused_ = true;
    net::ServerRpc<> requestKillServerRpc_{*this, "TestTrueDeath_Online.RequestKillServerRpc",
                                           {.requireOwnership = false},
                                           [this](const net::RpcContext& c) { killOnServer(c.sender); },
                                           2751617400u};
};

void registerSelfKillTypes(engine::TypeRegistry& reg);

}  // namespace game::character
