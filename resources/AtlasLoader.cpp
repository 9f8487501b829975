// The late-bound sprite-atlas loader and its Lua binding.
#include "resources/AtlasLoader.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"
#include "resources/ResourceManager.h"
#include "util/StopGameCleaner.h"

#include <exception>

namespace
{

// Answers the engine's requests for sprite atlases by tag. OnEnable subscribes; each request asks
// Lua's GetAtlasPath for a path, starts an asynchronous load, and OnLoaded files the result under
// the tag before calling the engine back. The atlases map keeps a weak atlas handle together with
// the resource id that must later be released. This registration has StopGameCleaner call
// ClearStaticState, which clears the current loader if there is one.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&AtlasLoader::ClearStaticState);

} // namespace

AtlasLoader* AtlasLoader::Instance()
{
    return m_instance.Get();
}

void AtlasLoader::Awake()
{
    // The last loader to wake becomes the instance, replacing any earlier one.
    m_instance = Ostrel::Handle<AtlasLoader>(this);
}

void AtlasLoader::OnEnable()
{
    // The subscription captures a handle, not a raw this, so a request arriving after the loader
    // is gone finds null and is skipped.
    m_subscription = Ostrel::SpriteAtlasRequests::Subscribe(
        [handle = Ostrel::Handle<AtlasLoader>(this)](const std::string& tag,
                                                     Ostrel::SpriteAtlasRequests::AtlasAction callback)
        {
            if (AtlasLoader* loader = handle.Get())
                loader->RequestAtlas(tag, callback);
        });
}

void AtlasLoader::OnDisable(Ostrel::DisableReason)
{
    Ostrel::SpriteAtlasRequests::Unsubscribe(m_subscription);
    // Clearing the id forgets the ended subscription. Loads already started are not cancelled and
    // still reach OnLoaded while the loader exists.
    m_subscription = 0;
}

void AtlasLoader::RequestAtlas(const std::string& tag,
                               const Ostrel::SpriteAtlasRequests::AtlasAction& callback)
{
    // Without a Lua state no path can be found, so the request is answered at once with null
    // instead of being left unanswered.
    if (wLua::Current() == nullptr)
    {
        Ostrel::EngineLog::LogWarning("atlas request for " + tag + " without a Lua state");
        if (callback)
            callback(nullptr);
        return;
    }
    const std::string path = GetPath(tag);
    Ostrel::EngineLog::Log(path);
    ResLoadOptions options;
    options.syncIO = false;
    options.createImmediate = true;
    options.priority = TaskQueuePriority::RealTime;
    ResourceManager::AsyncLoadResourceManually(
        path, options,
        [handle = Ostrel::Handle<AtlasLoader>(this), tag, path, callback](int id, Ostrel::Object* asset)
        {
            // The loader may be gone by the time the load ends; the requester still gets its
            // answer, but nothing is recorded under the tag.
            if (AtlasLoader* loader = handle.Get())
                loader->OnLoaded(tag, path, id, asset, callback);
            else if (callback)
                callback(dynamic_cast<Ostrel::SpriteAtlas*>(asset));
        });
}

void AtlasLoader::OnLoaded(const std::string& tag, const std::string& path, int id, Ostrel::Object* asset,
                           const Ostrel::SpriteAtlasRequests::AtlasAction& callback)
{
    auto* atlas = dynamic_cast<Ostrel::SpriteAtlas*>(asset);
    // Two requests for one tag can both be loading, as RequestAtlas does not look in the map
    // first. If the first left a live atlas with id 7 and the second arrives with id 9, the record
    // keeps 7 and 9 is released. A first result is stored even when its atlas is null, so a later
    // success can replace it.
    const auto found = atlases.find(tag);
    if (found == atlases.end())
    {
        atlases.emplace(tag, spriteAtlasCache{Ostrel::Handle<Ostrel::SpriteAtlas>(atlas), id});
    }
    else if (found->second.atlas.Get() == nullptr && atlas != nullptr)
    {
        // A load that gave an atlas replaces a kept failure; that record's id
        // (if any) is released.
        const int oldId = found->second.resId;
        // The new record is stored before the old id is released, so the map no longer names the
        // old id when the release is requested.
        found->second = spriteAtlasCache{Ostrel::Handle<Ostrel::SpriteAtlas>(atlas), id};
        if (oldId > 0)
            ResourceManager::AsyncReleaseResourceManually(oldId);
    }
    else if (id > 0)
    {
        // Not kept: the kept id holds the same resource.
        ResourceManager::AsyncReleaseResourceManually(id);
    }
    if (callback)
        callback(atlas);
    Ostrel::EngineLog::Log(path + "  FINISHED");
}

std::string AtlasLoader::GetPath(const std::string& tag)
{
    lua_State* L = wLua::Current();
    if (L == nullptr)
        return {};
    // The stack height is restored on each later exit. Starting at 3, the function sits at 4 and
    // the tag at 5; the call leaves its result at 4, and lua_settop returns to 3, also dropping
    // whatever a failed call left.
    const int top = LuaDLL::lua_gettop(L);
    std::string path;
    try
    {
        LuaProtectedGetGlobal(L, "GetAtlasPath");
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogError(std::string("LuaError: ") + e.what());
        LuaDLL::lua_settop(L, top);
        return {};
    }
    if (LuaDLL::lua_isfunction(L, -1))
    {
        LuaDLL::lua_pushlstring(L, tag.data(), static_cast<int>(tag.size()));
        if (wLua::L->Call(1, 1))
        {
            // Numbers are accepted because lua_tostring converts them. Any other type leaves the
            // path empty, as do a failed call and a global that isn't a function. The text is
            // copied into path before the stack is reset, since Lua may collect a string once it
            // is popped.
            const int type = LuaDLL::lua_type(L, -1);
            if (type == LUA_TSTRING || type == LUA_TNUMBER)
                path = TextOrEmpty(LuaDLL::lua_tostring(L, -1));
        }
    }
    LuaDLL::lua_settop(L, top);
    return path;
}

Ostrel::SpriteAtlas* AtlasLoader::GetSpriteAtlasByTag(const std::string& tag) const
{
    const auto found = atlases.find(tag);
    // Null means either an unknown tag or a record whose atlas failed to load or no longer exists.
    return found != atlases.end() ? found->second.atlas.Get() : nullptr;
}

void AtlasLoader::RemoveSpriteAtlasByTag(const std::string& tag)
{
    const auto found = atlases.find(tag);
    if (found == atlases.end())
        return;
    ResourceManager::AsyncReleaseResourceManually(found->second.resId);
    atlases.erase(found);
}

void AtlasLoader::ClearStaticState()
{
    // Runs from the cleaner or from Lua, possibly when no loader exists, hence the test.
    if (AtlasLoader* loader = Instance())
        loader->Clear();
}

namespace
{

// The atlas as the engine object Lua sees.
Ostrel::Object* GetSpriteAtlasByTagForLua(AtlasLoader& loader, const std::string& tag)
{
    return loader.GetSpriteAtlasByTag(tag);
}

} // namespace

// GetSpriteAtlasByTag is bound through the wrapper above to change its return type; the other
// entries bind the class's own members directly.
KT_BIND_CLASS(AtlasLoader, Ostrel::Behaviour, "AtlasLoader", true,
              LuaBind::Property<&AtlasLoader::Instance, nullptr>("Instance"),
              LuaBind::Extension<&GetSpriteAtlasByTagForLua>("GetSpriteAtlasByTag"),
              LuaBind::Method<&AtlasLoader::RemoveSpriteAtlasByTag>("RemoveSpriteAtlasByTag"),
              LuaBind::Method<&AtlasLoader::Clear>("Clear"),
              LuaBind::StaticMethod<&AtlasLoader::ClearStaticState>("ClearStaticState"));
