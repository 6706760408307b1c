#pragma once

namespace engine {
class TypeRegistry;
}

namespace net {

// The networking components scenes and templates name: NetworkObject, NetworkBehaviour.
void registerTypes(engine::TypeRegistry& reg);

}  // namespace net
