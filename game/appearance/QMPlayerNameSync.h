#pragma once
// A player object's display name, written by the server. The chat takes a message's sender from it.
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace game::appearance {

class QMPlayerNameSync : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "QMPlayerNameSync"; }

    net::Replicated<net::FixedText<61>> Name{*this, {}, {.write = net::WritePermission::Server}};
};

void registerPlayerNameSyncTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
