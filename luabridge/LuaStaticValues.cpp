// The value marshalling of LuaStatic: the generic pusher and reader, the
// table, expanded and handle forms of the small value types, lists, maps
// and bytes.
#include "luabridge/ByteArray.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaStatic.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace
{

using Adder = void (*)(lua_State*, const HostObject&);
using Getter = HostValue (*)(lua_State*, int);

// Adapts a typed writer to the common Adder signature, so that one map can hold pushers for
// different value types. The static_cast makes no check of its own: it holds because AddValue
// looks the adder up by the exact dynamic type, and each map entry pairs Boxed<T> with an adder
// for the same T. An entry with a mismatched pair would read the object as the wrong type.
template <class T, void (*Write)(lua_State*, const T&)> void AddBoxed(lua_State* L, const HostObject& object)
{
    Write(L, static_cast<const Boxed<T>&>(object).Value());
}

void WriteVector4AsVector3(lua_State* L, const Ostrel::Vector4& value)
{
    LuaStatic::WriteVector3ToLua(L, value.ToVector3());
}

// The pushers of the boxed values that AddValue pushes in a table form
// rather than as a handle, by the exact C++ type of the value. (Numbers,
// booleans, texts and pointers are held unboxed by HostValue.)
const std::unordered_map<std::type_index, Adder>& SpecialTypeAdders()
{
    // Built on the first call and constant afterwards. The lookup is by exact type, so a boxed
    // type without an entry, such as Color, is not pushed as a table by AddValue but goes on to
    // AddSceneObject2Lua.
    static const std::unordered_map<std::type_index, Adder> s_specialTypeAdderMap{
        {typeid(Boxed<Ostrel::Vector2>), &AddBoxed<Ostrel::Vector2, &LuaStatic::WriteVector2ToLua>},
        {typeid(Boxed<Ostrel::Vector3>), &AddBoxed<Ostrel::Vector3, &LuaStatic::WriteVector3ToLua>},
        {typeid(Boxed<Ostrel::Rect>), &AddBoxed<Ostrel::Rect, &LuaStatic::WriteRectToLua>},
        {typeid(Boxed<Ostrel::Vector4>), &AddBoxed<Ostrel::Vector4, &WriteVector4AsVector3>},
    };
    return s_specialTypeAdderMap;
}

// The counterpart of AddBoxed for reading. T is what the reader returns, not what the marker says:
// the "Vector2" reader returns a Vector3, so GetValue boxes a Vector3 for such a table.
template <class T, T (*Read)(lua_State*, int)> HostValue ReadBoxed(lua_State* L, int index)
{
    return HostValue::Box(Read(L, index));
}

// The readers of marked tables, by marker.
const std::unordered_map<std::string, Getter>& SpecialTableGetters()
{
    static const std::unordered_map<std::string, Getter> s_specialTableGetterMap{
        {"Vector2", &ReadBoxed<Ostrel::Vector3, &LuaStatic::ReadVector2FromLua>},
        {"Vector3", &ReadBoxed<Ostrel::Vector3, &LuaStatic::ReadVector3FromLua>},
        {"Vector4", &ReadBoxed<Ostrel::Vector4, &LuaStatic::ReadVector4FromLua>},
        {"Rect", &ReadBoxed<Ostrel::Rect, &LuaStatic::ReadRectFromLua>},
    };
    return s_specialTableGetterMap;
}

// Calls the global Lua constructor with the components and leaves its one
// result; throws LuaException with the constructor's error otherwise. The
// constructor is read raw, so no metamethod of the globals runs unprotected.
void CallConstructor(lua_State* L, const char* constructor, std::initializer_list<float> components)
{
    // The stack goes from globals to globals, name, then globals, constructor; removing the
    // globals leaves the constructor directly below its arguments, as lua_pcall expects. For a
    // Vector3 of (1, 2, 3) the call sees constructor, 1, 2, 3 and replaces all four with one
    // result.
    LuaDLL::lua_pushglobaltable(L);
    LuaDLL::lua_pushstring(L, constructor);
    LuaDLL::lua_rawget(L, -2);
    LuaDLL::lua_remove(L, -2);
    for (const float component : components)
        LuaDLL::lua_pushnumber(L, component);
    // A missing constructor needs no check of its own: calling nil fails inside lua_pcall and
    // arrives here as an ordinary error.
    if (LuaDLL::lua_pcall(L, static_cast<int>(components.size()), 1, 0) == LUA_OK)
        return;
    // Taken before the pop removes the error value. It is null when the error is neither a string
    // nor a number, for example a table, hence the fallback text below.
    const KTString error = LuaDLL::lua_tostring(L, -1);
    LuaDLL::lua_pop(L, 1);
    throw LuaException(std::string(constructor) + " failed: " + (error != nullptr ? *error : "(no message)"));
}

// The raw field name of the table at index (absolute) as a float; 0 unless
// it is a number.
float ReadField(lua_State* L, int index, const char* name)
{
    // Pushing the name moves the top of the stack, so a relative index would now mean another
    // slot: -1 would be the name itself. Callers therefore convert with lua_absindex first.
    LuaDLL::lua_pushstring(L, name);
    LuaDLL::lua_rawget(L, index);
    // The strict type test means that a numeric string such as "5" counts as 0, just like a
    // missing field.
    const float value = LuaDLL::lua_type(L, -1) == LUA_TNUMBER ? LuaDLL::lua_tofloat(L, -1) : 0.0f;
    LuaDLL::lua_pop(L, 1);
    return value;
}

// Reads the value on top as a list or map element and pops it; its errors
// name the position of the table.
HostValue TakeElement(lua_State* L, int tablePosition)
{
    // Nil becomes an empty HostValue, so a gap in a list keeps its place instead of shifting the
    // later elements.
    if (LuaDLL::lua_isnil(L, -1))
    {
        LuaDLL::lua_pop(L, 1);
        return {};
    }
    try
    {
        // The value is converted while it is still on the stack and popped only afterwards,
        // because popping first could let Lua collect what is being read.
        HostValue value = LuaStatic::GetValue(L, -1);
        LuaDLL::lua_pop(L, 1);
        return value;
    }
    catch (const LuaArgError& e)
    {
        // GetValue reports index -1, which means nothing to the script. The error is raised again
        // with the same text and kind but with the position of the table that holds the element.
        throw LuaArgError(tablePosition, e.what(), e.GetKind());
    }
}

void CheckTable(lua_State* L, int index)
{
    LuaDLL::luaL_checktype(L, index, LUA_TTABLE);
}

} // namespace

// ---- Generic values ----

void LuaStatic::AddValue(lua_State* L, const HostValue& value)
{
    // The kinds are tried one after the other and each branch leaves exactly one value on the
    // stack, nil included. The table writers and the list and map writers below rely on that count
    // when they address their table as -2 or -3.
    if (value.IsNull())
        LuaDLL::lua_pushnil(L);
    else if (const bool* boolean = value.TryGet<bool>())
        LuaDLL::lua_pushboolean(L, *boolean);
    else if (const double* number = value.TryGet<double>())
        LuaDLL::lua_pushnumber(L, *number);
    else if (const KTString* text = value.TryGet<KTString>())
        PushStringToLuaFromHL(L, *text);
    else if (void* const* pointer = value.TryGet<void*>())
        LuaDLL::lua_pushlightuserdata(L, *pointer);
    else if (const ObjectRef* object = value.TryGet<ObjectRef>())
    {
        // The object reference may have no host object behind it; the type lookup is then skipped,
        // since typeid on a null pointer's target would throw.
        if (const HostObject* hostObject = object->GetHostObject().get())
        {
            const auto& adders = SpecialTypeAdders();
            // typeid of the dereferenced object gives its dynamic type, so the match is on the
            // boxed type itself and not on HostObject.
            const auto adder = adders.find(std::type_index(typeid(*hostObject)));
            if (adder != adders.end())
            {
                adder->second(L, *hostObject);
                return;
            }
        }
        AddSceneObject2Lua(L, *object);
    }
}

HostValue LuaStatic::GetValue(lua_State* L, int index)
{
    // Switching on the actual type keeps numbers and strings apart: "5" stays a text here although
    // lua_tonumber would accept it. Functions, threads and a missing argument have no case and end
    // in the default error.
    switch (LuaDLL::lua_type(L, index))
    {
    case LUA_TNIL:
        return {};
    case LUA_TBOOLEAN:
        return HostValue(LuaDLL::lua_toboolean(L, index));
    case LUA_TLIGHTUSERDATA:
        return HostValue::Pointer(LuaDLL::lua_touserdata(L, index));
    case LUA_TNUMBER:
        return HostValue(LuaDLL::lua_tonumber(L, index));
    case LUA_TSTRING:
        return HostValue(LuaDLL::lua_tostring(L, index));
    case LUA_TTABLE:
    {
        // Plain tables are not converted here, since nothing tells a list from a map; callers that
        // expect one use ReadArrayListFromLua or ReadHashtableFromLua. A list that contains a
        // plain table therefore fails on that element.
        const KTString marker = GetTableSpecialType(L, index);
        if (marker == nullptr || marker->empty())
            LuaDLL::luaL_argerror(L, index, "GetObj: table with no wlua special type");
        const auto& getters = SpecialTableGetters();
        const auto getter = getters.find(*marker);
        if (getter == getters.end())
            LuaDLL::luaL_argerror(L, index, "GetObj: table with invalid wlua special type: " + *marker);
        return getter->second(L, index);
    }
    case LUA_TUSERDATA:
    {
        // A full userdata is only a key: the object is found in m_objs by the userdata's address.
        // An address without an entry is an argument error rather than a null result.
        const ObjMap::Entry* found = m_objs.Find(LuaDLL::lua_touserdata(L, index));
        if (found == nullptr)
            LuaDLL::luaL_argerror(L, index, "GetObj: obj not exist");
        return HostValue(found->second.object);
    }
    default:
        LuaDLL::luaL_argerror(L, index, "GetObj: has wrong value type: " + *LuaDLL::luaL_typename(L, index));
    }
}

KTString LuaStatic::GetTableSpecialType(lua_State* L, int index)
{
    // The number of pushed values depends on the path: none without a metatable, two with one.
    // Restoring the saved top covers both.
    const int top = LuaDLL::lua_gettop(L);
    KTString marker;
    if (LuaDLL::lua_getmetatable(L, index))
    {
        LuaDLL::lua_pushstring(L, "__wlua_sp_type");
        // A raw read, so the marker must sit in the metatable itself; one reachable only through
        // the metatable's own __index is not found, and no script code runs.
        LuaDLL::lua_rawget(L, -2);
        const int type = LuaDLL::lua_type(L, -1);
        // Any other type leaves the marker null, which GetValue treats like a table without a
        // marker. lua_tostring may turn a number into a string in place, but only in the stack
        // copy, not in the metatable.
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
            marker = LuaDLL::lua_tostring(L, -1);
    }
    LuaDLL::lua_settop(L, top);
    return marker;
}

void LuaStatic::PushStringToLuaFromHL(lua_State* L, const KTString& text)
{
    // A null text becomes nil while an empty one becomes "", so the two stay distinct in Lua.
    if (text == nullptr)
        LuaDLL::lua_pushnil(L);
    else
        LuaDLL::lua_pushstring(L, text);
}

void LuaStatic::PushText(lua_State* L, std::string_view text)
{
    // Cuts at the first zero byte, so that "ab\0cd" is pushed as "ab". Without a zero byte find
    // gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    // The length is passed explicitly because a string_view need not end in a zero byte.
    LuaDLL::lua_pushlstring(L, text.data(), static_cast<int>(text.size()));
}

// ---- Table forms ----

Ostrel::Vector3 LuaStatic::ReadVector2FromLua(lua_State* L, int index)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!wlua_ReadVector2FromLua(L, index, &x, &y))
        ThrowWrongLuaType(L, index, TypeOf<Ostrel::Vector2>(), LuaDLL::lua_type(L, index));
    // The result is a Vector3 with z set to 0, so callers that want two components must take x and
    // y from it.
    return {x, y, 0.0f};
}

Ostrel::Vector3 LuaStatic::ReadVector3FromLua(lua_State* L, int index)
{
    Ostrel::Vector3 v;
    if (!wlua_ReadVector3FromLua(L, index, &v.x, &v.y, &v.z))
        ThrowWrongLuaType(L, index, TypeOf<Ostrel::Vector3>(), LuaDLL::lua_type(L, index));
    return v;
}

Ostrel::Vector4 LuaStatic::ReadVector4FromLua(lua_State* L, int index)
{
    Ostrel::Vector4 v;
    if (!wlua_ReadVector4FromLua(L, index, &v.x, &v.y, &v.z, &v.w))
        ThrowWrongLuaType(L, index, TypeOf<Ostrel::Vector4>(), LuaDLL::lua_type(L, index));
    return v;
}

Ostrel::Rect LuaStatic::ReadRectFromLua(lua_State* L, int index)
{
    if (!LuaDLL::lua_istable(L, index))
        ThrowWrongLuaType(L, index, TypeOf<Ostrel::Rect>(), LuaDLL::lua_type(L, index));
    // Fixed before the first ReadField, which pushes onto the stack. Fields that are missing or
    // not numbers give 0, so an empty table reads as a rectangle of zeros rather than failing.
    index = LuaDLL::lua_absindex(L, index);
    return {ReadField(L, index, "x"), ReadField(L, index, "y"), ReadField(L, index, "width"),
            ReadField(L, index, "height")};
}

Ostrel::Color LuaStatic::ReadColorFromLua(lua_State* L, int index)
{
    if (!LuaDLL::lua_istable(L, index))
        ThrowWrongLuaType(L, index, TypeOf<Ostrel::Color>(), LuaDLL::lua_type(L, index));
    // As for Rect, and the same default applies to "a": a table with only r, g and b reads with
    // alpha 0.
    index = LuaDLL::lua_absindex(L, index);
    return {ReadField(L, index, "r"), ReadField(L, index, "g"), ReadField(L, index, "b"),
            ReadField(L, index, "a")};
}

void LuaStatic::WriteVector2ToLua(lua_State* L, const Ostrel::Vector2& value)
{
    // The constructor's result is left on the stack as one value, in contrast to
    // ExpandWriteVector2ToLua, which leaves two.
    CallConstructor(L, "_Vector2Ctor_", {value.x, value.y});
}

void LuaStatic::WriteVector3ToLua(lua_State* L, const Ostrel::Vector3& value)
{
    CallConstructor(L, "_Vector3Ctor_", {value.x, value.y, value.z});
}

void LuaStatic::WriteVector4ToLua(lua_State* L, const Ostrel::Vector4& value)
{
    CallConstructor(L, "_Vector4Ctor_", {value.x, value.y, value.z, value.w});
}

void LuaStatic::WriteRectToLua(lua_State* L, const Ostrel::Rect& value)
{
    CallConstructor(L, "_RectCtor_", {value.x, value.y, value.width, value.height});
}

void LuaStatic::WriteColorToLua(lua_State* L, const Ostrel::Color& value)
{
    CallConstructor(L, "_ColorCtor_", {value.r, value.g, value.b, value.a});
}

// ---- Expanded forms ----

Ostrel::Vector2 LuaStatic::ExpandReadVector2FromLua(lua_State* L, int index)
{
    // The expanded form takes one stack slot per component: with index 3, x comes from slot 3 and
    // y from slot 4, and the next argument starts at 5. A caller has to advance by the component
    // count, not by one.
    return {LuaDLL::lua_tofloat(L, index), LuaDLL::lua_tofloat(L, index + 1)};
}

Ostrel::Vector3 LuaStatic::ExpandReadVector3FromLua(lua_State* L, int index)
{
    return {LuaDLL::lua_tofloat(L, index), LuaDLL::lua_tofloat(L, index + 1),
            LuaDLL::lua_tofloat(L, index + 2)};
}

Ostrel::Vector4 LuaStatic::ExpandReadVector4FromLua(lua_State* L, int index)
{
    return {LuaDLL::lua_tofloat(L, index), LuaDLL::lua_tofloat(L, index + 1),
            LuaDLL::lua_tofloat(L, index + 2), LuaDLL::lua_tofloat(L, index + 3)};
}

Ostrel::Rect LuaStatic::ExpandReadRectFromLua(lua_State* L, int index)
{
    // The order is x, y, width, height, the same as in ExpandWriteRectToLua; the two must change
    // together.
    return {LuaDLL::lua_tofloat(L, index), LuaDLL::lua_tofloat(L, index + 1),
            LuaDLL::lua_tofloat(L, index + 2), LuaDLL::lua_tofloat(L, index + 3)};
}

Ostrel::Color LuaStatic::ExpandReadColorFromLua(lua_State* L, int index)
{
    return {LuaDLL::lua_tofloat(L, index), LuaDLL::lua_tofloat(L, index + 1),
            LuaDLL::lua_tofloat(L, index + 2), LuaDLL::lua_tofloat(L, index + 3)};
}

Ostrel::Quaternion LuaStatic::ExpandReadQuaternionFromLua(lua_State* L, int index)
{
    return {LuaDLL::lua_tofloat(L, index), LuaDLL::lua_tofloat(L, index + 1),
            LuaDLL::lua_tofloat(L, index + 2), LuaDLL::lua_tofloat(L, index + 3)};
}

void LuaStatic::ExpandWriteVector2ToLua(lua_State* L, const Ostrel::Vector2& value)
{
    // Pushed in component order, so x lies deepest and becomes the first of the Lua results. A
    // bound function that returns this form must count two results.
    LuaDLL::lua_pushnumber(L, value.x);
    LuaDLL::lua_pushnumber(L, value.y);
}

void LuaStatic::ExpandWriteVector3ToLua(lua_State* L, const Ostrel::Vector3& value)
{
    LuaDLL::lua_pushnumber(L, value.x);
    LuaDLL::lua_pushnumber(L, value.y);
    LuaDLL::lua_pushnumber(L, value.z);
}

void LuaStatic::ExpandWriteVector4ToLua(lua_State* L, const Ostrel::Vector4& value)
{
    LuaDLL::lua_pushnumber(L, value.x);
    LuaDLL::lua_pushnumber(L, value.y);
    LuaDLL::lua_pushnumber(L, value.z);
    LuaDLL::lua_pushnumber(L, value.w);
}

void LuaStatic::ExpandWriteRectToLua(lua_State* L, const Ostrel::Rect& value)
{
    LuaDLL::lua_pushnumber(L, value.x);
    LuaDLL::lua_pushnumber(L, value.y);
    LuaDLL::lua_pushnumber(L, value.width);
    LuaDLL::lua_pushnumber(L, value.height);
}

void LuaStatic::ExpandWriteColorToLua(lua_State* L, const Ostrel::Color& value)
{
    // Four results in the order r, g, b, a, matching ExpandReadColorFromLua.
    LuaDLL::lua_pushnumber(L, value.r);
    LuaDLL::lua_pushnumber(L, value.g);
    LuaDLL::lua_pushnumber(L, value.b);
    LuaDLL::lua_pushnumber(L, value.a);
}

void LuaStatic::ExpandWriteQuaternionToLua(lua_State* L, const Ostrel::Quaternion& value)
{
    LuaDLL::lua_pushnumber(L, value.x);
    LuaDLL::lua_pushnumber(L, value.y);
    LuaDLL::lua_pushnumber(L, value.z);
    LuaDLL::lua_pushnumber(L, value.w);
}

// ---- Lists, maps and bytes ----

HostList LuaStatic::ReadArrayListFromLua(lua_State* L, int index)
{
    // Made absolute first because each element read pushes onto the stack, which would shift a
    // relative index.
    index = LuaDLL::lua_absindex(L, index);
    CheckTable(L, index);
    // The raw length ignores __len and is taken once, so a metamethod that changes the table
    // during the reads does not change how many elements are read. Keys outside 1 to count, such
    // as names, are left out.
    const int count = LuaDLL::lua_rawlen(L, index);
    HostList list;
    list.reserve(static_cast<std::size_t>(count));
    // Pushes nothing when there is no metatable, so the raw branch needs no clean-up; otherwise
    // the metatable is on top and is popped below.
    if (!LuaDLL::lua_getmetatable(L, index))
    {
        // No metamethod can run: the raw reads give what lua_gettable would.
        for (int i = 1; i <= count; ++i)
        {
            LuaDLL::lua_rawgeti(L, index, i);
            list.push_back(TakeElement(L, index));
        }
        return list;
    }
    LuaDLL::lua_pop(L, 1);
    // The element reads may run metamethods, which may raise: they run in a
    // protected call, so that a Lua error cannot skip this frame's list.
    LuaDLL::lua_pushvalue(L, index);
    // The table copy pushed above is the single argument and no result is expected, because the
    // elements reach the caller through the captured list. The captured index serves only to name
    // the table's position in errors: inside the call it does not address the table.
    LuaProtectedCall(L, 1, 0,
                     [&list, count, index](lua_State* L)
                     {
                         for (int i = 1; i <= count; ++i)
                         {
                             LuaDLL::lua_pushinteger(L, i);
                             // The protected function has its own stack frame, in which the table
                             // is argument 1. lua_gettable replaces the key with the element,
                             // which TakeElement then pops, so each round ends at the same height.
                             LuaDLL::lua_gettable(L, 1);
                             list.push_back(TakeElement(L, index));
                         }
                         return 0;
                     });
    return list;
}

void LuaStatic::WriteArrayListToLua(lua_State* L, const HostList& list)
{
    // Preallocates the array part, which spares Lua from growing it while the elements are added.
    LuaDLL::lua_createtable(L, static_cast<int>(list.size()), 0);
    int key = 0;
    for (const HostValue& element : list)
    {
        AddValue(L, element);
        // With the element on top the table is at -2, and the store pops the element. Keys start
        // at 1. A null element stores nil, so the list 5, null, 7 sets keys 1 and 3 and leaves 2
        // absent.
        LuaDLL::lua_rawseti(L, -2, ++key);
    }
}

HostMap LuaStatic::ReadHashtableFromLua(lua_State* L, int index)
{
    index = LuaDLL::lua_absindex(L, index);
    CheckTable(L, index);
    HostMap map;
    // Nil is the starting key of lua_next. On each round it replaces the key with the next key and
    // value, and at the end it pops the key and pushes nothing, so the stack is back to its
    // original height.
    LuaDLL::lua_pushnil(L);
    while (LuaDLL::lua_next(L, index))
    {
        // The value is on top and the key below it, so the value must be taken first; that brings
        // the key to the top for the copy.
        HostValue value = TakeElement(L, index);
        // The key stays for lua_next: read a copy.
        LuaDLL::lua_pushvalue(L, -1);
        HostValue key = TakeElement(L, index);
        // Should two Lua keys convert to equal host keys, the one visited later wins. Lua does not
        // define the order of the visit.
        map.insert_or_assign(std::move(key), std::move(value));
    }
    return map;
}

void LuaStatic::WriteHashtableToLua(lua_State* L, const HostMap& map)
{
    LuaDLL::lua_createtable(L, 0, static_cast<int>(map.size()));
    for (const auto& [key, value] : map)
    {
        AddValue(L, key);
        // Tested on what was pushed rather than on the host key, because AddValue also pushes nil
        // for a null text. Lua accepts neither nil nor NaN as a key and lua_rawset would raise an
        // error, so such entries are left out.
        const int keyType = LuaDLL::lua_type(L, -1);
        if (keyType == LUA_TNIL || (keyType == LUA_TNUMBER && std::isnan(LuaDLL::lua_tonumber(L, -1))))
        {
            LuaDLL::lua_pop(L, 1);
            continue;
        }
        // A null value is pushed as nil, and storing nil leaves the key absent: such an entry does
        // not survive a round trip through Lua.
        AddValue(L, value);
        LuaDLL::lua_rawset(L, -3);
    }
}

std::shared_ptr<const LuaDLL::Bytes> LuaStatic::ReadBytesFromLua(lua_State* L, int index)
{
    switch (LuaDLL::lua_type(L, index))
    {
    case LUA_TUSERDATA:
    {
        // Unlike GetValue, this reports a failed lookup as null instead of an argument error, as
        // it does for userdata that holds something other than a ByteArray and for the types
        // without a case.
        const ObjMap::Entry* found = m_objs.Find(LuaDLL::lua_touserdata(L, index));
        if (found == nullptr)
            return nullptr;
        const auto* byteArray = dynamic_cast<const ByteArray*>(found->second.object.GetHostObject().get());
        return byteArray != nullptr ? byteArray->SharedBytes() : nullptr;
    }
    case LUA_TSTRING:
    case LUA_TNUMBER:
    {
        std::size_t length = 0;
        // The explicit length keeps zero bytes inside the string. A number is turned into its text
        // in place, so the integer 12 gives the two bytes of "12" and the stack slot holds a
        // string afterwards.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(LuaDLL::lua_tolstring(L, index, &length));
        // Copies the bytes, because Lua owns the buffer and may free it once the string is no
        // longer referenced. An empty string gives an empty array, not null.
        return std::make_shared<const LuaDLL::Bytes>(bytes, bytes + length);
    }
    default:
        return nullptr;
    }
}
