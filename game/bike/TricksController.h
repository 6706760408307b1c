#pragma once
// Shows at most one of a set of trick objects, chosen by a replicated index (-1: none). An index
// outside the list shows none.
//
// Lifecycle: start hides every trick and shows the current one; each change of Active on any
// peer does the same; onDestroy drops the listener.
#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class TypeRegistry;
}

namespace game::bike {

class Trick;

class TricksController : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "TricksController"; }

    net::Replicated<std::int32_t> Active{*this, -1, {.write = net::WritePermission::Owner}};
    std::vector<engine::Ref<Trick>> tricks;

    void start() override;
    void onDestroy() override;

private:
    void show(std::int32_t index);
    int listener_ = -1;
};

void registerTricksControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
