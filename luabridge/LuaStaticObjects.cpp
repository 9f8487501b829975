// The object bridge of LuaStatic: handles of host objects, the registry
// tables, the class tables and the packed member names.
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaUInt64.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{

void PushRegistryTable(lua_State* L, int reference)
{
    if (LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, reference) != LUA_TTABLE)
    {
        LuaDLL::lua_pop(L, 1);
        throw std::logic_error("the object bridge's registry tables are missing (MakeObjectReferenceTable)");
    }
}

// Erases the object's m_luaObjs entry while it still names handle: an entry
// that a later binding moved to another handle stays.
void EraseReverseEntry(ObjectRef::Key key, void* handle)
{
    LuaStatic::LuaObjMap::Entry* found = LuaStatic::m_luaObjs.Find(key);
    if (found != nullptr && found->second == handle)
        LuaStatic::m_luaObjs.Erase(found);
}

// Host memory behind one handle that Lua does not see: the entries of the two
// maps and a small host object. Zero-size userdata weigh little in Lua's own
// count, so without it the collector would fall far behind the handles made
// (and the maps grow with the handles it has not reached).
constexpr int kUnseenBytesPerHandle = 256;
constexpr int kCollectorStepKb = 16;
int s_unseenBytes = 0;

// Adds the unseen memory of a new handle to the collector's debt, in steps
// of kCollectorStepKb, unless the collector is stopped. Finalizers may run.
void TellCollectorOfNewHandle(lua_State* L)
{
    s_unseenBytes += kUnseenBytesPerHandle;
    if (s_unseenBytes < kCollectorStepKb * 1024)
        return;
    s_unseenBytes = 0;
    if (LuaDLL::lua_gc(L, LUA_GCISRUNNING, 0) != 0)
        LuaDLL::lua_gc(L, LUA_GCSTEP, kCollectorStepKb);
}

int SceneObjectGCBody(lua_State* L)
{
    LuaStatic::RemoveSceneObjectOnGC(LuaDLL::lua_touserdata(L, 1));
    return 0;
}

// The table on top must be a table (the registration's own check).
void CheckTableOnTop(lua_State* L)
{
    if (!LuaDLL::lua_istable(L, -1))
        LuaDLL::luaL_error_kesvo(L, "Lua state does not contain metatable!", {});
}

// Pushes the entry of type in the registry table of reference.
void PushRegistryEntry(lua_State* L, int reference, const HostType& type)
{
    PushRegistryTable(L, reference);
    LuaDLL::lua_rawgetp(L, -1, type.Key());
    LuaDLL::lua_remove(L, -2);
}

// Records the value on top as the entry of type in the registry table of
// reference; the value stays on the stack.
void StoreTopInRegistryTable(lua_State* L, int reference, const HostType& type)
{
    PushRegistryTable(L, reference);
    LuaDLL::lua_pushlightuserdata(L, type.Key());
    LuaDLL::lua_pushvalue(L, -3);
    LuaDLL::lua_rawset(L, -3);
    LuaDLL::lua_pop(L, 1);
}

// Pushes the first table entry of the registry table of reference along
// the chain from `from` up through its bases; pushes nothing and returns
// false when there is none.
bool PushFirstInChain(lua_State* L, int reference, const HostType* from)
{
    PushRegistryTable(L, reference);
    for (const HostType* t = from; t != nullptr; t = t->Base())
    {
        if (LuaDLL::lua_rawgetp(L, -1, t->Key()) == LUA_TTABLE)
        {
            LuaDLL::lua_remove(L, -2);
            return true;
        }
        LuaDLL::lua_pop(L, 1);
    }
    LuaDLL::lua_pop(L, 1);
    return false;
}

// Pushes the userdata metatable of type or of its nearest registered base;
// throws, pushing nothing, when the chain has none. The one found is kept
// by reference, so that the next push of the type reads one registry slot.
void PushNearestUserdataMetatable(lua_State* L, const HostType& type)
{
    if (const LuaStatic::MetatableRefMap::Entry* cached = LuaStatic::m_metatableRefs.Find(type.Key()))
    {
        if (LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, cached->second) == LUA_TTABLE)
            return;
        LuaDLL::lua_pop(L, 1);
    }
    if (!PushFirstInChain(L, LuaStatic::m_UserdataMetatableReference, &type))
        throw std::runtime_error("SetUserdataMetaTable failed to find registered type with: " +
                                 std::string(type.FullName()));
    LuaDLL::lua_pushvalue(L, -1);
    LuaStatic::m_metatableRefs.InsertOrAssign(type.Key(), LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX));
}

// Forgets the kept metatables, releasing their references when the state
// they belong to is L (null: the state is gone).
void ForgetMetatableRefs(lua_State* L)
{
    if (L != nullptr)
    {
        for (const LuaStatic::MetatableRefMap::Entry& entry : LuaStatic::m_metatableRefs)
            LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, entry.second);
    }
    LuaStatic::m_metatableRefs.clear();
}

} // namespace

void LuaStatic::MakeObjectReferenceTable(lua_State* L)
{
    ForgetMetatableRefs(nullptr);
    LuaDLL::lua_newtable(L);
    LuaDLL::lua_newtable(L);
    LuaDLL::lua_pushstring(L, "v");
    LuaDLL::lua_setfield(L, -2, "__mode");
    LuaDLL::lua_setmetatable(L, -2);
    m_WakeTableReference = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    int* const others[] = {&m_ClassTableReference, &m_ClassMetatableReference, &m_UserdataMetatableReference,
                           &m_DelegateReference};
    for (int* reference : others)
    {
        LuaDLL::lua_newtable(L);
        *reference = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

int LuaStatic::AddSceneObject2Lua(lua_State* L, const ObjectRef& object)
{
    if (object.IsNull())
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    if (PushExisting(L, object.GetKey()))
        return 1;
    return PushNewHandle(L, object, *object.DynamicType(TypeOf<Ostrel::Object>()));
}

int LuaStatic::PushEngineObject(lua_State* L, Ostrel::Object& object, const HostType& staticType)
{
    if (PushExisting(L, ObjectRef::KeyOf(object)))
        return 1;
    return PushNewHandle(L, ObjectRef(&object), ObjectRef::DynamicType(object, staticType));
}

bool LuaStatic::PushExisting(lua_State* L, ObjectRef::Key key)
{
    const LuaObjMap::Entry* found = m_luaObjs.Find(key);
    if (found == nullptr)
        return false;
    void* const handle = found->second;
    if (wlua_getUserdataByPtr(L, m_WakeTableReference, handle))
        return true;
    // Lua has dropped the userdata (its __gc may not have run yet): forget
    // the handle, so that the caller makes a new one.
    RemoveSceneObject(handle);
    return false;
}

int LuaStatic::PushNewHandle(lua_State* L, ObjectRef object, const HostType& type)
{
    if (m_WakeTableReference == 0)
        throw std::logic_error("the object bridge's registry tables are not made");
    PushNearestUserdataMetatable(L, type);
    void* const handle = LuaDLL::lua_newuserdata(L, 0);
    const ObjectRef::Key key = object.GetKey();
    const auto [entry, fresh] = m_objs.TryEmplace(handle);
    // A stale entry under this address (a userdata collected without its
    // handler) must not keep naming it.
    if (!fresh)
        EraseReverseEntry(entry->second.object.GetKey(), handle);
    entry->second = ObjEntry{std::move(object), &type};
    m_luaObjs.InsertOrAssign(key, handle);
    LuaDLL::lua_rotate(L, -2, 1); // the metatable on top
    LuaDLL::lua_setmetatable(L, -2);
    PushRegistryTable(L, m_WakeTableReference);
    LuaDLL::lua_pushvalue(L, -2);
    LuaDLL::lua_rawsetp(L, -2, handle);
    LuaDLL::lua_pop(L, 1);
    TellCollectorOfNewHandle(L);
    return 1;
}

bool LuaStatic::FindAndPushUserData(lua_State* L, const ObjectRef& object)
{
    return !object.IsNull() && PushExisting(L, object.GetKey());
}

void LuaStatic::SetUserdataMetaTable(lua_State* L, const ObjectRef& object)
{
    const HostType* type = object.DynamicType(TypeOf<Ostrel::Object>());
    PushNearestUserdataMetatable(L, type != nullptr ? *type : TypeOf<HostObject>());
    LuaDLL::lua_setmetatable(L, -2);
}

void LuaStatic::GetUserdataMetatable(lua_State* L, const HostType& type)
{
    PushRegistryEntry(L, m_UserdataMetatableReference, type);
}

void LuaStatic::RegisterClassTable(lua_State* L, const HostType& type)
{
    CheckTableOnTop(L);
    StoreTopInRegistryTable(L, m_ClassTableReference, type);

    PushRegistryTable(L, m_ClassMetatableReference);
    LuaDLL::lua_pushlightuserdata(L, type.Key());
    LuaDLL::lua_newtable(L);
    LuaDLL::lua_pushvalue(L, -4);
    LuaDLL::lua_setfield(L, -2, "__index");
    LuaDLL::lua_rawset(L, -3);
    LuaDLL::lua_pop(L, 1);
    ::wlua_ClassTablesChanged();
}

void LuaStatic::RegisterUserdataMetatable(lua_State* L, const HostType& type)
{
    CheckTableOnTop(L);
    StoreTopInRegistryTable(L, m_UserdataMetatableReference, type);
    ForgetMetatableRefs(L);
    ::wlua_ClassTablesChanged();
}

void LuaStatic::GetClassTable(lua_State* L, const HostType& type)
{
    PushRegistryEntry(L, m_ClassTableReference, type);
}

bool LuaStatic::GetClassMetatable(lua_State* L, const HostType* type)
{
    return type != nullptr && PushFirstInChain(L, m_ClassMetatableReference, type->Base());
}

void LuaStatic::RegisterCFunctionWords(lua_State* L, lua_CFunction f, std::span<const std::uint64_t> words)
{
    const char* name = MakeNullEndBytes(words);
    LuaDLL::lua_pushcfunction_keepref(L, f);
    LuaDLL::lua_setfield(L, -2, name);
    ::wlua_ClassTablesChanged();
}

void LuaStatic::RegisterCFunction(lua_State* L, lua_CFunction f, std::string_view name)
{
    LuaDLL::lua_pushcfunction_keepref(L, f);
    LuaDLL::lua_setfield(L, -2, name);
    ::wlua_ClassTablesChanged();
}

void LuaStatic::RegisterCFunction(lua_State* L, lua_CFunction f, const LuaMemberName& name)
{
    if (!name.IsPacked())
    {
        RegisterCFunction(L, f, name.Text());
        return;
    }
    std::uint64_t words[LuaMemberName::kMaxWords];
    for (int i = 0; i < name.WordCount(); ++i)
        words[i] = name.Word(i);
    RegisterCFunctionWords(L, f,
                           std::span<const std::uint64_t>(words, static_cast<std::size_t>(name.WordCount())));
}

const char* LuaStatic::MakeNullEndBytes(std::span<const std::uint64_t> words)
{
    if (words.empty() || words.size() > LuaMemberName::kMaxWords)
        throw std::invalid_argument("a packed member name has 1 to 5 words");
    int offset = 0;
    for (const std::uint64_t word : words)
    {
        FillBytes(word, s_utf8_null_end_bytes, offset);
        offset += 8;
    }
    s_utf8_null_end_bytes[static_cast<std::size_t>(offset)] = 0;
    return reinterpret_cast<const char*>(s_utf8_null_end_bytes.data());
}

void LuaStatic::FillBytes(std::uint64_t u, std::span<std::uint8_t> bytes, int offset)
{
    const Int64Bytes word = LuaUInt64::UInt64ToBytes(u);
    std::copy(word.begin(), word.end(), bytes.subspan(static_cast<std::size_t>(offset), word.size()).begin());
}

int LuaStatic::SceneObjectGC(lua_State* L)
{
    return LuaCFunction<&SceneObjectGCBody>(L);
}

void LuaStatic::RemoveSceneObject(void* handle)
{
    ObjMap::Entry* found = m_objs.Find(handle);
    if (found == nullptr)
        return;
    // Moved out first: the object may go with the entry, and its destructor
    // must find the maps consistent.
    const ObjectRef object = std::move(found->second.object);
    m_objs.Erase(found);
    EraseReverseEntry(object.GetKey(), handle);
}

void LuaStatic::RemoveObjRefByObject(const ObjectRef& object)
{
    if (const LuaObjMap::Entry* found = m_luaObjs.Find(object.GetKey()))
        RemoveSceneObject(found->second);
}

void LuaStatic::RemoveDestroyedObject(ObjectRef::Key key)
{
    if (const LuaObjMap::Entry* found = m_luaObjs.Find(key))
        Rebind(found->second, ObjectRef());
}

bool LuaStatic::RawGetObj(void* handle, ObjectRef& object)
{
    const ObjMap::Entry* found = m_objs.Find(handle);
    if (found == nullptr)
        return false;
    object = found->second.object;
    return true;
}

void LuaStatic::ModifyValue(lua_State* L, int index, const ObjectRef& object)
{
    void* const handle = LuaDLL::lua_touserdata(L, index);
    if (handle != nullptr)
        Rebind(handle, object);
}

void LuaStatic::Rebind(void* handle, const ObjectRef& object)
{
    RemoveSceneObject(handle);
    m_objs.InsertOrAssign(handle, ObjEntry{object, object.DynamicType(TypeOf<Ostrel::Object>())});
    if (!object.IsNull())
        m_luaObjs.InsertOrAssign(object.GetKey(), handle);
}

void LuaStatic::Clear()
{
    // Swapped out first: destructors of the objects that go with the maps
    // then see empty maps.
    ObjMap objs;
    objs.swap(m_objs);
    LuaObjMap luaObjs;
    luaObjs.swap(m_luaObjs);
    DelegateMap delegs;
    delegs.swap(m_delegs);
    m_objtracemap.clear();
    ForgetMetatableRefs(nullptr);
    m_WakeTableReference = 0;
    m_ClassTableReference = 0;
    m_ClassMetatableReference = 0;
    m_UserdataMetatableReference = 0;
    m_DelegateReference = 0;
}
