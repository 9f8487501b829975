// Lua descriptions of the tween library: the options, the component base
// with play, reverse, pause, stop and the options, and the position, scale
// and rotation components with their own settings. The colour and alpha
// components and the drive are described but not registered: scripts reach
// them through the component base (and the base behaviour). A Lua function
// handed to Play or PlayReverse becomes the component's completion
// reference.
#include "anim/TarlinAnimationComponents.h"
#include "anim/TarlinDriveComponent.h"
#include "anim/TarlinTweenOptions.h"
#include "luabridge/AudioHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaStatic.h"

using TarlinAnimation::TarlinAnimation_Position;
using TarlinAnimation::TarlinAnimation_Rotation;
using TarlinAnimation::TarlinAnimation_Scale;
using TarlinAnimation::TarlinAnimationComponent;
using TarlinAnimation::Core::TarlinDriveComponent;
using TarlinAnimation::Core::TarlinTweenOptions;

namespace
{

// ---- Options ----

std::int32_t EaseType(TarlinTweenOptions& o)
{
    // Enums cross to Lua as plain 32-bit numbers, so a script reads and compares the enumerator's
    // numeric value. The other enum accessors here work the same way.
    return static_cast<std::int32_t>(o.EaseType);
}
void SetEaseType(TarlinTweenOptions& o, std::int32_t v)
{
    // The number becomes the enumerator of that value, so the script has to pass one that the enum
    // defines.
    o.EaseType = static_cast<TarlinAnimation::Core::TarlinEaseMethod>(v);
}
std::int32_t DriveType(TarlinTweenOptions& o)
{
    return static_cast<std::int32_t>(o.DriveType);
}
void SetDriveType(TarlinTweenOptions& o, std::int32_t v)
{
    o.DriveType = static_cast<TarlinAnimation::Core::DriveEnum>(v);
}
std::int32_t UpdaterType(TarlinTweenOptions& o)
{
    return static_cast<std::int32_t>(o.UpdaterTypeEnum);
}
void SetUpdaterType(TarlinTweenOptions& o, std::int32_t v)
{
    o.UpdaterTypeEnum = static_cast<TarlinAnimation::Core::UpdaterTypeEnum>(v);
}
std::shared_ptr<BoundAnimationCurve> TimeCurve(TarlinTweenOptions& o)
{
    // Hands out the shared curve itself and not a copy: a change a script makes through it is seen
    // by these options and by any others that hold the same curve.
    return o.TimeCurve;
}
void SetTimeCurve(TarlinTweenOptions& o, std::shared_ptr<BoundAnimationCurve> curve)
{
    // The parameter is already this function's own reference, so it is moved into the field. A
    // null pointer leaves the options without a curve.
    o.TimeCurve = std::move(curve);
}
TarlinDriveComponent* CustomDrive(TarlinTweenOptions& o)
{
    // Lua gets the plain pointer from the handle, null when the handle has no drive to give.
    return o.CustomDrive.Get();
}
void SetCustomDrive(TarlinTweenOptions& o, TarlinDriveComponent* drive)
{
    o.CustomDrive = drive;
}

// ---- Components ----

std::int32_t CompleteAction(TarlinAnimationComponent& c)
{
    return static_cast<std::int32_t>(c.CompleteAction);
}
void SetCompleteAction(TarlinAnimationComponent& c, std::int32_t v)
{
    // As with the options' enums, the script passes the number of a defined PlayEndAction.
    c.CompleteAction = static_cast<TarlinAnimation::PlayEndAction>(v);
}
std::shared_ptr<TarlinTweenOptions> GetOptions(TarlinAnimationComponent& c)
{
    // The wrappers from here to Stop are free functions with the component as first parameter, the
    // form in which LuaBind::Extension takes them below.
    return c.GetOptions();
}
void SetOptions(TarlinAnimationComponent& c, const std::shared_ptr<TarlinTweenOptions>& options)
{
    // The component's method is given the options by reference, so a null pointer must be stopped
    // before it is dereferenced. The error names argument 2 because the component itself is
    // argument 1 of the Lua call.
    if (options == nullptr)
        throw LuaArgError(2, "TarlinAnimation.Core.TarlinTweenOptions", LuaArgError::Kind::ExpectedType);
    c.SetOptions(*options);
}
void Pause(TarlinAnimationComponent& c)
{
    c.Pause();
}
void Stop(TarlinAnimationComponent& c)
{
    c.Stop();
}

// Play([completeFunction]) and PlayReverse([completeFunction]): the
// function, when given, must be a function.
template <bool Reverse> int PlayFromLua(lua_State* L)
{
    // In component:Play(f) the component arrives at index 1 and f at index 2.
    TarlinAnimationComponent& component = LuaStatic::CheckRequiredObj<TarlinAnimationComponent>(L, 1);
    // An argument left out and an explicit nil are treated alike: playback starts without a
    // completion function.
    if (LuaDLL::lua_isnoneornil(L, 2))
    {
        if (Reverse)
            component.PlayReverse();
        else
            component.Play();
        return 0;
    }
    // Any other type raises a Lua error here, before a reference is made or playback starts.
    LuaDLL::luaL_checktype(L, 2, LUA_TFUNCTION);
    // CreateRef is given only the state, so the function is first copied to the top of the stack.
    // In Play(f, x) the top would otherwise be x and not f.
    LuaDLL::lua_pushvalue(L, 2);
    // Reverse is a template parameter, so one body yields two separate C functions, which are
    // bound below as Play and PlayReverse.
    if (Reverse)
        component.PlayReverse(LuaRegistryRef::CreateRef(L));
    else
        component.Play(LuaRegistryRef::CreateRef(L));
    // Zero is the number of results: the Lua call returns nothing.
    return 0;
}

} // namespace

// Plain values are bound directly as fields. The enums, the curve and the drive go through the
// accessor pairs above, which convert between the stored member and what Lua handles. The
// constructor entry lets scripts make their own options to hand to SetOptions.
KT_BIND_CLASS(TarlinTweenOptions, HostObject, "TarlinAnimation.Core.TarlinTweenOptions", true,
              LuaBind::Ctor<TarlinTweenOptions>(),
              LuaBind::Field<&TarlinTweenOptions::DelayTime>("DelayTime"),
              LuaBind::Field<&TarlinTweenOptions::Duration>("Duration"),
              LuaBind::Field<&TarlinTweenOptions::IsBack>("IsBack"),
              LuaBind::Field<&TarlinTweenOptions::IsLoop>("IsLoop"),
              LuaBind::Field<&TarlinTweenOptions::IsReversal>("IsReversal"),
              LuaBind::Field<&TarlinTweenOptions::LoopCount>("LoopCount"),
              LuaBind::Field<&TarlinTweenOptions::IsCustomEase>("IsCustomEase"),
              LuaBind::Property<&EaseType, &SetEaseType>("EaseType"),
              LuaBind::Property<&TimeCurve, &SetTimeCurve>("TimeCurve"),
              LuaBind::Property<&DriveType, &SetDriveType>("DriveType"),
              LuaBind::Property<&UpdaterType, &SetUpdaterType>("UpdaterTypeEnum"),
              LuaBind::Property<&CustomDrive, &SetCustomDrive>("CustomDrive"));

// Lets code that holds only a HostObject find the description bound above for the concrete type.
const HostType& TarlinTweenOptions::GetHostType() const
{
    return TypeOf<TarlinTweenOptions>();
}

// The flag is false for the drive, as for the colour and alpha components below, and true for the
// types that are registered. Only TimeOffset is described.
KT_BIND_CLASS(TarlinDriveComponent, Ostrel::Behaviour, "TarlinAnimation.Core.TarlinDriveComponent", false,
              LuaBind::Field<&TarlinDriveComponent::TimeOffset>("TimeOffset"));

// Play and PlayReverse are bound as raw Lua functions because they examine their optional argument
// on the stack themselves; the other entries are typed. The component types below name this class
// as their base, so their own lists leave these members out.
KT_BIND_CLASS(TarlinAnimationComponent, Ostrel::Behaviour, "TarlinAnimation.TarlinAnimationComponent", true,
              LuaBind::Function("Play", &LuaCFunction<&PlayFromLua<false>>),
              LuaBind::Function("PlayReverse", &LuaCFunction<&PlayFromLua<true>>),
              LuaBind::Extension<&Pause>("Pause"), LuaBind::Extension<&Stop>("Stop"),
              LuaBind::Extension<&GetOptions>("GetOptions"), LuaBind::Extension<&SetOptions>("SetOptions"),
              LuaBind::Field<&TarlinAnimationComponent::IsAutoPlay>("IsAutoPlay"),
              LuaBind::Field<&TarlinAnimationComponent::AutoStartValue>("AutoStartValue"),
              LuaBind::Property<&CompleteAction, &SetCompleteAction>("CompleteAction"));

// Bezier_3ref is bound as a static method and needs no component to be called on; the two position
// setters do.
KT_BIND_CLASS(TarlinAnimation_Position, TarlinAnimationComponent, "TarlinAnimation.TarlinAnimation_Position",
              true, LuaBind::Method<&TarlinAnimation_Position::SetStartPosition>("SetStartPosition"),
              LuaBind::Method<&TarlinAnimation_Position::SetEndPosition>("SetEndPosition"),
              LuaBind::StaticMethod<&TarlinAnimation_Position::Bezier_3ref>("Bezier_3ref"),
              LuaBind::Field<&TarlinAnimation_Position::IsLocal>("IsLocal"),
              LuaBind::Field<&TarlinAnimation_Position::IsRectPosition>("IsRectPosition"),
              LuaBind::Field<&TarlinAnimation_Position::IsBezier>("IsBezier"),
              LuaBind::Field<&TarlinAnimation_Position::BezierP1>("BezierP1"),
              LuaBind::Field<&TarlinAnimation_Position::BezierP2>("BezierP2"));

KT_BIND_CLASS(TarlinAnimation_Scale, TarlinAnimationComponent, "TarlinAnimation.TarlinAnimation_Scale", true,
              LuaBind::Field<&TarlinAnimation_Scale::IsSizeDelta>("IsSizeDelta"));

// This IsLocal is the rotation component's own member, separate from the position component's
// field of the same name, so each class binds its own.
KT_BIND_CLASS(TarlinAnimation_Rotation, TarlinAnimationComponent, "TarlinAnimation.TarlinAnimation_Rotation",
              true, LuaBind::Field<&TarlinAnimation_Rotation::IsLocal>("IsLocal"));

// These two entries give a type, its base and its name but no member list, so a script that holds
// such a component works with what the base binds.
KT_HOST_TYPE_INFO(TarlinAnimation::TarlinAnimation_Color, TarlinAnimationComponent,
                  "TarlinAnimation.TarlinAnimation_Color", false);
KT_HOST_TYPE_INFO(TarlinAnimation::TarlinAnimation_CanvasAlpha, TarlinAnimationComponent,
                  "TarlinAnimation.TarlinAnimation_CanvasAlpha", false);
