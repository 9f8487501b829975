// "GameUtil" sound, head-text and cool-down functions: requests and mute
// flags of the sound manager, the audio mixer, texts over world objects, the
// shared head-text font and cool-down components. Arguments are checked in
// order, each failing with its own message, before anything starts.
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/SceneObject.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "ui/CoolDownComponet.h"
#include "world/HUDText2.h"
#include "world/KTObjectComponent.h"
#include "world/SoundCacheMan.h"

#include <string>

namespace
{

// Leaves without effect when argument n passes, and otherwise raises an error naming the function,
// the position and the type text. Lua's own rule applies, under which a number also passes as a
// string.
void RequireString(lua_State* L, const char* func, int n, const char* type = "string")
{
    if (!LuaDLL::lua_isstring(L, n))
        GameLuaConventions::ThrowParamError(func, n, type);
}

void RequireNumber(lua_State* L, const char* func, int n, const char* type = "number")
{
    if (!LuaDLL::lua_isnumber(L, n))
        GameLuaConventions::ThrowParamError(func, n, type);
}

void RequireBoolean(lua_State* L, const char* func, int n)
{
    if (!LuaDLL::lua_isboolean(L, n))
        GameLuaConventions::ThrowParamError(func, n, "boolean");
}

// Tests only that the argument is a userdata. The type text goes into the message alone; whether
// the handle names the right kind of object is settled later, by the casts in HandleSceneObject
// and SetHudText.
void RequireUserdata(lua_State* L, const char* func, int n, const char* type)
{
    if (!LuaDLL::lua_isuserdata(L, n))
        GameLuaConventions::ThrowParamError(func, n, type);
}

// The live object of the handle at n, else the handle error.
ObjectRef HandleObject(lua_State* L, int n)
{
    ObjectRef object;
    // The null test runs only after the handle was resolved, so a value that is no handle and a
    // handle whose object is gone end in the same error.
    if (!LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, n), object) || object.IsNull())
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    return object;
}

Ostrel::SceneObject* HandleSceneObject(lua_State* L, int n)
{
    // The cast yields null for an engine object of another class, which is reported like a dead
    // handle. Callers may therefore use the result without a null test.
    auto* obj = dynamic_cast<Ostrel::SceneObject*>(HandleObject(L, n).GetEngineObject());
    if (obj == nullptr)
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    return obj;
}

std::string Text(lua_State* L, int n)
{
    return GameLuaConventions::ToText(L, n);
}

} // namespace

int GameLuaInterface::RequestSound(lua_State* L)
{
    // All four checks come before the manager is called, so a bad argument requests nothing. The
    // bracketed ranges are part of the message text; the check itself is on the argument being a
    // number.
    RequireString(L, "RequestSound", 1);
    RequireString(L, "RequestSound", 2);
    RequireNumber(L, "RequestSound", 3, "number [0-255]");
    RequireNumber(L, "RequestSound", 4, "number OutputBus [0]-~]");
    SoundOne* sound = SoundCacheMan::Instance()->RequestSound(Text(L, 1), Text(L, 2),
                                                              static_cast<int>(LuaDLL::lua_tointeger(L, 3)),
                                                              static_cast<int>(LuaDLL::lua_tointeger(L, 4)));
    LuaStatic::AddSceneObject2Lua(L, sound);
    return 1;
}

int GameLuaInterface::GetSoundMute(lua_State* L)
{
    RequireString(L, "GetSoundMute", 1);
    LuaDLL::lua_pushboolean(L, SoundCacheMan::Instance()->GetMute(Text(L, 1)));
    return 1;
}

int GameLuaInterface::LoadAudioMixer(lua_State* L)
{
    RequireString(L, "LoadAudioMixer", 1);
    LuaStatic::AddSceneObject2Lua(L, SoundCacheMan::Instance()->LoadAudioMixer(Text(L, 1)));
    return 1;
}

int GameLuaInterface::SetSoundMute(lua_State* L)
{
    RequireString(L, "SetSoundMute", 1);
    RequireBoolean(L, "SetSoundMute", 2);
    // Two arguments give an instant change. With a third argument its truth value decides, and an
    // explicit nil counts as given: (name, true) is instant, (name, true, nil) is not.
    const bool instant = LuaDLL::lua_gettop(L) < 3 || LuaDLL::lua_toboolean(L, 3);
    SoundCacheMan::Instance()->SetMute(Text(L, 1), LuaDLL::lua_toboolean(L, 2), instant);
    return 0;
}

int GameLuaInterface::SetSoundMaxCount(lua_State* L)
{
    RequireString(L, "SetSoundMaxCount", 1);
    RequireNumber(L, "SetSoundMaxCount", 2);
    SoundCacheMan::Instance()->SetVolumeMaxCount(Text(L, 1), static_cast<int>(LuaDLL::lua_tointeger(L, 2)));
    return 0;
}

int GameLuaInterface::SetHudText(lua_State* L)
{
    RequireUserdata(L, "SetHudText", 1, "sceneobject");
    RequireUserdata(L, "SetHudText", 2, "HUDTextCfg");
    // Both userdata checks are done by now, so a wrong second argument is reported by its position
    // before the first handle is resolved.
    Ostrel::SceneObject* obj = HandleSceneObject(L, 1);
    // The text settings are a host object under shared ownership; this pointer keeps them alive
    // through the call below. An object of another class gives null here and is rejected together
    // with a missing component.
    auto item = std::dynamic_pointer_cast<HUDTextItem>(HandleObject(L, 2).GetHostObject());
    KTObjectComponent* component = obj->GetComponent<KTObjectComponent>();
    if (item == nullptr || component == nullptr)
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    component->SetHudTextString(*item);
    return 0;
}

int GameLuaInterface::PreloadHUDFont(lua_State* L)
{
    RequireString(L, "PreloadHUDFont", 1);
    HUDText2::CreateFont(Text(L, 1));
    return 0;
}

int GameLuaInterface::AddCoolDownComponent(lua_State* L)
{
    // Only a call with exactly four arguments has a gray object; with five, the fourth is neither
    // checked nor used.
    const bool withGray = LuaDLL::lua_gettop(L) == 4;
    RequireUserdata(L, "AddCoolDownComponent", 1, "sceneobject");
    RequireNumber(L, "AddCoolDownComponent", 2, "int");
    RequireBoolean(L, "AddCoolDownComponent", 3);
    if (withGray)
        RequireUserdata(L, "AddCoolDownComponent", 4, "sceneobject");
    // Both handles are resolved before a component is added, so a dead fourth handle raises its
    // error while the first object is still unchanged.
    Ostrel::SceneObject* obj = HandleSceneObject(L, 1);
    Ostrel::SceneObject* gray = withGray ? HandleSceneObject(L, 4) : nullptr;
    // A component already on the object is reused, so a repeated call reconfigures it instead of
    // stacking a second one.
    CoolDownComponet* cd = obj->GetComponent<CoolDownComponet>();
    if (cd == nullptr)
        cd = obj->AddComponent<CoolDownComponet>();
    cd->CDIndex = static_cast<int>(LuaDLL::lua_tointeger(L, 2));
    cd->IsForward = LuaDLL::lua_toboolean(L, 3);
    // Without a gray object the field is left alone, so a reused component keeps the graphic from
    // an earlier call.
    if (gray != nullptr)
        cd->GrayGraphic = gray->GetComponent<Ostrel::UI::Graphic>();
    // Activation comes last, once the index, direction and graphic are set, and it concerns the
    // first object, not the gray one.
    obj->SetActive(true);
    return 0;
}
