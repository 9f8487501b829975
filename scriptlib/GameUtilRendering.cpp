// The lighting, rendering and font functions of "GameUtil": the scene's
// lightmaps, the fog blend, the ambient light, the terrain's detail, a skinned renderer's bones by name,
// material values, renderer views and layers of whole hierarchies, static batching with a callback, textures
// from a JPEG and an alpha plane, render-plugin events, a simulated pointer click and the dynamic fonts'
// textures. Object arguments read as handles name no live object: the handle error (the traceback of "Lua
// traceback:"); the others go through the bridge's required-object check.
#include "host/OstrelDebugHelper.h"
#include "luabridge/ByteArray.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/base/Utf16Codec.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/Physics2DRaycaster.h"
#include "platform/engine/Collider.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EventData.h"
#include "platform/engine/Font.h"
#include "platform/engine/LightmapSettings.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/RenderPlugin.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Terrain.h"
#include "platform/engine/TrailRenderer.h"
#include "platform/engine/Transform.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "scriptlib/HandleObject.h"
#include "ui/RendererView.h"
#include "ui/TextGeneratorEx.h"
#include "util/ArrayPool.h"
#include "util/KTOstrelHelper.h"
#include "util/OstrelExtensions.h"
#include "util/TaskQueue.h"
#include "world/KTModelConfig.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace
{

using TransformMap = std::map<std::string, Ostrel::Handle<Ostrel::Transform>>;

// The error text of SetambientProbe spells this product out as 27, so a change of either factor
// must change that text too.
constexpr int kProbeValues =
    Ostrel::SphericalHarmonicsL2::kChannels * Ostrel::SphericalHarmonicsL2::kCoefficients;

// The object of the handle argument at index as T: the handle error when it
// names no live object.
template <class T> T& RequireHandle(lua_State* L, int index, const char* func, const char* typeName)
{
    // The return below dereferences the pointer, so the throw has to leave the function; callers
    // get a reference and need no null check of their own.
    T* typed = HandleObject<T>(L, index, func, typeName);
    if (typed == nullptr)
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    return *typed;
}

// Depth-first: the transform under its scene object's name, then each child
// in order; a later transform of a name replaces an earlier one.
void FillTransformMap(TransformMap& map, Ostrel::Transform& transform)
{
    // The starting transform is entered as well, so a bone may name the root itself. If the root
    // has the children A and X, and A has a child that is also called X, the inner X is entered
    // first and the outer X then takes its place.
    map[transform.GetSceneObject()->Name()] = Ostrel::Handle<Ostrel::Transform>(&transform);
    for (int k = 0; k < transform.ChildCount(); ++k)
        FillTransformMap(map, *transform.GetChild(k));
}

// Empties the bone scratch state however the call ends.
struct BoneScratchGuard
{
    BoneScratchGuard() = default;
    // A copy would clear the shared scratch state at its own end, while the call that owns the
    // first guard is still using it.
    BoneScratchGuard(const BoneScratchGuard&) = delete;
    BoneScratchGuard& operator=(const BoneScratchGuard&) = delete;
    ~BoneScratchGuard()
    {
        // Both containers are static members used by each call of SetSkinRenderBones. Left filled,
        // they would put the bones of one model in front of the next model's list and let names of
        // the former hierarchy be found again.
        GameLuaInterface::s_bone_list.clear();
        GameLuaInterface::s_child_transmap.clear();
    }
};

// The end of a static batching: callback(success) through the logged call
// while the state that scheduled it lives, then its reference goes.
void CallStaticBatchingDone(int ref, std::uint64_t stateId, bool success)
{
    LuaState* const lua = wLua::L.get();
    lua_State* const L = lua != nullptr ? lua->L() : nullptr;
    // A reference is a number in the registry of the state that made it. In another state the same
    // number may stand for some other value, so on a mismatch nothing is called and nothing is
    // released.
    if (L == nullptr || LuaRegistryRef::StateIdentity(L) != stateId)
        return;
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // The function is on the stack twice and the call consumes the upper copy. After a success
    // only the lower copy is left and one slot is popped; after a failure the error lies above it
    // and two are popped.
    LuaDLL::lua_pushvalue(L, -1);
    LuaDLL::lua_pushboolean(L, success);
    if (lua->PCallWithFunctionInfo(1, 0))
        LuaDLL::lua_pop(L, 1);
    else
    {
        // The message is read while it is still on the stack. An error value without a text gives
        // null, which is logged as an empty message.
        const KTString error = LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 2);
        Ostrel::EngineLog::LogError("LuaError: " + (error != nullptr ? *error : std::string()));
    }
    // Reached after a success and after a failed call alike, so the callback is released once and
    // cannot be called again through this reference.
    LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// The ByteArray of argument n when it is a userdata, else null.
std::shared_ptr<ByteArray> OptByteArray(lua_State* L, int n)
{
    // Nil, a missing argument or a plain string counts as no data. A userdata of some other type
    // is not passed over here but left to CheckObj.
    if (!LuaDLL::lua_isuserdata(L, n))
        return nullptr;
    return LuaStatic::CheckObj<ByteArray>(L, n);
}

// The range is tested before the cast: 3 is converted as it is, while 4 and -1 both become Normal.
Ostrel::FontStyle ToFontStyle(lua_Integer style)
{
    // A number outside the four styles reads as the normal one.
    return style >= 0 && style <= 3 ? static_cast<Ostrel::FontStyle>(style) : Ostrel::FontStyle::Normal;
}

} // namespace

// Builds the complete list first and installs it in one step at the end, so an error raised at any
// entry leaves the present lightmaps in place. Nil or no argument skips the table and installs an
// empty list, which is what ClearLightmaps does.
int GameLuaInterface::SetLightmaps(lua_State* L)
{
    std::vector<Ostrel::LightmapData> lightmaps;
    if (!LuaDLL::lua_isnoneornil(L, 1))
    {
        if (!LuaDLL::lua_istable(L, 1))
            GameLuaConventions::ThrowParamError("SetLightmaps", 1, "table");
        int count = 0;
        LuaDLL::lua_pushnil(L);
        while (LuaDLL::lua_next(L, 1) != 0)
        {
            // Counts entries visited, not textures accepted, so that the log names the place in
            // the table. For a texture, another live object and a texture, the log says #2 and the
            // list ends up with two lightmaps.
            ++count;
            ObjectRef object;
            // A value that is no userdata, or a reference that is null, ends the whole call with
            // an error. An object of the wrong type is only logged and skipped further down.
            if (!LuaDLL::lua_isuserdata(L, -1) ||
                !LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, -1), object) || object.IsNull())
                LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
            Ostrel::Object* obj = object.GetEngineObject();
            // typeid compares the exact dynamic type, so an object of a class derived from
            // Texture2D would be skipped too. The match is what makes the static_cast valid.
            if (obj != nullptr && typeid(*obj) == typeid(Ostrel::Texture2D))
                lightmaps.push_back(
                    {Ostrel::Handle<Ostrel::Texture2D>(static_cast<Ostrel::Texture2D*>(obj)), {}});
            else
                Ostrel::EngineLog::Log("SetLightmaps #" + std::to_string(count) + " must be a Texture2D");
            // Only the value is popped; lua_next needs the key left on top to find the next entry.
            LuaDLL::lua_pop(L, 1);
        }
    }
    Ostrel::LightmapSettings::SetLightmaps(std::move(lightmaps));
    return 0;
}

int GameLuaInterface::ClearLightmaps(lua_State* /*L*/)
{
    Ostrel::LightmapSettings::SetLightmaps({});
    return 0;
}

int GameLuaInterface::SetTerrainPixelError(lua_State* L)
{
    const float pixelError = LuaDLL::lua_tofloat(L, 1);
    // Without an active terrain the value is dropped; it is not kept for a terrain that becomes
    // active later.
    if (Ostrel::Terrain* terrain = Ostrel::Terrain::ActiveTerrain())
        terrain->SetHeightmapPixelError(pixelError);
    return 0;
}

int GameLuaInterface::SetLightmapsDayNightBlend(lua_State* L)
{
    if (!LuaDLL::lua_isnumber(L, 1))
        GameLuaConventions::ThrowParamError("SetLightmapsDayNightBlend", 1, "number");
    const float blend = LuaDLL::lua_tofloat(L, 1);
    Ostrel::Color fog = Ostrel::RenderSettings::FogColor();
    // The blend travels in the alpha of the fog colour, and red, green and blue are written back
    // as they were read. It is held within 0 to 1: -0.5 becomes 0, 0.3 stays and 1.7 becomes 1.
    fog.a = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
    Ostrel::RenderSettings::SetFogColor(fog);
    return 0;
}

// Walks the table twice, first to count and then to fill a local copy of the probe. The render
// settings are touched only after both walks, so a refused table leaves the ambient light as it
// was.
int GameLuaInterface::SetambientProbe(lua_State* L)
{
    const float intensity = LuaDLL::lua_tofloat(L, 1);
    LuaDLL::luaL_checktype(L, 2, LUA_TTABLE);
    int count = 0;
    LuaDLL::lua_pushnil(L);
    while (LuaDLL::lua_next(L, 2) != 0)
    {
        ++count;
        LuaDLL::lua_pop(L, 1);
    }
    // Must come before the fill: a value with k = 27 would be written to channel 3, coefficient 0,
    // past the last channel.
    if (count > kProbeValues)
        throw LuaFixedError("SetambientProbe: param 2 must hold at most 27 numbers");
    // Starting from the current probe means that a table with fewer values than the probe holds
    // changes only the leading coefficients and keeps the rest.
    Ostrel::SphericalHarmonicsL2 probe = Ostrel::RenderSettings::AmbientProbe();
    int k = 0;
    LuaDLL::lua_pushnil(L);
    while (LuaDLL::lua_next(L, 2) != 0)
    {
        // The place in the walk decides the target, and the table's keys are not looked at. With
        // nine coefficients to a channel, k = 10 lands in channel 1, coefficient 1.
        probe.At(k / Ostrel::SphericalHarmonicsL2::kCoefficients,
                 k % Ostrel::SphericalHarmonicsL2::kCoefficients) = LuaDLL::lua_tofloat(L, -1);
        ++k;
        LuaDLL::lua_pop(L, 1);
    }
    Ostrel::RenderSettings::SetAmbientMode(Ostrel::AmbientMode::Skybox);
    Ostrel::RenderSettings::SetAmbientProbe(probe);
    Ostrel::RenderSettings::SetAmbientIntensity(intensity);
    return 0;
}

// Maps the names below the root bone to transforms, turns the script's name list into bones
// through that map and sets them on the renderer. The map comes from the model's KTModelConfig
// when it has one, otherwise from the shared scratch map.
int GameLuaInterface::SetSkinRenderBones(lua_State* L)
{
    auto& renderer = LuaStatic::CheckRequiredObj<Ostrel::SkinnedMeshRenderer>(L, 1);
    auto& model = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 2);
    const KTString rootName = LuaDLL::luaL_checkstring(L, 3);
    // The name table is the last argument, whatever stands between it and the root name: index 4
    // with four arguments, 5 with five. The index is taken before anything is pushed, so it stays
    // right while the loop below uses the stack.
    const int names = LuaDLL::lua_gettop(L);
    LuaDLL::luaL_checktype(L, names, LUA_TTABLE);

    Ostrel::Transform* root = model.GetTransform()->Find(*rootName);
    // A missing root is logged with the model's path and a traceback but raises no error, so the
    // script goes on and the renderer keeps its bones.
    if (root == nullptr)
    {
        const std::string text =
            "root_bone '" + *rootName + "' not found on: " +
            OstrelDebugHelper::FormatSceneObjectPath(Ostrel::Handle<Ostrel::SceneObject>(&model));
        const KTString trace = LuaStatic::GetTraceBack(L, MakeKTString(text));
        Ostrel::EngineLog::LogError("LuaError:" + (trace != nullptr ? *trace : text));
        return 0;
    }

    // Declared before the scratch containers are first filled, so that an exception on the way
    // empties them too.
    BoneScratchGuard scratch;
    const TransformMap* map = &s_child_transmap;
    if (KTModelConfig* config = model.GetComponent<KTModelConfig>())
    {
        std::unique_ptr<TransformMap>& kept = config->TransformMap();
        // The hierarchy is walked once for each config component. The map is filled from the root
        // of the first call, and later calls use it without refreshing it.
        if (kept == nullptr)
        {
            kept = std::make_unique<TransformMap>();
            FillTransformMap(*kept, *root);
        }
        map = kept.get();
    }
    else
        FillTransformMap(s_child_transmap, *root);

    // Taken once, as the raw length, and read with raw access, so no metamethod runs during the
    // loop.
    const auto count = static_cast<lua_Integer>(LuaDLL::lua_rawlen(L, names));
    for (lua_Integer i = 1; i <= count; ++i)
    {
        LuaDLL::lua_rawgeti(L, names, i);
        if (!LuaDLL::lua_isnil(L, -1))
        {
            const KTString name = LuaDLL::lua_tostring(L, -1);
            if (name != nullptr)
            {
                const auto found = map->find(*name);
                // A nil or a name that the map lacks adds no entry, so the list closes up: of
                // three names with the second unknown, the third becomes bone 1, counted from 0.
                if (found != map->end())
                    s_bone_list.push_back(found->second);
            }
        }
        LuaDLL::lua_pop(L, 1);
    }

    std::vector<Ostrel::Handle<Ostrel::Transform>> bones =
        ArrayPool<Ostrel::Handle<Ostrel::Transform>>::Get(s_bone_list.size());
    std::copy(s_bone_list.begin(), s_bone_list.end(), bones.begin());
    // The span covers the whole vector, so Get has to return exactly the size asked for, or
    // surplus entries would be passed as bones. The vector goes back to the pool on the next line,
    // where a later call may reuse it.
    renderer.SetBones(std::span<const Ostrel::Handle<Ostrel::Transform>>(bones));
    ArrayPool<Ostrel::Handle<Ostrel::Transform>>::Release(std::move(bones));
    return 0;
}

int GameLuaInterface::SetMaterialsColor(lua_State* L)
{
    auto& obj = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1);
    // Checked here without keeping the text, so that a bad property name is reported before the
    // colour is read. The string itself is taken only after the colour, because it has a
    // destructor.
    if (!LuaDLL::lua_isstring(L, 2))
        LuaDLL::luaL_checkstring(L, 2);
    // A bound colour, or the scripts' colour table, whose fields are read
    // before any object with a destructor lives here: a field look-up may
    // run a metamethod.
    const Ostrel::Color color = LuaDLL::lua_type(L, 3) == LUA_TUSERDATA
                                    ? LuaStatic::CheckObj<Ostrel::Color>(L, 3)
                                    : LuaStatic::ReadColorFromLua(L, 3);
    const KTString name = LuaDLL::luaL_checkstring(L, 2);
    for (Ostrel::Renderer* renderer : obj.GetComponentsInChildren<Ostrel::Renderer>(true))
        OstrelExtensions::RendererExtension::SetColorProperty(renderer, *name, color);
    return 0;
}

// Reads all three arguments before it touches a renderer, so a wrong argument leaves the hierarchy
// unchanged.
int GameLuaInterface::SetMaterialsFloat(lua_State* L)
{
    auto& obj = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1);
    const KTString name = LuaDLL::luaL_checkstring(L, 2);
    const auto value = static_cast<float>(LuaDLL::luaL_checknumber(L, 3));
    for (Ostrel::Renderer* renderer : obj.GetComponentsInChildren<Ostrel::Renderer>(true))
        OstrelExtensions::RendererExtension::SetFloatProperty(renderer, *name, value);
    return 0;
}

int GameLuaInterface::SetAllRendererViewVisible(lua_State* L)
{
    auto& obj = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1);
    // Follows Lua's truth rule: nil, false or a missing argument hides the views, and any other
    // value, 0 included, shows them.
    const bool visible = LuaDLL::lua_toboolean(L, 2);
    for (Ostrel::UI::RendererView* view : obj.GetComponentsInChildren<Ostrel::UI::RendererView>(true))
        view->SetVisible(visible);
    return 0;
}

int GameLuaInterface::SetAllTrailRendererLayer(lua_State* L)
{
    auto& obj = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1);
    const int layer = LuaDLL::luaL_checkinteger(L, 2);
    // The last argument is the place where SetColliderLayer passes its script's except mask; here,
    // as in SetRendererLayer, it is fixed at 0.
    KTOstrelHelper::SetComponentsLayer<Ostrel::TrailRenderer>(obj, layer, 0);
    return 0;
}

int GameLuaInterface::SetColliderLayer(lua_State* L)
{
    auto& obj = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1);
    const int layer = LuaDLL::luaL_checkinteger(L, 2);
    // Required, with no default: a script that wants no exception still has to pass a number.
    const int exceptLayerMask = LuaDLL::luaL_checkinteger(L, 3);
    KTOstrelHelper::SetComponentsLayer<Ostrel::Collider>(obj, layer, exceptLayerMask);
    return 0;
}

int GameLuaInterface::SetRendererLayer(lua_State* L)
{
    auto& obj = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1);
    const int layer = LuaDLL::luaL_checkinteger(L, 2);
    KTOstrelHelper::SetComponentsLayer<Ostrel::Renderer>(obj, layer, 0);
    return 0;
}

int GameLuaInterface::StaticBatching(lua_State* L)
{
    auto& obj = RequireHandle<Ostrel::SceneObject>(L, 1, "StaticBatching", "SceneObject");
    LuaStatic::CheckFunction(L, 2);
    // The function is kept in the registry because the batching ends after this call's stack is
    // gone. Both arguments are checked first, so a refused call leaves no reference behind.
    const int ref = GameLuaConventions::KeepValue(L, 2);
    const std::uint64_t stateId = LuaRegistryRef::StateIdentity(L);
    // The callback captures two numbers and no state pointer. CallStaticBatchingDone looks the
    // state up again and compares the identity, which covers a state closed or replaced while the
    // coroutine ran.
    TaskQueue::Instance().ScheduleCoroutine(KTOstrelHelper::StaticBatching(
        &obj, [ref, stateId](bool success) { CallStaticBatchingDone(ref, stateId, success); }));
    return 0;
}

int GameLuaInterface::GenAlphaTexFromJPG(lua_State* L)
{
    // Holds the message beyond the handler, since e ends with it. The Lua error is then raised
    // outside the try block, where the handler cannot catch it.
    std::string failure;
    try
    {
        const std::shared_ptr<ByteArray> jpg = OptByteArray(L, 1);
        const std::shared_ptr<ByteArray> alpha = OptByteArray(L, 2);
        // The two pointers are borrowed; jpg and alpha keep the arrays alive during the call. A
        // missing argument is passed on as null.
        Ostrel::Texture2D* texture = KTOstrelHelper::GenAlphaTexFromJPG(
            jpg != nullptr ? &jpg->bytes() : nullptr, alpha != nullptr ? &alpha->bytes() : nullptr);
        // A null texture is an ordinary result and reaches the script as nil, while an exception
        // becomes a Lua error with a traceback.
        if (texture == nullptr)
        {
            LuaDLL::lua_pushnil(L);
            return 1;
        }
        return LuaStatic::AddSceneObject2Lua(L, texture);
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    LuaStatic::ThrowWithTraceback(L, failure);
}

int GameLuaInterface::IssuePluginEvent(lua_State* L)
{
    const int type = LuaDLL::lua_type(L, 1);
    // Nil has to be passed explicitly: a missing argument has the type none and is refused.
    if (type != LUA_TLIGHTUSERDATA && type != LUA_TNIL)
        LuaDLL::luaL_typerror(L, 1, "lightuserdata");
    // Read before the return for nil, so a bad event id raises an error even when there is no
    // callback to run.
    const int eventId = LuaDLL::luaL_checkint(L, 2);
    // Nil names no callback: nothing to call.
    if (type == LUA_TNIL)
        return 0;
    // The pointer comes from the script, and a false result, for one that is not registered, is
    // turned into a parameter error.
    if (!Ostrel::RenderPlugin::IssuePluginEvent(LuaDLL::lua_touserdata(L, 1), eventId))
        GameLuaConventions::ThrowParamError("IssuePluginEvent", 1, "a registered render-plugin callback");
    return 0;
}

int GameLuaInterface::SimuPointerClick(lua_State* L)
{
    auto& obj = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1);
    Ostrel::Events::PointerEventData eventData;
    // The event goes straight to the object, with no raycast here, and the handler receives
    // default event data instead of that of a real pointer.
    Ostrel::Events::ExecuteEvents::Execute(&obj, eventData,
                                           &Ostrel::Events::ExecuteEvents::PointerClickHandler);
    return 0;
}

int GameLuaInterface::SetPhysics2DRaycasterEventMask(lua_State* L)
{
    auto& raycaster = LuaStatic::CheckRequiredObj<Ostrel::Events::Physics2DRaycaster>(L, 1);
    raycaster.SetEventMask(LuaDLL::luaL_checkinteger(L, 2));
    return 0;
}

int GameLuaInterface::FontRequestCharactersInTexture(lua_State* L)
{
    auto& font = LuaStatic::CheckRequiredObj<Ostrel::Font>(L, 1);
    // The font takes UTF-16, so a character beyond the basic plane arrives as two units.
    const std::u16string characters = Utf16Codec::FromUtf8(GameLuaConventions::ToText(L, 2));
    // Size and style are read without a type check; a missing one counts as 0.
    const auto size = static_cast<int>(LuaDLL::lua_tointeger(L, 3));
    const Ostrel::FontStyle style = ToFontStyle(LuaDLL::lua_tointeger(L, 4));
    font.RequestCharactersInTexture(characters, size, style);
    return 0;
}

int GameLuaInterface::GetFontTextureSize(lua_State* L)
{
    auto& font = LuaStatic::CheckRequiredObj<Ostrel::Font>(L, 1);
    const Ostrel::Texture2D* texture = font.GetMaterial()->MainTexture();
    // Two numbers are returned in either case. A font whose material has no main texture gives 0
    // and 0, so the script need not test for nil.
    LuaDLL::lua_pushinteger(L, texture != nullptr ? texture->Width() : 0);
    LuaDLL::lua_pushinteger(L, texture != nullptr ? texture->Height() : 0);
    return 2;
}

// The argument goes through RequireHandle, so a font that is no longer alive raises the handle
// error before TextGeneratorEx is given a pointer.
int GameLuaInterface::AddNotifyFontTextureChangeFont(lua_State* L)
{
    TextGeneratorEx::AddNotifyFontTextureChangeFont(
        &RequireHandle<Ostrel::Font>(L, 1, "AddNotifyFontTextureChangeFont", "Font"));
    return 0;
}

int GameLuaInterface::IsFontTextureChanged(lua_State* L)
{
    const bool changed = TextGeneratorEx::IsFontTextureChanged(
        &RequireHandle<Ostrel::Font>(L, 1, "IsFontTextureChanged", "Font"));
    LuaDLL::lua_pushboolean(L, changed);
    return 1;
}
