/*
 * Adds the two networking component types to the given type registry, skipping any it already
 * finds by type.
 */
#include "net/Register.h"

#include "engine/core/Registry.h"
#include "net/NetworkManager.h"

namespace net {

void registerTypes(engine::TypeRegistry& reg) {
    if (!reg.find<NetworkObject>()) reg.add<NetworkObject>("NetworkObject", "Net.NetworkObject");
    if (!reg.find<NetworkBehaviour>()) reg.add<NetworkBehaviour>("NetworkBehaviour", "Net.NetworkBehaviour");
}

}  // namespace net
