/*
 * Describes the camera, audio, particle, rendering, navigation and spline types to a TypeRegistry,
 * giving each a string name and listing the members that can be reached by name.
 * registerMediaTypes is the entry point and calls registerCameraRigTypes partway through.
 * Enumerations and records go in ahead of the components that hold them, and base types ahead of
 * derived ones, so keep that order when adding a type. The registry is the sole state touched, and
 * finding Camera in it turns a repeated call into a no-op.
 */
#include "engine/camera/Register.h"

#include "engine/audio/Audio.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/FreeLookCamera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/nav/NavMesh.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Render.h"
#include "engine/spline/Spline.h"

namespace engine {

namespace {

// Has no repeat check of its own: it relies on registerMediaTypes, its one caller, having returned
// early if the registry was already filled.
void registerCameraRigTypes(TypeRegistry& reg) {
    // Each string is paired with its enumerator explicitly, so the order of this list has no
    // bearing on the numeric values. A new BindingMode needs an entry here as well as a case in
    // VirtualCamera::followPosition, where an unhandled value falls into the
    // LockToTargetWithWorldUp branch.
    reg.enumeration<BindingMode>("BindingMode",
                                 {{"LockToTargetOnAssign", BindingMode::LockToTargetOnAssign},
                                  {"LockToTargetWithWorldUp", BindingMode::LockToTargetWithWorldUp},
                                  {"LockToTarget", BindingMode::LockToTarget},
                                  {"WorldSpace", BindingMode::WorldSpace}});
    reg.enumeration<BlendStyle>("BlendStyle", {{"Cut", BlendStyle::Cut},
                                               {"EaseInOut", BlendStyle::EaseInOut},
                                               {"EaseIn", BlendStyle::EaseIn},
                                               {"EaseOut", BlendStyle::EaseOut},
                                               {"Linear", BlendStyle::Linear}});
    // Camera has fields with the same three names, but there they carry units and a range. Here
    // they are plain values that a virtual camera copies into its CameraState each update.
    reg.record<LensSettings>("LensSettings")
        .field("fieldOfView", &LensSettings::fieldOfView)
        .field("nearClipPlane", &LensSettings::nearClipPlane)
        .field("farClipPlane", &LensSettings::farClipPlane);
    reg.record<NoiseSettings>("NoiseSettings")
        .field("amplitudeGain", &NoiseSettings::amplitudeGain)
        .field("frequencyGain", &NoiseSettings::frequencyGain);
    // The registered name is flat although the C++ type is nested in VirtualCamera. The string is
    // independent of the C++ name, so moving or renaming the struct does not change it.
    reg.record<VirtualCamera::Body>("VirtualCameraBody")
        .field("bindingMode", &VirtualCamera::Body::bindingMode)
        .field("followOffset", &VirtualCamera::Body::followOffset)
        .field("damping", &VirtualCamera::Body::damping);
    // Fields are bound by member pointer, so removing or renaming a member breaks the build here,
    // while the string beside it stays as written until someone edits it.
    reg.record<AxisState>("AxisState")
        .field("value", &AxisState::value)
        .field("maxSpeed", &AxisState::maxSpeed)
        .field("inputAxisName", &AxisState::inputAxisName)
        .field("inputAxisValue", &AxisState::inputAxisValue)
        .field("invertInput", &AxisState::invertInput)
        .field("minValue", &AxisState::minValue)
        .field("maxValue", &AxisState::maxValue)
        .field("wrap", &AxisState::wrap);
    reg.record<AxisRecentering>("AxisRecentering")
        .field("enabled", &AxisRecentering::enabled)
        .field("waitTime", &AxisRecentering::waitTime)
        .field("recenteringTime", &AxisRecentering::recenteringTime);
    // The braces use designated initializers: only the unit is given, and the other metadata
    // members keep their defaults.
    reg.record<Orbit>("Orbit")
        .field("height", &Orbit::height, {.unit = "m"})
        .field("radius", &Orbit::radius, {.unit = "m"});
    reg.record<BlendDefinition>("BlendDefinition")
        .field("style", &BlendDefinition::style)
        .field("time", &BlendDefinition::time);

    // This class is abstract, since updateState is pure virtual, and is registered for the members
    // its derived cameras share. managedRig and the activation stamp are not listed, so they stay
    // out of reach by name. The method entry lets a by-name call raise a camera among others of
    // equal priority.
    reg.add<VirtualCameraBase>("VirtualCameraBase", "Engine.VirtualCameraBase")
        .field("priority", &VirtualCameraBase::priority)
        .field("follow", &VirtualCameraBase::follow)
        .field("lookAt", &VirtualCameraBase::lookAt)
        .field("lens", &VirtualCameraBase::lens)
        .field("noise", &VirtualCameraBase::noise)
        .method("moveToTopOfPrioritySubqueue", &VirtualCameraBase::moveToTopOfPrioritySubqueue);
    // Names the base instead of repeating priority, follow, lookAt, lens and noise. The captured
    // heading and the damping flag are private per-run state and are left out.
    reg.add<VirtualCamera>("VirtualCamera", "Engine.VirtualCamera")
        .base<VirtualCameraBase>()
        .field("body", &VirtualCamera::body)
        .field("aimAtLookAt", &VirtualCamera::aimAtLookAt);
    // A sibling of VirtualCamera under the same base, so body and aimAtLookAt do not belong to it;
    // its placement is described by orbits and axes instead.
    reg.add<FreeLookCamera>("FreeLookCamera", "Engine.FreeLookCamera")
        .base<VirtualCameraBase>()
        .field("orbits", &FreeLookCamera::orbits)
        .field("xAxis", &FreeLookCamera::xAxis)
        .field("yAxis", &FreeLookCamera::yAxis)
        .field("headingRecentering", &FreeLookCamera::headingRecentering)
        .field("yAxisRecentering", &FreeLookCamera::yAxisRecentering)
        .field("commonLens", &FreeLookCamera::commonLens);
    // Runs after other late updates so follow targets have moved.
    reg.add<CameraBrain>("CameraBrain", "Engine.CameraBrain")
        .priority(1000)
        .field("defaultBlend", &CameraBrain::defaultBlend)
        .field("ignoreTimeScale", &CameraBrain::ignoreTimeScale);
}

}  // namespace

// Call it with any registry, as often as needed: the first call does the work and later ones
// return at the Camera check.
void registerMediaTypes(TypeRegistry& reg) {
    // Camera stands for the whole set. If some other code registered Camera alone beforehand,
    // everything below, from the rigs to the splines, would be skipped.
    if (reg.find<Camera>()) return;  // already registered
    // Rect gets a separate check because it is a general type that may already be present. Finding
    // it skips just this record, not the rest of the function.
    if (!reg.find<Rect>()) {
        reg.record<Rect>("Rect")
            .field("x", &Rect::x)
            .field("y", &Rect::y)
            .field("width", &Rect::width)
            .field("height", &Rect::height);
    }
    // The 0.001 to 179 degree range matches the clamp in Camera::tanHalfFov and
    // Camera::projectionMatrix. Change all three together, or the range stated here will differ
    // from the angle actually used.
    reg.add<Camera>("Camera", "Engine.Camera")
        .field("fieldOfView", &Camera::fieldOfView, {.min = 0.001f, .max = 179.0f, .unit = "deg"})
        .field("nearClipPlane", &Camera::nearClipPlane, {.unit = "m"})
        .field("farClipPlane", &Camera::farClipPlane, {.unit = "m"})
        .field("rect", &Camera::rect)
        .field("cullingMask", &Camera::cullingMask)
        .field("depth", &Camera::depth);
    // Camera is in the registry by now, so a later call stops before reaching this line and the
    // rig types are added once.
    registerCameraRigTypes(reg);
    // No members are listed, so the entry records the type and its names and nothing else.
    reg.add<AudioListener>("AudioListener", "Engine.AudioListener");
    // clip is a property, so a write by name goes through setClipName rather than straight into a
    // member; the fields below it are bound directly. volume and spatialBlend are marked 0 to 1,
    // while pitch and dopplerLevel carry no range. The method strings are what sendMessage looks
    // up, so renaming one breaks callers without a build error.
    reg.add<AudioSource>("AudioSource", "Engine.AudioSource")
        .property("clip", &AudioSource::clipName, &AudioSource::setClipName)
        .field("volume", &AudioSource::volume, {.min = 0.0f, .max = 1.0f})
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("spatialBlend", &AudioSource::spatialBlend, {.min = 0.0f, .max = 1.0f})
        .field("dopplerLevel", &AudioSource::dopplerLevel)
        .field("minDistance", &AudioSource::minDistance, {.unit = "m"})
        .field("maxDistance", &AudioSource::maxDistance, {.unit = "m"})
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("pause", &AudioSource::pause)
        .method("unPause", &AudioSource::unPause);
    // Goes in before ParticleSettings, which has a stopAction field.
    reg.enumeration<ParticleStopAction>("ParticleStopAction", {{"None", ParticleStopAction::None},
                                                               {"Disable", ParticleStopAction::Disable},
                                                               {"Destroy", ParticleStopAction::Destroy}});
    // No ranges or units are attached to these fields, so the metadata gives no hint of valid
    // values.
    reg.record<ParticleSettings>("ParticleSettings")
        .field("duration", &ParticleSettings::duration)
        .field("loop", &ParticleSettings::loop)
        .field("startLifetime", &ParticleSettings::startLifetime)
        .field("startSpeed", &ParticleSettings::startSpeed)
        .field("speedJitter", &ParticleSettings::speedJitter)
        .field("startSize", &ParticleSettings::startSize)
        .field("startColor", &ParticleSettings::startColor)
        .field("endColor", &ParticleSettings::endColor)
        .field("gravityModifier", &ParticleSettings::gravityModifier)
        .field("drag", &ParticleSettings::drag)
        .field("emissionRate", &ParticleSettings::emissionRate)
        .field("burstCount", &ParticleSettings::burstCount)
        .field("maxParticles", &ParticleSettings::maxParticles)
        .field("coneAngle", &ParticleSettings::coneAngle)
        .field("shapeRadius", &ParticleSettings::shapeRadius)
        .field("stopAction", &ParticleSettings::stopAction);
    // The emission settings sit one level down, under main, whereas playOnAwake and seed belong to
    // the component itself.
    reg.add<ParticleSystem>("ParticleSystem", "Engine.ParticleSystem")
        .field("main", &ParticleSystem::main)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("seed", &ParticleSystem::seed)
        .method("play", &ParticleSystem::play)
        .method("stop", &ParticleSystem::stop)
        .method("clear", &ParticleSystem::clear)
        .method("emit", &ParticleSystem::emit);
    reg.enumeration<ShadowCasting>("ShadowCasting", {{"Off", ShadowCasting::Off},
                                                     {"On", ShadowCasting::On},
                                                     {"TwoSided", ShadowCasting::TwoSided},
                                                     {"ShadowsOnly", ShadowCasting::ShadowsOnly}});
    reg.add<MeshFilter>("MeshFilter", "Engine.MeshFilter");
    // Holds the fields common to the renderer types below, and must stay ahead of them because
    // they name it as their base.
    reg.add<Renderer>("Renderer", "Engine.Renderer")
        .field("shadowCasting", &Renderer::shadowCasting)
        .field("receiveShadows", &Renderer::receiveShadows)
        .field("useLightProbes", &Renderer::useLightProbes);
    // Adds nothing of its own; its registered fields are those of Renderer.
    reg.add<MeshRenderer>("MeshRenderer", "Engine.MeshRenderer").base<Renderer>();
    reg.add<SkinnedMeshRenderer>("SkinnedMeshRenderer", "Engine.SkinnedMeshRenderer").base<Renderer>();
    // Units are given for the plain lengths and the slope. The region areas, the simplification
    // error and the two detail sampling values are left without one, so do not assume metres for
    // them.
    reg.record<NavBuildSettings>("NavBuildSettings")
        .field("cellSize", &NavBuildSettings::cellSize, {.unit = "m"})
        .field("cellHeight", &NavBuildSettings::cellHeight, {.unit = "m"})
        .field("agentHeight", &NavBuildSettings::agentHeight, {.unit = "m"})
        .field("agentRadius", &NavBuildSettings::agentRadius, {.unit = "m"})
        .field("agentMaxClimb", &NavBuildSettings::agentMaxClimb, {.unit = "m"})
        .field("agentMaxSlope", &NavBuildSettings::agentMaxSlope, {.unit = "deg"})
        .field("minRegionArea", &NavBuildSettings::minRegionArea)
        .field("mergeRegionArea", &NavBuildSettings::mergeRegionArea)
        .field("maxEdgeLength", &NavBuildSettings::maxEdgeLength, {.unit = "m"})
        .field("maxSimplificationError", &NavBuildSettings::maxSimplificationError)
        .field("detailSampleDistance", &NavBuildSettings::detailSampleDistance)
        .field("detailSampleMaxError", &NavBuildSettings::detailSampleMaxError);
    // The source geometry is registered next to the build settings, so both can be reached by name
    // on the same component.
    reg.add<NavMeshSurface>("NavMeshSurface", "Engine.NavMeshSurface")
        .field("vertices", &NavMeshSurface::vertices)
        .field("indices", &NavMeshSurface::indices)
        .field("settings", &NavMeshSurface::settings);
    reg.enumeration<TangentMode>("TangentMode", {{"AutoSmooth", TangentMode::AutoSmooth},
                                                 {"Linear", TangentMode::Linear},
                                                 {"Broken", TangentMode::Broken}});
    // The registered name is SplineKnot, not the C++ name SplineKnotData. Anything that looks the
    // type up by string depends on the shorter form.
    reg.record<SplineKnotData>("SplineKnot")
        .field("position", &SplineKnotData::position)
        .field("tangentIn", &SplineKnotData::tangentIn)
        .field("tangentOut", &SplineKnotData::tangentOut)
        .field("rotation", &SplineKnotData::rotation)
        .field("mode", &SplineKnotData::mode);
    // The spline types nest, so they are registered from the inside out: tangent mode, knot,
    // spline, then the container.
    reg.record<SplineData>("SplineData")
        .field("knots", &SplineData::knots)
        .field("closed", &SplineData::closed);
    // Read through splineData and written through setSplineData, so a write by name passes through
    // the container's own setter and cannot bypass it.
    reg.add<SplineContainer>("SplineContainer", "Engine.SplineContainer")
        .property("splines", &SplineContainer::splineData, &SplineContainer::setSplineData);
}

}  // namespace engine
