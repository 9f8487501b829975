// ResCacheMan: the released-instance cache. Scripts hand it an object they
// are done with, with the manual resource id that keeps its resource loaded,
// under the resource path it was made from; a later request for that path
// takes the oldest cached instance back. An instance not taken back within
// max_cache_time seconds of game time, or pushed out by max_cache_count, is
// destroyed: its object destroyed, its manual id released and its destroy
// callback called. Cached scene objects wait under "ResCacheRoot".
//
// A destroy callback that holds nil is released without a call, and one of
// a Lua state that is gone is dropped without any call into Lua.
//
// Taking back and caching are constant-time; the list nodes and the
// per-path lists are recycled through three process-wide pools. Main thread
// only.
#pragma once

#include "luabridge/LuaRegistryRef.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ResCacheMan
{
public:
    struct entry
    {
        Ostrel::Handle<Ostrel::Object> res;
        std::int32_t resId = 0;
        std::int32_t extraData = 0;
        float stamp = 0.0f;
        std::string path;
        std::shared_ptr<LuaRegistryRef> destroyCallback;
    };

    // The one cache, made on first use.
    static ResCacheMan& Instance();
    // Makes "ResCacheRoot" and starts the sweep routine on routineHost.
    void Init(Ostrel::Behaviour& routineHost);
    void AddResCache(const std::string& respath, Ostrel::Object* res, std::int32_t resId,
                     std::int32_t extraData, std::shared_ptr<LuaRegistryRef> destroyCallback);
    // Takes the path's oldest instance out into ent (its callback released
    // without a call); false, with ent cleared, when none is cached.
    bool FindResCache(const std::string& respath, entry& ent);
    // Destroys the oldest entry; false when the cache is empty.
    bool RemoveFirst();
    void DestroyEntry(entry& oneEntry);
    void RemoveAll();
    // Destroys the entries older than max_cache_time, oldest first.
    void UpdateResCache();
    std::int32_t CacheCount() const { return cur_cahce_count; }
    // The game core's reset at a stop: RemoveAll, "ResCacheRoot" destroyed,
    // then the instance is forgotten.
    static void ClearStaticState();

    Ostrel::Transform* ResCacheRoot() const { return res_cache_root.Get(); }

    std::int32_t max_cache_count = 30;
    float max_cache_time = 10.0f;

private:
    using EntryList = std::list<entry>;
    using PathList = std::list<EntryList::iterator>;
    using PathTable = std::unordered_map<std::string, PathList>;

    // The sweep: at once, then every 2.732 s of game time.
    static Ostrel::Routine SweepRoutine(std::weak_ptr<ResCacheMan> owner);

    EntryList::iterator CreateLinkListNode(entry value);
    void ReleaseLinkListNode(EntryList::iterator node);
    static void CreateLinkListNodeNode(PathList& list, EntryList::iterator node);
    static void ReleaseLinkListNodeNode(PathList& list);
    PathTable::iterator CreateLinkList(const std::string& path);
    void ReleaseLinkList(PathTable::iterator list);
    // Takes the head of a path's list out of both lists; the path leaves the
    // table when its list is emptied.
    entry TakeOldest(PathTable::iterator list);

    Ostrel::Handle<Ostrel::Transform> res_cache_root;
    PathTable res_cache_tab;
    EntryList res_list;
    std::int32_t cur_cahce_count = 0;

    static inline std::shared_ptr<ResCacheMan> m_instance;
    // Recycled nodes of res_list and of the per-path lists, and emptied
    // per-path lists with their keys' storage.
    static inline EntryList s_LinkListNodeCache;
    static inline PathList s_LinkListNodeNodeCache;
    static inline std::vector<PathTable::node_type> s_LinkListCache;
};
