// The released-instance cache: caching, taking back, eviction by count and
// age, the destruction of an entry and the pools of list pieces.
#include "resources/ResCacheMan.h"

#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "resources/ResourceManager.h"

// Keeps released instances by resource path until they are taken back or evicted by count or age.
// An entry sits in res_list, oldest first over all paths, and an iterator to it sits in its path's
// list in res_cache_tab; the two lists and cur_cahce_count must change together. Entries leave one
// by one through TakeOldest or all at once in RemoveAll. Destroy callbacks may call back into the
// cache, so entries are unlinked before DestroyEntry runs. Emptied list pieces go to pools for
// reuse.
ResCacheMan& ResCacheMan::Instance()
{
    if (!m_instance)
        m_instance = std::make_shared<ResCacheMan>();
    return *m_instance;
}

void ResCacheMan::Init(Ostrel::Behaviour& routineHost)
{
    res_cache_root = Ostrel::SceneObject::Create("ResCacheRoot")->GetTransform();
    // The routine gets a weak reference, so the sweep does not keep the cache alive. It needs
    // m_instance to be this object already, or it ends at its first check.
    routineHost.StartRoutine(SweepRoutine(m_instance));
}

Ostrel::Routine ResCacheMan::SweepRoutine(std::weak_ptr<ResCacheMan> owner)
{
    for (;;)
    {
        {
            // Held only inside this block, so that no strong reference lasts through the wait. A
            // cache that is gone or has been replaced ends its sweep here.
            const std::shared_ptr<ResCacheMan> self = owner.lock();
            if (!self || self != m_instance)
                co_return;
            self->UpdateResCache();
        }
        co_yield Ostrel::WaitSeconds{2.732f};
    }
}

void ResCacheMan::AddResCache(const std::string& respath, Ostrel::Object* res, std::int32_t resId,
                              std::int32_t extraData, std::shared_ptr<LuaRegistryRef> destroyCallback)
{
    // Null when res is another kind of object; it is then cached without being moved under the
    // root.
    auto* sceneObject = dynamic_cast<Ostrel::SceneObject*>(res);
    if (res != nullptr)
        LuaStatic::RemoveObjRefByObject(ObjectRef(res));
    // At the limit one entry makes room: the oldest of the same path if there is one, otherwise
    // the oldest of all. With a limit of 2 and entries a, then b, adding another b evicts b
    // although a is older.
    if (cur_cahce_count >= max_cache_count)
    {
        const auto cached = res_cache_tab.find(respath);
        if (cached == res_cache_tab.end())
            RemoveFirst();
        else
        {
            entry oldest = TakeOldest(cached);
            DestroyEntry(oldest);
        }
    }
    // Looked up again: a destroy callback may have changed the table.
    auto list = res_cache_tab.find(respath);
    if (list == res_cache_tab.end())
        list = CreateLinkList(respath);
    if (sceneObject != nullptr && !sceneObject->IsDestroyed())
        sceneObject->GetTransform()->SetParent(res_cache_root.Get());
    // The entry goes into res_list first because the path's list stores an iterator to it. List
    // iterators stay valid while other nodes come and go.
    const EntryList::iterator node = CreateLinkListNode(
        entry{res, resId, extraData, Ostrel::Time::ScaledTime(), respath, std::move(destroyCallback)});
    CreateLinkListNodeNode(list->second, node);
    ++cur_cahce_count;
}

bool ResCacheMan::FindResCache(const std::string& respath, entry& ent)
{
    const auto list = res_cache_tab.find(respath);
    if (list == res_cache_tab.end())
    {
        ent = entry{};
        return false;
    }
    ent = TakeOldest(list);
    // The callback is meant for destruction, so an instance taken back gives up its reference
    // without running it, and ent comes back without a callback.
    if (ent.destroyCallback)
    {
        if (lua_State* L = wLua::Current(); L != nullptr && ent.destroyCallback->BelongsTo(L))
            ent.destroyCallback->Unref(L);
        ent.destroyCallback.reset();
    }
    return true;
}

bool ResCacheMan::RemoveFirst()
{
    // Both kinds of list grow only at the end, so the front of res_list is also the front of its
    // path's list, and taking the oldest of that path removes this very entry.
    if (res_list.empty())
        return false;
    // Out of the lists before the destruction, which may call into Lua.
    entry oldest = TakeOldest(res_cache_tab.find(res_list.front().path));
    DestroyEntry(oldest);
    return true;
}

ResCacheMan::entry ResCacheMan::TakeOldest(PathTable::iterator list)
{
    const EntryList::iterator node = list->second.front();
    // Moved out before the node is released, since releasing overwrites it.
    entry oldest = std::move(*node);
    ReleaseLinkListNodeNode(list->second);
    ReleaseLinkListNode(node);
    // An empty path list is never left in the table, so a path that is found has a front entry to
    // take.
    if (list->second.empty())
        ReleaseLinkList(list);
    --cur_cahce_count;
    return oldest;
}

void ResCacheMan::DestroyEntry(entry& oneEntry)
{
    if (Ostrel::Object* res = oneEntry.res.Get())
        Ostrel::Object::Destroy(res);
    if (oneEntry.resId != 0)
        ResourceManager::AsyncReleaseResourceManually(oneEntry.resId);
    // Moved to a local first, so the entry no longer holds the callback when Lua runs.
    const std::shared_ptr<LuaRegistryRef> callback = std::move(oneEntry.destroyCallback);
    oneEntry.destroyCallback.reset();
    if (!callback)
        return;
    lua_State* L = wLua::Current();
    // A reference made in another Lua state must be neither called nor released in this one.
    if (L == nullptr || !callback->BelongsTo(L))
        return;
    if (callback->hasNonNilRef())
    {
        callback->PushValue(L);
        wLua::L->Call(0);
    }
    // Also reached for a nil reference, which is released without a call.
    callback->Unref(L);
}

void ResCacheMan::RemoveAll()
{
    EntryList doomed;
    // Both containers are emptied before the first destruction, so entries that a callback adds go
    // into fresh lists and do not disturb the loop.
    doomed.swap(res_list);
    res_cache_tab.clear();
    cur_cahce_count = 0;
    for (entry& oneEntry : doomed)
        DestroyEntry(oneEntry);
}

void ResCacheMan::UpdateResCache()
{
    const float now = Ostrel::Time::ScaledTime();
    // The front is the oldest, so the loop can stop at the first entry still young enough. With a
    // stamp of 10 and a limit of 60, the entry stays at 70 and goes after that.
    while (!res_list.empty() && now > res_list.front().stamp + max_cache_time)
        RemoveFirst();
}

void ResCacheMan::ClearStaticState()
{
    if (m_instance)
    {
        // m_instance is still set here, so a callback that asks for Instance gets this cache and
        // does not create another.
        m_instance->RemoveAll();
        // The root goes with its cache, so that restarts leave no roots.
        if (Ostrel::Transform* root = m_instance->res_cache_root.Get())
            Ostrel::Object::Destroy(root->GetSceneObject());
    }
    m_instance.reset();
}

ResCacheMan::EntryList::iterator ResCacheMan::CreateLinkListNode(entry value)
{
    if (s_LinkListNodeCache.empty())
        return res_list.insert(res_list.end(), std::move(value));
    // Splicing relinks a pooled node at the end without allocating; its value is then replaced.
    res_list.splice(res_list.end(), s_LinkListNodeCache, std::prev(s_LinkListNodeCache.end()));
    const EntryList::iterator node = std::prev(res_list.end());
    *node = std::move(value);
    return node;
}

// Resets the value before pooling, so a spare node holds on to no callback or path text.
void ResCacheMan::ReleaseLinkListNode(EntryList::iterator node)
{
    *node = entry{};
    s_LinkListNodeCache.splice(s_LinkListNodeCache.end(), res_list, node);
}

void ResCacheMan::CreateLinkListNodeNode(PathList& list, EntryList::iterator node)
{
    if (s_LinkListNodeNodeCache.empty())
    {
        list.push_back(node);
        return;
    }
    list.splice(list.end(), s_LinkListNodeNodeCache, std::prev(s_LinkListNodeNodeCache.end()));
    list.back() = node;
}

void ResCacheMan::ReleaseLinkListNodeNode(PathList& list)
{
    // Clears the stored iterator, so the pooled piece does not refer to a node that is reused
    // elsewhere.
    list.front() = {};
    s_LinkListNodeNodeCache.splice(s_LinkListNodeNodeCache.end(), list, list.begin());
}

ResCacheMan::PathTable::iterator ResCacheMan::CreateLinkList(const std::string& path)
{
    if (s_LinkListCache.empty())
        return res_cache_tab.emplace(path, PathList{}).first;
    PathTable::node_type node = std::move(s_LinkListCache.back());
    s_LinkListCache.pop_back();
    // A key can be changed only while its node is outside the table, which is why whole nodes are
    // pooled. The path must not be in the table yet, or the insertion would give back the existing
    // list.
    node.key() = path;
    return res_cache_tab.insert(std::move(node)).position;
}

void ResCacheMan::ReleaseLinkList(PathTable::iterator list)
{
    // Takes the node out without freeing it; the caller must not use its iterator on the table
    // afterwards.
    PathTable::node_type node = res_cache_tab.extract(list);
    node.mapped().clear();
    s_LinkListCache.push_back(std::move(node));
}
