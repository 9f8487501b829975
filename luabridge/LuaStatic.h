// LuaStatic: the static side of the Lua bridge, in four groups:
//   - the members of the Lua state host: the module base folder, the chunk
//     loader, the module loader, the replaced globals print, warn, loadfile
//     and dofile, the Debug table's functions, the panic handler and the
//     traceback text (LuaStatic.cpp);
//   - the object bridge: handles of host objects, the registry tables and
//     the class tables (LuaStaticObjects.cpp);
//   - the argument checks and the error marshalling (LuaStaticChecks.cpp);
//   - the value marshalling: generic values, the forms of the small value
//     types, lists, maps and bytes (LuaStaticValues.cpp).
//
// Every Lua C function here is a LuaCFunction trampoline (LuaCFunction.h)
// around a body of its own; the checks fail by throwing LuaArgError, which
// the trampoline raises as Lua's argument error. Everything runs on the
// thread that owns the Lua state.
#pragma once

#include "luabridge/CoreHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/HandleMap.h"
#include "luabridge/HostValue.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaDelegate.h"
#include "luabridge/LuaMemberName.h"
#include "luabridge/ObjectRef.h"
#include "util/NullableString.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

// What LuaStatic::CheckObj<T> gives (see there).
template <class T>
using LuaCheckResult =
    std::conditional_t<std::is_same_v<T, HostValue>, HostValue,
                       std::conditional_t<LuaHostClass<T>, std::shared_ptr<T>,
                                          std::conditional_t<std::is_polymorphic_v<T>, T*, T>>>;

class LuaStatic
{
public:
    // The folder under which the module loader looks for Lua files ("Lua"
    // once the start-up has set it); null until then.
    static const KTString& BaseDir() { return m_strBaseDir; }
    static void SetBaseDir(KTString dir) { m_strBaseDir = std::move(dir); }

    // Loads buff (its UTF-8 bytes, no terminator) as a chunk named name and
    // returns the load status; the chunk or the error text is left on the
    // stack.
    static int loadbuffer(lua_State* L, std::string_view buff, std::string_view name);

    // debug.traceback(err, 1) of the calling Lua code as text (err null:
    // nil); the stack is left as found. Runs under LuaProtectedCall, so a
    // failing traceback throws LuaException.
    static KTString GetTraceBack(lua_State* L, const KTString& err);

    // Reads the file whose path is the text on top of the stack (used as it
    // is) from the package files and loads it under "@" + path; path is set
    // to it. Returns the load status with the chunk or the error text on
    // the stack, or LUA_ERRSYNTAX with "loadfileFromAssetsPath failed to read
    // file with path: " + path when the file cannot be read. mode is Lua's
    // load mode ("t", "b", "bt"; null: either).
    static int loadfileFromAssetsPath(lua_State* L, KTString& path, const char* mode = nullptr);

    // The panic function. Never reached by design (every host entry into Lua
    // is protected): it logs the error and aborts.
    static int panic(lua_State* L);

    // The replaced Lua globals.
    static int print(lua_State* L);
    static int warn(lua_State* L);
    static int loadfile(lua_State* L);
    static int dofile(lua_State* L);
    // The module searcher in front of package.searchers: module a.b read from
    // BaseDir/a/b.lua, or the text "loader failed to read file with path: "
    // + path.
    static int loader(lua_State* L);

    // The functions of the Lua table Debug.
    static int Debug_GetObjectCount(lua_State* L);
    static int Debug_LogError(lua_State* L);
    static int Debug_LogWarning(lua_State* L);
    static int Debug_LogInfo(lua_State* L);
    static int Debug_LogErrorCode(lua_State* L);

    // ==== Error marshalling ====
    // Pushes exceptionText (a host exception's full text) followed by the
    // Lua traceback and raises it as a Lua error. Does not return; call only
    // where no object with a destructor is alive (LuaCFunction does).
    [[noreturn]] static void PushExceptionTracebackToLua(lua_State* L, const char* exceptionText);
    // Throws LuaFixedError with text followed by the Lua traceback, for the
    // errors that carry their own message and a traceback.
    [[noreturn]] static void ThrowWithTraceback(lua_State* L, const std::string& text);
    // Pushes debug.traceback(err, 1) (an unprotected call) and returns 1.
    static int traceback(lua_State* L, const char* err);

    // ==== Object bridge ====
    // Host objects cross into Lua as handles: one zero-size userdata per
    // live object while Lua holds it, whose address (the handle) the two maps
    // bind to the object in both directions, and which the weak object table
    // finds again. The userdata's metatable is the class object of the
    // object's type or of its nearest registered base; its collection
    // (SceneObjectGC) forgets the handle.

    struct ObjEntry
    {
        ObjectRef object;
        // The descriptor of the object's own type when it was bound.
        const HostType* type = nullptr;
    };
    using ObjMap = HandleMap<void*, ObjEntry>;
    using LuaObjMap = HandleMap<ObjectRef::Key, void*>;
    using ObjTraceMap = std::unordered_map<void*, std::string>;
    using DelegateMap = std::unordered_map<int, std::weak_ptr<LuaDelegate>>;

    // Creates the five registry tables of a new state: the weak object table,
    // the class tables, the class metatables, the userdata metatables and the
    // delegate table.
    static void MakeObjectReferenceTable(lua_State* L);

    // Pushes the object's handle userdata (the same one while Lua holds it)
    // and returns 1; nil for null and for a destroyed engine object. Throws
    // when no type in the object's chain is registered, pushing nothing.
    static int AddSceneObject2Lua(lua_State* L, const ObjectRef& object);
    template <LuaEngineClass T> static int AddSceneObject2Lua(lua_State* L, T* object);
    template <LuaEngineClass T> static int AddSceneObject2Lua(lua_State* L, const Ostrel::Handle<T>& object)
    {
        return AddSceneObject2Lua(L, object.Get());
    }
    template <LuaHostClass T> static int AddSceneObject2Lua(lua_State* L, const std::shared_ptr<T>& object);

    // Pushes the live userdata of an object that has a handle and returns
    // true; false, pushing nothing, when it has none or Lua has dropped it.
    static bool FindAndPushUserData(lua_State* L, const ObjectRef& object);
    static bool wlua_getUserdataByPtr(lua_State* L, int reference, void* handle)
    {
        return ::wlua_getUserdataByPtr(L, reference, handle);
    }
    // Gives the userdata on top the userdata metatable of the object's type
    // or of its nearest registered base type.
    static void SetUserdataMetaTable(lua_State* L, const ObjectRef& object);
    // Pushes the userdata metatable of exactly that type, or nil.
    static void GetUserdataMetatable(lua_State* L, const HostType& type);

    // Registration of the class tables (see Lua_Register).
    // The table on top becomes the type's class table, with {__index = it}
    // as its class metatable; raises "Lua state does not contain metatable!"
    // when the top is no table. The table stays on the stack.
    static void RegisterClassTable(lua_State* L, const HostType& type);
    // The table on top becomes the type's userdata metatable (same check);
    // it stays on the stack.
    static void RegisterUserdataMetatable(lua_State* L, const HostType& type);
    // Pushes the class table of exactly that type, or nil.
    static void GetClassTable(lua_State* L, const HostType& type);
    // Pushes the class metatable of the nearest registered base type (not
    // the type itself) and returns true; false, pushing nothing, when there
    // is none.
    static bool GetClassMetatable(lua_State* L, const HostType* type);
    // Stores f (kept alive) in the table on top under the member name packed
    // in one to five words; the table stays on the stack.
    template <std::same_as<std::uint64_t>... Words>
    requires(sizeof...(Words) <= 4) static void RegisterCFunction(lua_State* L, lua_CFunction f,
                                                                  std::uint64_t u1, Words... words)
    {
        const std::uint64_t packed[] = {u1, words...};
        RegisterCFunctionWords(L, f, packed);
    }
    // The same under a text name (names over 40 bytes).
    static void RegisterCFunction(lua_State* L, lua_CFunction f, std::string_view name);
    static void RegisterCFunction(lua_State* L, lua_CFunction f, const LuaMemberName& name);
    // Writes the words at offsets 0, 8, ... of s_utf8_null_end_bytes and a
    // zero byte after the last, and returns the buffer.
    template <std::same_as<std::uint64_t>... Words>
    requires(sizeof...(Words) <= 4) static const char* MakeNullEndBytes(std::uint64_t u1, Words... words)
    {
        const std::uint64_t packed[] = {u1, words...};
        return MakeNullEndBytes(std::span<const std::uint64_t>(packed));
    }
    static const char* MakeNullEndBytes(std::span<const std::uint64_t> words);
    // Writes the 8 bytes of u, least significant first, at bytes[offset..].
    static void FillBytes(std::uint64_t u, std::span<std::uint8_t> bytes, int offset);

    // The __gc handler of every class object: forgets the handle at 1.
    static int SceneObjectGC(lua_State* L);
    static void RemoveSceneObjectOnGC(void* handle) { RemoveSceneObject(handle); }
    // Forgets a known handle: its m_objs entry, and its object's m_luaObjs
    // entry while that still names this handle. Unknown handles are ignored.
    static void RemoveSceneObject(void* handle);
    // RemoveSceneObject of the object's handle, when it has one.
    static void RemoveObjRefByObject(const ObjectRef& object);
    // After Lua has destroyed the engine object of this key (the bound
    // destroy functions; the object may be gone already): RemoveSceneObject
    // of its handle, which then stays bound to null until Lua collects it.
    // So the userdata Lua holds reads as a destroyed object (null) at once,
    // also while a deferred destruction waits for the end of the frame, and
    // a later push of the object makes a new handle.
    static void RemoveDestroyedObject(ObjectRef::Key key);
    // The host object of a known handle.
    static bool RawGetObj(void* handle, ObjectRef& object);
    // Rebinds the handle of the userdata at index to object (the value-type
    // wrappers keep a modified copy this way).
    static void ModifyValue(lua_State* L, int index, const ObjectRef& object);
    // The number of live object handles.
    static int GetObjCount() { return static_cast<int>(m_objs.size()); }
    static const ObjMap& GetObjs() { return m_objs; }
    static const ObjTraceMap& GetObjTraces() { return m_objtracemap; }
    // Forgets every handle and delegate and the registry tables (game stop,
    // after the state is closed).
    static void Clear();

    // ==== Argument checks ====
    // The host value of argument index as T; errors are argument errors for
    // index: "{0} expected, got {1}" (wrong Lua type by its LuaTypes name, or
    // wrong host type by its full name) and "{0} expected, got invalid
    // userdata" ({0}: the full name of T). The result is
    //   T*                  for engine classes and interfaces (null for a
    //                       destroyed engine object),
    //   std::shared_ptr<T>  for other host classes,
    //   a copy of T         for value types (the handle must hold exactly a T),
    //   HostValue           for the general object type.
    // A Lua function arrives as its LuaDelegate where T accepts one (the
    // general object type, LuaRegistryRef, LuaDelegate).
    template <class T> static LuaCheckResult<T> CheckObj(lua_State* L, int index);
    // As CheckObj, but none or nil gives null for reference types and the
    // argument error "{0} expected, got nil" for value types.
    template <class T> static LuaCheckResult<T> OptObj(lua_State* L, int index);
    // As CheckObj for a host class, without taking a share of the object:
    // the pointer is valid while the handle at index stays on the stack (the
    // bridge holds the object as long as the handle lives). A Lua function
    // is no host object here.
    template <LuaHostClass T> static T* CheckHostObj(lua_State* L, int index);
    // The object of argument index where a host function needs one: as
    // CheckObj (nil, none and a wrong type raise its argument errors), and a
    // handle whose object is null or destroyed throws the argument-null
    // error of ThrowNullObject. The reference is valid while the handle at
    // index stays on the stack (a host object is not shared).
    template <class T>
    requires(!LuaValueType<T> && !std::is_same_v<T, HostValue>) static T& CheckRequiredObj(lua_State* L,
                                                                                           int index);
    // Throws ArgumentNullException "{0}: the object is null or destroyed"
    // ({0}: the full name of expected) naming the position "#index"; it
    // reaches Lua as a host exception, with the Lua traceback.
    [[noreturn]] static void ThrowNullObject(int index, const HostType& expected);
    // The type error naming "function" unless argument index is a function.
    static void CheckFunction(lua_State* L, int index);
    // Null for nil; otherwise luaL_checkstring.
    static KTString CheckNullableString(lua_State* L, int index);
    static KTString CheckNullableStringInCache(lua_State* L, int index)
    {
        return CheckNullableString(L, index);
    }

    // ==== Generic values ====
    // Pushes any host value: null as nil; integers of up to 32 bits,
    // characters, floats and doubles as Lua floats (never Lua integers);
    // booleans; texts as strings; native pointers as light userdata;
    // 2-vectors, 3-vectors and rectangles in their table form, 4-vectors as
    // the table form of their x, y and z; everything else (64-bit integers,
    // enum values, other value types boxed anew, objects) as a handle.
    template <class T> static void AddValue(lua_State* L, const T& value);
    static void AddValue(lua_State* L, const HostValue& value);
    // Reads any Lua value: nil as null, booleans, light userdata, numbers (as
    // doubles), strings, marked tables ("Vector2" gives a 3-vector with
    // z = 0, "Vector3", "Vector4", "Rect"), and handles. Argument errors:
    // "GetObj: table with no wlua special type", "GetObj: table with invalid
    // wlua special type: {0}", "GetObj: obj not exist", "GetObj: has wrong
    // value type: {0}".
    static HostValue GetValue(lua_State* L, int index);
    // The "__wlua_sp_type" text of the value's metatable, or null.
    static KTString GetTableSpecialType(lua_State* L, int index);
    // The text as a Lua string, nil for a null text.
    static void PushStringToLuaFromHL(lua_State* L, const KTString& text);

    // ==== Value types ====
    // Table forms. The vector readers raise the argument error "{0} expected,
    // got {1}" for a value that is no vector table; the rectangle and colour
    // readers read the table's fields ("x", "y", "width", "height"; "r", "g",
    // "b", "a"; a missing or non-number field reads as 0) and raise the same
    // error for a value that is no table. ReadVector2FromLua gives (x, y, 0).
    static Ostrel::Vector3 ReadVector2FromLua(lua_State* L, int index);
    static Ostrel::Vector3 ReadVector3FromLua(lua_State* L, int index);
    static Ostrel::Vector4 ReadVector4FromLua(lua_State* L, int index);
    static Ostrel::Rect ReadRectFromLua(lua_State* L, int index);
    static Ostrel::Color ReadColorFromLua(lua_State* L, int index);
    // Push the result of the Lua constructor (_Vector2Ctor_, _Vector3Ctor_,
    // _Vector4Ctor_, _RectCtor_, _ColorCtor_) called with the components;
    // throw LuaException with its error, pushing nothing, when it fails.
    static void WriteVector2ToLua(lua_State* L, const Ostrel::Vector2& value);
    static void WriteVector3ToLua(lua_State* L, const Ostrel::Vector3& value);
    static void WriteVector4ToLua(lua_State* L, const Ostrel::Vector4& value);
    static void WriteRectToLua(lua_State* L, const Ostrel::Rect& value);
    static void WriteColorToLua(lua_State* L, const Ostrel::Color& value);
    // Expanded forms: the components at index, index + 1, ... (no type
    // check: anything but a number reads as 0), and their pushes.
    static Ostrel::Vector2 ExpandReadVector2FromLua(lua_State* L, int index);
    static Ostrel::Vector3 ExpandReadVector3FromLua(lua_State* L, int index);
    static Ostrel::Vector4 ExpandReadVector4FromLua(lua_State* L, int index);
    static Ostrel::Rect ExpandReadRectFromLua(lua_State* L, int index);
    static Ostrel::Color ExpandReadColorFromLua(lua_State* L, int index);
    static Ostrel::Quaternion ExpandReadQuaternionFromLua(lua_State* L, int index);
    static void ExpandWriteVector2ToLua(lua_State* L, const Ostrel::Vector2& value);
    static void ExpandWriteVector3ToLua(lua_State* L, const Ostrel::Vector3& value);
    static void ExpandWriteVector4ToLua(lua_State* L, const Ostrel::Vector4& value);
    static void ExpandWriteRectToLua(lua_State* L, const Ostrel::Rect& value);
    static void ExpandWriteColorToLua(lua_State* L, const Ostrel::Color& value);
    static void ExpandWriteQuaternionToLua(lua_State* L, const Ostrel::Quaternion& value);

    // ==== Lists, maps and bytes ====
    // Elements 1 to the raw length of the table at index (metamethods apply;
    // holes read as null), each through GetValue. Not a table: the type error
    // naming "table".
    static HostList ReadArrayListFromLua(lua_State* L, int index);
    // Pushes a new table with the elements at 1..n (each through AddValue).
    static void WriteArrayListToLua(lua_State* L, const HostList& list);
    // Every key and value of the table at index through GetValue.
    static HostMap ReadHashtableFromLua(lua_State* L, int index);
    // Pushes a new table of the entries; an entry whose key pushes as nil
    // (or as NaN) is dropped.
    static void WriteHashtableToLua(lua_State* L, const HostMap& map);
    // The bytes of a ByteArray handle (the same array), or a copy of the
    // bytes of a string or number; null for any other value.
    static std::shared_ptr<const LuaDLL::Bytes> ReadBytesFromLua(lua_State* L, int index);

    // ==== Scene-object search ====
    // No Lua state involved; main thread. "Found" results are null when
    // nothing is found.
    // The path lookup below t ("a/b" level by level); failing that, the same
    // search below each child of t in child order, depth first.
    static Ostrel::Transform* FindChildRecursive(const Ostrel::Transform& t, std::string_view name);
    // "." is obj, ".." its parent's object (null for a root); otherwise the
    // path lookup below obj, or FindChildRecursive when recursive.
    static Ostrel::SceneObject* FindChildDirect(const Ostrel::SceneObject& obj, std::string_view name,
                                                bool recursive);
    // The first child (pre-order, depth first when recursive) whose name
    // starts with prefix (ordinal).
    static Ostrel::SceneObject* FindChildByPrefix(const Ostrel::SceneObject& obj, std::string_view prefix,
                                                  bool recursive);
    // Null for a name that begins with "/"; a plain name as
    // FindChildDirect(obj, name, true); a path by the path lookup below obj.
    static Ostrel::SceneObject* FindChildRecursively(const Ostrel::SceneObject& obj, std::string_view name);
    // The components of the described class of that full name on obj and
    // its descendants; throws for a name that names no component class.
    static std::vector<Ostrel::Component*>
    GetComponentsInChildren(const Ostrel::SceneObject& obj, std::string_view className, bool includeInactive);
    // Every renderer on obj and its active descendants is enabled unless hide.
    static void RenderHide(const Ostrel::SceneObject& obj, bool hide);

    // ==== State of the object bridge ====
    // Never destroyed, so that collection handlers that run while statics go
    // away still find them.
    static inline LuaObjMap& m_luaObjs = *new LuaObjMap();
    static inline ObjMap& m_objs = *new ObjMap();
    static inline ObjTraceMap& m_objtracemap = *new ObjTraceMap();
    static inline DelegateMap& m_delegs = *new DelegateMap();
    static inline int m_WakeTableReference = 0;
    static inline int m_ClassTableReference = 0;
    static inline int m_ClassMetatableReference = 0;
    static inline int m_UserdataMetatableReference = 0;
    static inline int m_DelegateReference = 0;
    // The userdata metatable that new handles of a type get (its own or its
    // nearest registered base's), as a registry reference: type key -> ref.
    // Emptied by every registration of a userdata metatable.
    using MetatableRefMap = HandleMap<void*, int>;
    static inline MetatableRefMap& m_metatableRefs = *new MetatableRefMap();
    static inline std::array<std::uint8_t, 41> s_utf8_null_end_bytes{};

    static inline KTString m_strBaseDir;

private:
    template <class T> static const HostType& ExpectedType();
    template <class T> static LuaCheckResult<T> FromEntry(lua_State* L, int index, const ObjEntry& entry);
    template <LuaHostClass T> static T* HostFromEntry(lua_State* L, int index, const ObjEntry& entry);
    template <LuaValueType T> static void PushBoxed(lua_State* L, const T& value);

    // The text as a Lua string up to its first U+0000.
    static void PushText(lua_State* L, std::string_view text);
    static void RegisterCFunctionWords(lua_State* L, lua_CFunction f, std::span<const std::uint64_t> words);
    // Pushes the live userdata of the object with this key; false when none.
    static bool PushExisting(lua_State* L, ObjectRef::Key key);
    // Makes and pushes a new handle for object, whose own type is type.
    static int PushNewHandle(lua_State* L, ObjectRef object, const HostType& type);
    static int PushEngineObject(lua_State* L, Ostrel::Object& object, const HostType& staticType);
    // RemoveSceneObject of the handle, then binds it to object.
    static void Rebind(void* handle, const ObjectRef& object);

    [[noreturn]] static void ThrowWrongLuaType(lua_State* L, int index, const HostType& expected,
                                               int luaType);
    [[noreturn]] static void ThrowWrongHostType(lua_State* L, int index, const HostType& expected,
                                                const HostType* actual);
    [[noreturn]] static void ThrowInvalidUserdata(lua_State* L, int index, const HostType& expected);
    [[noreturn]] static void ThrowNilValue(lua_State* L, int index, const HostType& expected);
};

// ---- Templates ----

namespace LuaStaticDetail
{
template <class T> struct IsObjectHolder : std::false_type
{
};
template <class T> struct IsObjectHolder<Ostrel::Handle<T>> : std::true_type
{
};
template <class T> struct IsObjectHolder<std::shared_ptr<T>> : std::true_type
{
};
} // namespace LuaStaticDetail

template <LuaEngineClass T> int LuaStatic::AddSceneObject2Lua(lua_State* L, T* object)
{
    if (object == nullptr || object->IsDestroyed())
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    return PushEngineObject(L, *object, TypeOf<T>());
}

template <LuaHostClass T> int LuaStatic::AddSceneObject2Lua(lua_State* L, const std::shared_ptr<T>& object)
{
    if (object == nullptr)
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    const HostObject* hostObject = object.get();
    // The maps hold a share of every object that has a handle, so an object
    // that nobody else shares (one just made) has none: no look-up needed.
    if (object.use_count() > 1 && PushExisting(L, ObjectRef::KeyOf(hostObject)))
        return 1;
    return PushNewHandle(L, ObjectRef(std::static_pointer_cast<HostObject>(object)),
                         hostObject->GetHostType());
}

template <class T> const HostType& LuaStatic::ExpectedType()
{
    if constexpr (std::is_same_v<T, HostValue>)
        return TypeOf<HostObject>();
    else
        return TypeOf<T>();
}

template <class T> LuaCheckResult<T> LuaStatic::CheckObj(lua_State* L, int index)
{
    const int luaType = LuaDLL::lua_type(L, index);
    if (luaType == LUA_TUSERDATA)
    {
        const ObjMap::Entry* found = m_objs.Find(LuaDLL::lua_touserdata(L, index));
        if (found == nullptr)
            ThrowInvalidUserdata(L, index, ExpectedType<T>());
        return FromEntry<T>(L, index, found->second);
    }
    if (luaType == LUA_TFUNCTION)
    {
        if constexpr (std::is_same_v<T, HostValue>)
            return HostValue(LuaDelegate::ForFunction(L, index));
        else if constexpr (LuaHostClass<T> && std::is_base_of_v<T, LuaDelegate>)
            return LuaDelegate::ForFunction(L, index);
        else
            ThrowWrongHostType(L, index, ExpectedType<T>(), &TypeOf<LuaDelegate>());
    }
    ThrowWrongLuaType(L, index, ExpectedType<T>(), luaType);
}

template <LuaHostClass T> T* LuaStatic::CheckHostObj(lua_State* L, int index)
{
    const int luaType = LuaDLL::lua_type(L, index);
    if (luaType != LUA_TUSERDATA)
        ThrowWrongLuaType(L, index, TypeOf<T>(), luaType);
    const ObjMap::Entry* found = m_objs.Find(LuaDLL::lua_touserdata(L, index));
    if (found == nullptr)
        ThrowInvalidUserdata(L, index, TypeOf<T>());
    return HostFromEntry<T>(L, index, found->second);
}

template <class T>
requires(!LuaValueType<T> && !std::is_same_v<T, HostValue>) T& LuaStatic::CheckRequiredObj(lua_State* L,
                                                                                           int index)
{
    T* object = nullptr;
    if constexpr (LuaHostClass<T>)
        object = CheckHostObj<T>(L, index);
    else
        object = CheckObj<T>(L, index);
    if (object == nullptr)
        ThrowNullObject(index, TypeOf<T>());
    return *object;
}

template <LuaHostClass T> T* LuaStatic::HostFromEntry(lua_State* L, int index, const ObjEntry& entry)
{
    HostObject* hostObject = entry.object.GetHostObject().get();
    if (hostObject == nullptr && entry.object.IsNull())
        return nullptr;
    if (hostObject != nullptr)
    {
        if (entry.type->IsSubtypeOf(TypeOf<T>()))
            return static_cast<T*>(hostObject);
        if (T* cast = dynamic_cast<T*>(hostObject))
            return cast;
    }
    ThrowWrongHostType(L, index, TypeOf<T>(), entry.type);
}

template <class T> LuaCheckResult<T> LuaStatic::OptObj(lua_State* L, int index)
{
    if (LuaDLL::lua_isnoneornil(L, index))
    {
        if constexpr (LuaValueType<T>)
            ThrowNilValue(L, index, TypeOf<T>());
        else
            return LuaCheckResult<T>{};
    }
    return CheckObj<T>(L, index);
}

template <class T> LuaCheckResult<T> LuaStatic::FromEntry(lua_State* L, int index, const ObjEntry& entry)
{
    const ObjectRef& object = entry.object;
    if constexpr (std::is_same_v<T, HostValue>)
    {
        return HostValue(object);
    }
    else if constexpr (LuaEngineClass<T>)
    {
        if (object.GetHostObject() == nullptr)
        {
            Ostrel::Object* engineObject = object.GetEngineObject();
            if (engineObject == nullptr)
                return nullptr;
            // The described chain mirrors the C++ bases, so the cast is exact.
            if (entry.type->IsSubtypeOf(TypeOf<T>()))
                return static_cast<T*>(engineObject);
            if (T* cast = dynamic_cast<T*>(engineObject))
                return cast;
        }
        ThrowWrongHostType(L, index, TypeOf<T>(), entry.type);
    }
    else if constexpr (LuaHostClass<T>)
    {
        T* host = HostFromEntry<T>(L, index, entry);
        return host != nullptr ? std::shared_ptr<T>(object.GetHostObject(), host) : nullptr;
    }
    else if constexpr (LuaInterface<T>)
    {
        if (object.IsNull())
            return nullptr;
        T* cast = object.GetHostObject() != nullptr ? dynamic_cast<T*>(object.GetHostObject().get())
                                                    : dynamic_cast<T*>(object.GetEngineObject());
        if (cast != nullptr)
            return cast;
        ThrowWrongHostType(L, index, TypeOf<T>(), entry.type);
    }
    else
    {
        static_assert(LuaValueType<T>, "CheckObj needs a described type");
        const HostObject* hostObject = object.GetHostObject().get();
        if (hostObject != nullptr && typeid(*hostObject) == typeid(Boxed<T>))
            return static_cast<const Boxed<T>*>(hostObject)->Value();
        ThrowWrongHostType(L, index, TypeOf<T>(), entry.type);
    }
}

template <LuaValueType T> void LuaStatic::PushBoxed(lua_State* L, const T& value)
{
    PushNewHandle(L, ObjectRef(std::make_shared<Boxed<T>>(value)), TypeOf<T>());
}

template <class T> void LuaStatic::AddValue(lua_State* L, const T& value)
{
    if constexpr (std::is_same_v<T, ObjectRef>)
        AddValue(L, HostValue(value));
    else if constexpr (std::is_same_v<T, bool>)
        LuaDLL::lua_pushboolean(L, value);
    else if constexpr (LuaNumberType<T>)
        LuaDLL::lua_pushnumber(L, static_cast<double>(value));
    else if constexpr (std::is_same_v<T, KTString>)
        PushStringToLuaFromHL(L, value);
    else if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>)
    {
        if (value == nullptr)
            LuaDLL::lua_pushnil(L);
        else
            PushText(L, value);
    }
    else if constexpr (std::is_convertible_v<const T&, std::string_view>)
        PushText(L, value);
    else if constexpr (std::is_same_v<T, void*>)
        LuaDLL::lua_pushlightuserdata(L, value);
    else if constexpr (std::is_pointer_v<T> || LuaStaticDetail::IsObjectHolder<T>::value)
        AddSceneObject2Lua(L, value);
    else if constexpr (std::is_same_v<T, Ostrel::Vector2>)
        WriteVector2ToLua(L, value);
    else if constexpr (std::is_same_v<T, Ostrel::Vector3>)
        WriteVector3ToLua(L, value);
    else if constexpr (std::is_same_v<T, Ostrel::Rect>)
        WriteRectToLua(L, value);
    else if constexpr (std::is_same_v<T, Ostrel::Vector4>)
        WriteVector3ToLua(L, value.ToVector3());
    else
        PushBoxed(L, value);
}
