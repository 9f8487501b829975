// The audio and curve descriptors.
#include "luabridge/AudioHostTypes.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

using namespace Ostrel;

namespace
{

// A free function with the mixer as its first parameter, the shape in which LuaBind::Extension
// takes it below; scripts call it as a member of the mixer.
std::vector<AudioMixerGroup*> FindMatchingGroups(AudioMixer& mixer, const std::string& subPath)
{
    return mixer.FindMatchingGroups(subPath);
}

} // namespace

KT_BIND_CLASS(Ostrel::AudioClip, Ostrel::Object, "Ostrel.AudioClip", true,
              LuaBind::Property<&AudioClip::Length, nullptr>("length"));
KT_BIND_CLASS(Ostrel::AudioMixer, Ostrel::Object, "Ostrel.AudioMixer", true,
              LuaBind::Extension<&FindMatchingGroups>("FindMatchingGroups"));
KT_BIND_CLASS(Ostrel::AudioMixerGroup, Ostrel::Object, "Ostrel.AudioMixerGroup", true,
              LuaBind::Property<&AudioMixerGroup::Mixer, nullptr>("audioMixer"));
// A key can be made empty, from two floats or from four; three floats match no constructor here.
KT_BIND_CLASS(Ostrel::Keyframe, HostObject, "Ostrel.Keyframe", true, LuaBind::Ctor<Keyframe>(),
              LuaBind::Ctor<Keyframe, float, float>(), LuaBind::Ctor<Keyframe, float, float, float, float>(),
              LuaBind::Field<&Keyframe::time>("time"), LuaBind::Field<&Keyframe::value>("value"),
              LuaBind::Field<&Keyframe::inTangent>("inTangent"),
              LuaBind::Field<&Keyframe::outTangent>("outTangent"));
// AddKey is bound twice under one Lua name, and the arguments choose between two floats and a
// Keyframe. The C++ methods have different names, so taking their addresses needs no cast.
KT_BIND_CLASS(BoundAnimationCurve, HostObject, "Ostrel.AnimationCurve", true, LuaBind::Ctor<BoundAnimationCurve>(),
              LuaBind::Method<&BoundAnimationCurve::Evaluate>("Evaluate"),
              LuaBind::Method<&BoundAnimationCurve::AddKey>("AddKey"),
              LuaBind::Method<&BoundAnimationCurve::AddKeyframe>("AddKey"),
              LuaBind::Property<&BoundAnimationCurve::Length, nullptr>("length"));

// Virtual, so a curve held as a plain HostObject still yields the curve's own descriptor.
const HostType& BoundAnimationCurve::GetHostType() const
{
    return TypeOf<BoundAnimationCurve>();
}
