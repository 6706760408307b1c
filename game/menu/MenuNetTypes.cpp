/*
 * Ties text names to four enumerations and to the members of AdvancedNetworkTransform in the
 * engine's type registry. One call does it all: the enumerations go in first, then a single
 * builder chain adds the type with its priority, fields and one method. Nothing is kept here; the
 * result lives in the registry that the caller passes in.
 */
#include "game/menu/MenuNetTypes.h"

#include "engine/core/Registry.h"
#include "game/menu/AdvancedNetworkTransform.h"

namespace game {

void registerMenuNetTypes(engine::TypeRegistry& reg) {
    // Each text is written out apart from its enumerator, so renaming an enumerator does not
    // change the registered text. A new enumerator has to be added to this list by hand to get a
    // name.
    reg.enumeration<AxisMask>("AxisMask", {{"None", AxisMask::None},
                                           {"X", AxisMask::X},
                                           {"Y", AxisMask::Y},
                                           {"Z", AxisMask::Z},
                                           {"All", AxisMask::All}});
    reg.enumeration<InterpMode>(
        "InterpMode",
        {{"None", InterpMode::None}, {"Lerp", InterpMode::Lerp}, {"Extrapolate", InterpMode::Extrapolate}});
    reg.enumeration<AuthorityType>("AuthorityType",
                                   {{"Server", AuthorityType::Server}, {"Owner", AuthorityType::Owner}});
    reg.enumeration<CompressionMode>("CompressionMode", {{"Float32", CompressionMode::Float32},
                                                         {"Half16", CompressionMode::Half16},
                                                         {"Short16", CompressionMode::Short16}});

    using T = AdvancedNetworkTransform;
    // The compiler checks the member pointers but not the texts beside them, so a misspelt text
    // still builds. The options give lower bounds of 0 and units, with no upper bound on any
    // field. Angles are registered in degrees and rates in 1/s; maxTeleportDistance is registered
    // in m/s, so read it as a speed. The method is registered as "ForceSend" with a capital F,
    // unlike the member forceSend, and a lookup by name has to use that spelling.
    reg.add<T>("AdvancedNetworkTransform")
        .priority(engine::ExecOrder::SyncFollower)
        .field("serverAuthoritative", &T::serverAuthoritative)
        .field("syncPosition", &T::syncPosition)
        .field("positionAxes", &T::positionAxes)
        .field("syncRotation", &T::syncRotation)
        .field("rotationAxes", &T::rotationAxes)
        .field("syncScale", &T::syncScale)
        .field("scaleAxes", &T::scaleAxes)
        .field("inLocalSpace", &T::inLocalSpace)
        .field("useEulerRotation", &T::useEulerRotation)
        .field("posThreshold", &T::posThreshold, {.min = 0.0f, .unit = "m"})
        .field("rotThreshold", &T::rotThreshold, {.min = 0.0f, .unit = "deg"})
        .field("scaleThreshold", &T::scaleThreshold, {.min = 0.0f})
        .field("sendHz", &T::sendHz, {.min = 0.0f, .unit = "1/s"})
        .field("maxDistanceForFullSendRate", &T::maxDistanceForFullSendRate, {.min = 0.0f, .unit = "m"})
        .field("minSendHz", &T::minSendHz, {.min = 0.0f, .unit = "1/s"})
        .field("compression", &T::compression)
        .field("shortPositionRange", &T::shortPositionRange, {.min = 0.0f, .unit = "m"})
        .field("shortScaleRange", &T::shortScaleRange, {.min = 0.0f})
        .field("interpMode", &T::interpMode)
        .field("interpTime", &T::interpTime, {.min = 0.0f, .unit = "s"})
        .field("targetRigidbody", &T::targetRigidbody)
        .field("syncRigidbodyVelocity", &T::syncRigidbodyVelocity)
        .field("syncRigidbodyAngularVelocity", &T::syncRigidbodyAngularVelocity)
        .field("maxLinearVelocity", &T::maxLinearVelocity, {.min = 0.0f, .unit = "m/s"})
        .field("maxAngularVelocity", &T::maxAngularVelocity, {.min = 0.0f, .unit = "deg/s"})
        .field("maxTeleportDistance", &T::maxTeleportDistance, {.min = 0.0f, .unit = "m/s"})
        .field("maxRotationPerSecond", &T::maxRotationPerSecond, {.min = 0.0f, .unit = "deg/s"})
        .field("positionXAuthority", &T::positionXAuthority)
        .field("rotationXAuthority", &T::rotationXAuthority)
        .field("scaleAuthority", &T::scaleAuthority)
        .field("enablePrediction", &T::enablePrediction)
        .field("maxHistoryEntries", &T::maxHistoryEntries, {.min = 0.0f})
        .field("currentSendRate", &T::currentSendRate)
        .field("estimatedBandwidthBytesPerSecond", &T::estimatedBandwidthBytesPerSecond)
        .method("ForceSend", &T::forceSend);
}

}  // namespace game
