// LuaBind: the binder of the bound classes. A class is described once, next
// to its code, by its descriptor and the list of its Lua members; from that
// list come the Lua C functions of its class table and the metadata the
// reflection path reads:
//
//     KT_BIND_CLASS(TestClass, HostObject, "TestNamespace.TestClass", true,
//                   LuaBind::Ctor<TestClass, Ostrel::Rect>(),           // "TestClass"
//                   LuaBind::Method<&TestClass::Echo>("Echo"),
//                   LuaBind::Method<&TestClass::EchoTwice>("Echo"),      // "Echo_2"
//                   LuaBind::StaticMethod<&TestClass::StaticEcho>("StaticEcho"),
//                   LuaBind::Property<&TestClass::GetColor, &TestClass::SetColor>("myColor"),
//                   LuaBind::Field<&TestClass::m_count>("count"),        // get_/set_count
//                   LuaBind::StaticField<&TestClass::s_name>("name"),
//                   LuaBind::Extension<&TestClassExtensions::ToDesc>("ToDesc"),
//                   LuaBind::Function("TestClassEx", &LuaCFunction<&TestClassExBody>),
//                   LuaBind::ReflectionOnly(LuaBind::Method<&TestClass::Hidden>("Hidden")));
//
// Naming: a method keeps its name, its second, third ... overload (by name,
// in list order, constructors included) gets "_2", "_3" ...; properties and
// fields give "get_X" and "set_X" (a getter or setter given as nullptr, or a
// const field, gives none); constructors take the class's short name.
// Every member with a vector, rectangle, colour or rotation among its
// parameters or its result also gets an "expand_" form right after it, in
// which each such value travels as its plain numbers.
//
// Every generated function: self (instance members and extensions) at 1 by
// the typed object check, a null or destroyed self the bridge's
// argument-null error (LuaStatic::CheckRequiredObj), except for an
// extension or object-first accessor that takes an engine object by pointer:
// there a nil, null or destroyed self reaches the function as null, for its
// own null test;
// then each argument at its position with the check of its C++ type
// (T& is a by-reference parameter, read at its position; LuaOut<T>& an
// output parameter, which takes no position; LuaTruth a boolean read as Lua
// truth, where bool takes a boolean only); the host call; the result,
// then every by-reference and output parameter in order. A value-type self
// of a non-const member is written back into its handle. Failures are
// thrown and become Lua errors at the trampoline (LuaCFunction.h).
//
// Every method, accessor and constructor also gets its reflection invoker
// (HostMember::invoke): the same host call over host values in the
// reflection path's forms (ReflectionValue), the by-reference and output
// values written back into their slots. Extensions and hand-written
// functions have none.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaTruth.h"
#include "luabridge/reflection/ReflectionValue.h"
#include "util/NullableString.h"

#include <array>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// An output parameter of a bound member: no Lua argument; its final value
// is a result.
template <class T> struct LuaOut
{
    T value{};
};

// A member called on a null or destroyed object.
class NullReferenceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace LuaBind
{
namespace Detail
{

template <class T> using Plain = std::remove_cvref_t<T>;

template <class T> struct IsSharedPtr : std::false_type
{
};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type
{
};
template <class T> struct IsHandle : std::false_type
{
};
template <class T> struct IsHandle<Ostrel::Handle<T>> : std::true_type
{
    using Held = T;
};
template <class T> struct IsOut : std::false_type
{
};
template <class T> struct IsOut<LuaOut<T>> : std::true_type
{
};

// The number of plain numbers a value has in the expanded form; 0 when it
// has no expanded form.
template <class T> inline constexpr int kExpandWidth = 0;
template <> inline constexpr int kExpandWidth<Ostrel::Vector2> = 2;
template <> inline constexpr int kExpandWidth<Ostrel::Vector3> = 3;
template <> inline constexpr int kExpandWidth<Ostrel::Vector4> = 4;
template <> inline constexpr int kExpandWidth<Ostrel::Rect> = 4;
template <> inline constexpr int kExpandWidth<Ostrel::Color> = 4;
template <> inline constexpr int kExpandWidth<Ostrel::Quaternion> = 4;

template <class T>
inline constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;

template <class T> struct IsVector : std::false_type
{
};
template <class T> struct IsVector<std::vector<T>> : std::true_type
{
};
template <class T> struct IsStdList : std::false_type
{
};
template <class T> struct IsStdList<std::list<T>> : std::true_type
{
};
template <class T> struct IsContainer : std::bool_constant<IsVector<T>::value || IsStdList<T>::value>
{
};
template <class K, class V> struct IsContainer<std::map<K, V>> : std::true_type
{
};
// std::vector<HostValue> is the general list (HostList), read from a table.
template <class T> inline constexpr bool kIsContainer = IsContainer<T>::value && !std::is_same_v<T, HostList>;

// What a read argument is kept as while the host call runs.
template <class T> struct StorageOf
{
    using type = T;
};
template <> struct StorageOf<std::string_view>
{
    using type = std::string;
};
template <class T> using Storage = typename StorageOf<T>::type;

// ---- One plain value ----

template <class T, bool Expand> constexpr int SlotsOf()
{
    return Expand && kExpandWidth<T> > 0 ? kExpandWidth<T> : 1;
}

template <class T> constexpr HostParam ParamOf(HostParamMode mode = HostParamMode::In)
{
    using K = HostValueKind;
    K kind = K::Any;
    const HostType* type = nullptr;
    if constexpr (std::is_void_v<T>)
        kind = K::Void;
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, LuaTruth>)
        kind = K::Bool;
    else if constexpr (std::is_enum_v<T>)
        kind = K::Enum;
    else if constexpr (std::is_integral_v<T>)
    {
        constexpr bool s = std::is_signed_v<T>;
        kind = sizeof(T) == 1   ? (s ? K::Int8 : K::UInt8)
               : sizeof(T) == 2 ? (s ? K::Int16 : K::UInt16)
               : sizeof(T) == 4 ? (s ? K::Int32 : K::UInt32)
                                : (s ? K::Int64 : K::UInt64);
    }
    else if constexpr (std::is_same_v<T, float>)
        kind = K::Float;
    else if constexpr (std::is_same_v<T, double>)
        kind = K::Double;
    else if constexpr (kIsText<T> || std::is_same_v<T, KTString>)
        kind = K::String;
    else if constexpr (std::is_same_v<T, Ostrel::Vector2>)
        kind = K::Vector2;
    else if constexpr (std::is_same_v<T, Ostrel::Vector3>)
        kind = K::Vector3;
    else if constexpr (std::is_same_v<T, Ostrel::Vector4>)
        kind = K::Vector4;
    else if constexpr (std::is_same_v<T, Ostrel::Rect>)
        kind = K::Rect;
    else if constexpr (std::is_same_v<T, Ostrel::Color>)
        kind = K::Color;
    else if constexpr (std::is_same_v<T, Ostrel::Quaternion>)
        kind = K::Quaternion;
    else if constexpr (std::is_same_v<T, HostList>)
        kind = K::List;
    else if constexpr (std::is_same_v<T, HostMap>)
        kind = K::Map;
    else if constexpr (std::is_same_v<T, HostValue>)
        kind = K::Any;
    else if constexpr (std::is_same_v<T, const HostType*>)
        kind = K::Object, type = &HostTypeOf<HostTypeObject>::info;
    else if constexpr (kIsContainer<T>)
    {
        // The described base of the container's type (see typeOf).
        kind = K::Object;
        if constexpr (IsVector<T>::value)
            type = &HostTypeOf<HostArray>::info;
        else if constexpr (IsStdList<T>::value)
            type = &HostTypeOf<HostGenericList>::info;
        else
            type = &HostTypeOf<HostDictionary>::info;
    }
    else if constexpr (std::is_pointer_v<T>)
        kind = K::Object, type = &HostTypeOf<std::remove_cv_t<std::remove_pointer_t<T>>>::info;
    else if constexpr (IsSharedPtr<T>::value)
        kind = K::Object, type = &HostTypeOf<std::remove_cv_t<typename T::element_type>>::info;
    else if constexpr (IsHandle<T>::value)
        kind = K::Object, type = &HostTypeOf<std::remove_cv_t<typename IsHandle<T>::Held>>::info;
    else
        kind = K::Value, type = &HostTypeOf<T>::info;
    const HostType& (*typeOf)() = nullptr;
    if constexpr (!std::is_void_v<T>)
        typeOf = &ReflectionValue::FullTypeOf<T>;
    return HostParam{kind, type, mode, typeOf};
}

template <class T, bool Expand> Storage<T> ReadValue(lua_State* L, int index)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        // Only a boolean: a number, nil or a missing argument is the type
        // error naming "boolean".
        LuaDLL::luaL_checktype(L, index, LUA_TBOOLEAN);
        return LuaDLL::lua_toboolean(L, index);
    }
    else if constexpr (std::is_same_v<T, LuaTruth>)
        return LuaTruth(LuaDLL::lua_toboolean(L, index));
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(LuaDLL::luaL_checklong(L, index));
    else if constexpr (std::is_integral_v<T>)
    {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>))
            return static_cast<T>(LuaDLL::luaL_checkinteger(L, index));
        else
            return static_cast<T>(LuaDLL::luaL_checklong(L, index));
    }
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(LuaDLL::luaL_checknumber(L, index));
    else if constexpr (std::is_same_v<T, KTString>)
        return LuaStatic::CheckNullableString(L, index);
    else if constexpr (kIsText<T>)
        return std::string(*LuaDLL::luaL_checkstring(L, index));
    else if constexpr (std::is_same_v<T, Ostrel::Vector2>)
    {
        if constexpr (Expand)
            return LuaStatic::ExpandReadVector2FromLua(L, index);
        else
        {
            const Ostrel::Vector3 v = LuaStatic::ReadVector2FromLua(L, index);
            return Ostrel::Vector2(v.x, v.y);
        }
    }
    else if constexpr (std::is_same_v<T, Ostrel::Vector3>)
        return Expand ? LuaStatic::ExpandReadVector3FromLua(L, index)
                      : LuaStatic::ReadVector3FromLua(L, index);
    else if constexpr (std::is_same_v<T, Ostrel::Vector4>)
        return Expand ? LuaStatic::ExpandReadVector4FromLua(L, index)
                      : LuaStatic::ReadVector4FromLua(L, index);
    else if constexpr (std::is_same_v<T, Ostrel::Rect>)
        return Expand ? LuaStatic::ExpandReadRectFromLua(L, index) : LuaStatic::ReadRectFromLua(L, index);
    else if constexpr (std::is_same_v<T, Ostrel::Color>)
    {
        if constexpr (Expand)
            return LuaStatic::ExpandReadColorFromLua(L, index);
        else if (LuaDLL::lua_type(L, index) == LUA_TUSERDATA) // a colour made by its constructor
            return LuaStatic::CheckObj<Ostrel::Color>(L, index);
        else
            return LuaStatic::ReadColorFromLua(L, index);
    }
    else if constexpr (std::is_same_v<T, Ostrel::Quaternion>)
    {
        if constexpr (Expand)
            return LuaStatic::ExpandReadQuaternionFromLua(L, index);
        else
            return LuaStatic::CheckObj<Ostrel::Quaternion>(L, index);
    }
    else if constexpr (std::is_same_v<T, HostList>)
        return LuaStatic::ReadArrayListFromLua(L, index);
    else if constexpr (std::is_same_v<T, HostMap>)
        return LuaStatic::ReadHashtableFromLua(L, index);
    else if constexpr (std::is_same_v<T, HostValue>)
        return LuaStatic::GetValue(L, index);
    else if constexpr (std::is_same_v<T, const HostType*>)
    {
        const std::shared_ptr<HostTypeObject> type = LuaStatic::OptObj<HostTypeObject>(L, index);
        return type != nullptr ? &type->Type() : nullptr;
    }
    else if constexpr (std::is_same_v<T, LuaDLL::Bytes>)
    {
        // Binary input through the byte reader: a Lua string or a
        // ByteArray; any other value as any other array.
        if (const std::shared_ptr<const LuaDLL::Bytes> bytes = LuaStatic::ReadBytesFromLua(L, index))
            return *bytes;
        const HostValue value =
            LuaStatic::OptObj<HostObject>(L, index) != nullptr ? LuaStatic::GetValue(L, index) : HostValue();
        return ReflectionValue::From<T>(value);
    }
    else if constexpr (kIsContainer<T>)
    {
        // Arrays, lists and maps cross as handles of the reflection path's
        // containers.
        const HostValue value =
            LuaStatic::OptObj<HostObject>(L, index) != nullptr ? LuaStatic::GetValue(L, index) : HostValue();
        return ReflectionValue::From<T>(value);
    }
    else if constexpr (std::is_pointer_v<T>)
        return LuaStatic::OptObj<std::remove_cv_t<std::remove_pointer_t<T>>>(L, index);
    else if constexpr (IsSharedPtr<T>::value)
        return LuaStatic::OptObj<std::remove_cv_t<typename T::element_type>>(L, index);
    else if constexpr (IsHandle<T>::value)
        return T(LuaStatic::OptObj<std::remove_cv_t<typename IsHandle<T>::Held>>(L, index));
    else
        return LuaStatic::CheckObj<T>(L, index);
}

// Pushes one plain value; returns the number of Lua values pushed.
template <class T, bool Expand> int PushValue(lua_State* L, const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        LuaDLL::lua_pushboolean(L, value);
    else if constexpr (std::is_enum_v<T>)
        LuaDLL::lua_pushinteger(L, static_cast<std::int64_t>(value));
    else if constexpr (std::is_integral_v<T>)
        LuaDLL::lua_pushinteger(L, static_cast<std::int64_t>(value));
    else if constexpr (std::is_floating_point_v<T>)
        LuaDLL::lua_pushnumber(L, static_cast<double>(value));
    else if constexpr (std::is_same_v<T, KTString>)
        LuaStatic::PushStringToLuaFromHL(L, value);
    else if constexpr (kIsText<T>)
        LuaDLL::lua_pushlstring(L, value.data(), static_cast<int>(value.size()));
    else if constexpr (std::is_same_v<T, const char*>)
    {
        if (value == nullptr)
            LuaDLL::lua_pushnil(L);
        else
            LuaDLL::lua_pushstring(L, value);
    }
    else if constexpr (kExpandWidth<T> > 0 && Expand)
    {
        if constexpr (std::is_same_v<T, Ostrel::Vector2>)
            LuaStatic::ExpandWriteVector2ToLua(L, value);
        else if constexpr (std::is_same_v<T, Ostrel::Vector3>)
            LuaStatic::ExpandWriteVector3ToLua(L, value);
        else if constexpr (std::is_same_v<T, Ostrel::Vector4>)
            LuaStatic::ExpandWriteVector4ToLua(L, value);
        else if constexpr (std::is_same_v<T, Ostrel::Rect>)
            LuaStatic::ExpandWriteRectToLua(L, value);
        else if constexpr (std::is_same_v<T, Ostrel::Color>)
            LuaStatic::ExpandWriteColorToLua(L, value);
        else
            LuaStatic::ExpandWriteQuaternionToLua(L, value);
        return kExpandWidth<T>;
    }
    else if constexpr (std::is_same_v<T, Ostrel::Vector4>)
        LuaStatic::WriteVector4ToLua(L, value);
    else if constexpr (std::is_same_v<T, Ostrel::Color>)
        LuaStatic::WriteColorToLua(L, value);
    else if constexpr (std::is_same_v<T, HostList>)
        LuaStatic::WriteArrayListToLua(L, value);
    else if constexpr (std::is_same_v<T, HostMap>)
        LuaStatic::WriteHashtableToLua(L, value);
    else if constexpr (std::is_same_v<T, const HostType*> || kIsContainer<T>)
        ReflectionValue::PushObject(L, ReflectionValue::To<T>(value));
    else
        LuaStatic::AddValue(L, value);
    return 1;
}

// ---- Parameters ----

template <class T> struct OutValue
{
    using type = void;
};
template <class T> struct OutValue<LuaOut<T>>
{
    using type = T;
};

// A declared parameter P: how it is read, passed and given back.
template <class P, bool Expand> struct Param
{
    using Value = Plain<P>;
    static constexpr bool kOut = IsOut<Value>::value;
    static constexpr bool kRef =
        !kOut && std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
    // The value as Lua sees it (the inner value of an output parameter).
    using Inner = std::conditional_t<kOut, typename OutValue<Value>::type, Value>;
    static constexpr int kSlots = kOut ? 0 : SlotsOf<Value, Expand>();
    static constexpr bool kExpandable = kExpandWidth<Inner> > 0;
    using Kept = std::conditional_t<kOut, Value, Storage<Value>>;

    static Kept Read(lua_State* L, int index)
    {
        if constexpr (kOut)
            return Value{};
        else
            return ReadValue<Value, Expand>(L, index);
    }
    static int PushBack(lua_State* L, const Kept& kept)
    {
        if constexpr (kOut)
            return PushValue<Inner, Expand>(L, kept.value);
        else if constexpr (kRef)
            return PushValue<Value, Expand>(L, kept);
        else
            return 0;
    }
    static constexpr HostParam Meta()
    {
        return ParamOf<Inner>(kOut ? HostParamMode::Out : kRef ? HostParamMode::Ref : HostParamMode::In);
    }
};

template <bool Expand, class... P> struct Params
{
    // The offset of each parameter's Lua position from the first.
    static constexpr std::array<int, sizeof...(P)> Offsets()
    {
        std::array<int, sizeof...(P)> offsets{};
        [[maybe_unused]] int next = 0;
        [[maybe_unused]] std::size_t i = 0;
        ((offsets[i++] = next, next += Param<P, Expand>::kSlots), ...);
        return offsets;
    }
    static constexpr bool kExpandable = (false || ... || Param<P, false>::kExpandable);
    using Kept = std::tuple<typename Param<P, Expand>::Kept...>;

    template <std::size_t... I>
    static Kept ReadAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>)
    {
        [[maybe_unused]] constexpr std::array<int, sizeof...(P)> offsets = Offsets();
        // A braced list reads left to right, so errors name the first bad argument.
        return Kept{Param<P, Expand>::Read(L, first + offsets[I])...};
    }
    static Kept Read(lua_State* L, int first) { return ReadAll(L, first, std::index_sequence_for<P...>{}); }

    template <std::size_t... I>
    static int PushBackAll([[maybe_unused]] lua_State* L, [[maybe_unused]] const Kept& kept,
                           std::index_sequence<I...>)
    {
        return (0 + ... + Param<P, Expand>::PushBack(L, std::get<I>(kept)));
    }
    static int PushBack(lua_State* L, const Kept& kept)
    {
        return PushBackAll(L, kept, std::index_sequence_for<P...>{});
    }
};

// Calls f with the objects before and the kept arguments, as the declared
// parameters take them.
template <class F, class Kept, std::size_t... I, class... Before>
decltype(auto) Apply(F&& f, Kept& kept, std::index_sequence<I...>, Before&&... before)
{
    return std::invoke(std::forward<F>(f), std::forward<Before>(before)..., std::get<I>(kept)...);
}

// ---- Self ----

// The object at 1 for a member of C: a pointer for engine objects,
// interfaces and host classes, a copy for value types; with Shared, a host
// object as its shared_ptr (for an extension that takes one).
template <class C, bool Shared = false> auto ReadSelf(lua_State* L)
{
    // A host object needs no share of its own: the handle at 1 keeps it.
    if constexpr (LuaValueType<C>)
        return LuaStatic::CheckObj<C>(L, 1);
    else if constexpr (LuaHostClass<C> && Shared)
    {
        std::shared_ptr<C> self = LuaStatic::CheckObj<C>(L, 1);
        if (self == nullptr)
            LuaStatic::ThrowNullObject(1, TypeOf<C>());
        return self;
    }
    else
        return &LuaStatic::CheckRequiredObj<C>(L, 1);
}

// The self of an extension: an engine object taken by pointer may be null
// (its function tests it); everything else as ReadSelf.
template <class C, class S> auto ReadExtensionSelf(lua_State* L)
{
    if constexpr (std::is_pointer_v<S> && !LuaHostClass<C> && !LuaValueType<C>)
        return static_cast<C*>(LuaStatic::OptObj<C>(L, 1));
    else
        return ReadSelf<C, IsSharedPtr<S>::value>(L);
}

// The object a self holder stands for.
template <class S> decltype(auto) Deref(S& self)
{
    if constexpr (std::is_pointer_v<S> || IsSharedPtr<S>::value)
        return (*self);
    else
        return (self);
}

// Writes a changed value-type self back into its handle at 1.
template <class C> void WriteBackSelf(lua_State* L, const C& self)
{
    LuaStatic::ModifyValue(L, 1, ObjectRef(std::make_shared<Boxed<C>>(self)));
}

// Runs the call and pushes its result, if any; returns the number pushed.
template <class R, bool Expand, class Call> int CallAndPush(lua_State* L, Call&& call)
{
    if constexpr (std::is_void_v<R>)
    {
        call();
        return 0;
    }
    else
    {
        decltype(auto) result = call();
        return PushValue<Plain<R>, Expand>(L, result);
    }
}

// ---- Signatures ----

template <class F> struct Signature;
template <class R, class... P> struct Signature<R (*)(P...)>
{
    using Result = R;
    using Self = void;
    static constexpr bool kConst = false;
    template <bool Expand> using Args = Params<Expand, P...>;
    static constexpr bool kExpandable = kExpandWidth<Plain<R>> > 0 || Params<false, P...>::kExpandable;
    static constexpr std::size_t kArity = sizeof...(P);
    static constexpr HostParam kParams[sizeof...(P) + 1] = {Param<P, false>::Meta()..., HostParam{}};
    static constexpr HostSignature kMeta{ParamOf<Plain<R>>(),
                                         std::span<const HostParam>(kParams, sizeof...(P))};
};
template <class R, class... P> struct Signature<R (*)(P...) noexcept> : Signature<R (*)(P...)>
{
};
template <class R, class C, class... P> struct Signature<R (C::*)(P...)> : Signature<R (*)(P...)>
{
    using Self = C;
};
template <class R, class C, class... P> struct Signature<R (C::*)(P...) const> : Signature<R (*)(P...)>
{
    using Self = C;
    static constexpr bool kConst = true;
};
template <class R, class C, class... P> struct Signature<R (C::*)(P...) noexcept> : Signature<R (C::*)(P...)>
{
};
template <class R, class C, class... P>
struct Signature<R (C::*)(P...) const noexcept> : Signature<R (C::*)(P...) const>
{
};

// The plain function type R(P...) of a function or member function pointer.
template <class F> struct PlainFunction;
template <class R, class... P> struct PlainFunction<R (*)(P...)>
{
    using type = R(P...);
};
template <class R, class... P> struct PlainFunction<R (*)(P...) noexcept> : PlainFunction<R (*)(P...)>
{
};
template <class R, class C, class... P> struct PlainFunction<R (C::*)(P...)> : PlainFunction<R (*)(P...)>
{
};
template <class R, class C, class... P>
struct PlainFunction<R (C::*)(P...) const> : PlainFunction<R (*)(P...)>
{
};
template <class R, class C, class... P>
struct PlainFunction<R (C::*)(P...) noexcept> : PlainFunction<R (*)(P...)>
{
};
template <class R, class C, class... P>
struct PlainFunction<R (C::*)(P...) const noexcept> : PlainFunction<R (*)(P...)>
{
};

// ---- Generated bodies ----

template <auto F, bool Expand> struct MethodBody
{
    using Sig = Signature<decltype(F)>;
    using C = typename Sig::Self;
    template <class... P> static int Call(lua_State* L, Params<Expand, P...>*)
    {
        using Args = Params<Expand, P...>;
        auto self = ReadSelf<C>(L);
        typename Args::Kept kept = Args::Read(L, 2);
        const int pushed = CallAndPush<typename Sig::Result, Expand>(
            L,
            [&]() -> decltype(auto) { return Apply(F, kept, std::index_sequence_for<P...>{}, Deref(self)); });
        if constexpr (LuaValueType<C> && !Sig::kConst)
            WriteBackSelf(L, self);
        return pushed + Args::PushBack(L, kept);
    }
    static int Body(lua_State* L)
    {
        return Call(L, static_cast<typename Sig::template Args<Expand>*>(nullptr));
    }
};

template <auto F, bool Expand> struct StaticBody
{
    using Sig = Signature<decltype(F)>;
    template <class... P> static int Call(lua_State* L, Params<Expand, P...>*)
    {
        using Args = Params<Expand, P...>;
        typename Args::Kept kept = Args::Read(L, 1);
        const int pushed = CallAndPush<typename Sig::Result, Expand>(
            L, [&]() -> decltype(auto) { return Apply(F, kept, std::index_sequence_for<P...>{}); });
        return pushed + Args::PushBack(L, kept);
    }
    static int Body(lua_State* L)
    {
        return Call(L, static_cast<typename Sig::template Args<Expand>*>(nullptr));
    }
};

// An extension: a free function whose first parameter is the object (C*,
// C&, const C& or std::shared_ptr<C>), called with the object at 1.
template <auto F, bool Expand> struct ExtensionBody
{
    template <class R, class S, class... P> static int Call(lua_State* L, R (*)(S, P...))
    {
        using Declared = std::remove_pointer_t<Plain<S>>;
        using Object = std::remove_cv_t<typename std::conditional_t<IsSharedPtr<Declared>::value, Declared,
                                                                    std::shared_ptr<Declared>>::element_type>;
        using Args = Params<Expand, P...>;
        auto self = ReadExtensionSelf<Object, Plain<S>>(L);
        typename Args::Kept kept = Args::Read(L, 2);
        const int pushed = CallAndPush<R, Expand>(
            L,
            [&]() -> decltype(auto)
            {
                if constexpr (std::is_pointer_v<Plain<S>> || IsSharedPtr<Plain<S>>::value)
                    return Apply(F, kept, std::index_sequence_for<P...>{}, self);
                else
                    return Apply(F, kept, std::index_sequence_for<P...>{}, Deref(self));
            });
        if constexpr (LuaValueType<Object> && std::is_lvalue_reference_v<S> &&
                      !std::is_const_v<std::remove_reference_t<S>>)
            WriteBackSelf(L, self);
        return pushed + Args::PushBack(L, kept);
    }
    static int Body(lua_State* L) { return Call(L, F); }
};

// A constructed C from the read arguments: brace initialisation for an
// aggregate, which not every compiler builds from parentheses.
template <class C, class... A> C MakeValue(A&... args)
{
    if constexpr (std::is_constructible_v<C, A&...>)
        return C(args...);
    else
        return C{args...};
}
template <class C, class... A> std::shared_ptr<C> MakeShared(A&... args)
{
    if constexpr (std::is_constructible_v<C, A&...>)
        return std::make_shared<C>(args...);
    else
        return std::shared_ptr<C>(new C{args...});
}

template <class C, bool Expand, class... P> struct CtorBody
{
    static int Body(lua_State* L)
    {
        using Args = Params<Expand, P...>;
        typename Args::Kept kept = Args::Read(L, 1);
        if constexpr (LuaHostClass<C>)
        {
            auto make = [](auto&... args) { return MakeShared<C>(args...); };
            return LuaStatic::AddSceneObject2Lua(L, Apply(make, kept, std::index_sequence_for<P...>{}));
        }
        else
        {
            static_assert(LuaValueType<C>, "engine objects are made by a factory (LuaBind::Constructor)");
            auto make = [](auto&... args) { return MakeValue<C>(args...); };
            LuaStatic::AddValue(L, Apply(make, kept, std::index_sequence_for<P...>{}));
            return 1;
        }
    }
};

// The parts of a data member pointer (T C::*) or of a static variable's
// pointer (T*, Class void).
template <class M> struct FieldPointer;
template <class C, class T> struct FieldPointer<T C::*>
{
    using Class = C;
    using Type = T;
};
template <class T> struct FieldPointer<T*>
{
    using Class = void;
    using Type = T;
};

// Accessors over a C++ data member or a static variable.
template <auto M, bool Expand> struct FieldBody
{
    using Pointer = FieldPointer<decltype(M)>;
    using Value = Plain<typename Pointer::Type>;
    static constexpr bool kInstance = !std::is_void_v<typename Pointer::Class>;

    static int Get(lua_State* L)
    {
        if constexpr (kInstance)
        {
            auto self = ReadSelf<typename Pointer::Class>(L);
            return PushValue<Value, Expand>(L, Deref(self).*M);
        }
        else
            return PushValue<Value, Expand>(L, *M);
    }
    static int Set(lua_State* L)
    {
        if constexpr (kInstance)
        {
            auto self = ReadSelf<typename Pointer::Class>(L);
            Deref(self).*M = ReadValue<Value, Expand>(L, 2);
            if constexpr (LuaValueType<typename Pointer::Class>)
                WriteBackSelf(L, self);
        }
        else
            *M = ReadValue<Value, Expand>(L, 1);
        return 0;
    }
};

// ---- Reflection invokers ----

// A declared parameter P on the reflection path: taken from its slot,
// written back to it when by reference or output.
template <class P> struct InvokeParam
{
    using Value = Plain<P>;
    static constexpr bool kOut = IsOut<Value>::value;
    static constexpr bool kRef =
        !kOut && std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
    using Inner = std::conditional_t<kOut, typename OutValue<Value>::type, Value>;
    using Kept = std::conditional_t<kOut, Value, Storage<Value>>;

    static Kept Take(const HostValue& slot)
    {
        if constexpr (kOut)
            return Value{};
        else
            return ReflectionValue::From<Value>(slot);
    }
    static void Give(HostValue& slot, const Kept& kept)
    {
        if constexpr (kOut)
            slot = ReflectionValue::To<Inner>(kept.value);
        else if constexpr (kRef)
            slot = ReflectionValue::To<Value>(kept);
    }
};

[[noreturn]] inline void ThrowInvokeArgumentCount(std::size_t expected, std::size_t given)
{
    throw ReflectionException("the member takes " + std::to_string(expected) + " arguments, got " +
                              std::to_string(given));
}

// The object of an instance member: the host or engine object, or the
// boxed value itself (so that a member changing it changes the box).
template <class C> C& InvokeSelf(const HostValue& self)
{
    if constexpr (LuaValueType<C>)
    {
        const ObjectRef* object = self.TryGet<ObjectRef>();
        auto* boxed = object != nullptr ? dynamic_cast<Boxed<C>*>(object->GetHostObject().get()) : nullptr;
        if (boxed == nullptr)
        {
            if (self.IsNull())
                throw NullReferenceError(std::string(TypeOf<C>().FullName()) + ": the object is null");
            ReflectionValue::ThrowMismatch(self, TypeOf<C>());
        }
        return boxed->Value();
    }
    else
    {
        C* object = ReflectionValue::From<C*>(self);
        if (object == nullptr)
            throw NullReferenceError(std::string(TypeOf<C>().FullName()) +
                                     ": the object is null or destroyed");
        return *object;
    }
}

// Runs the call; its result as a host value (null for none).
template <class R, class Call> HostValue CallAndWrap(Call&& call)
{
    if constexpr (std::is_void_v<R>)
    {
        call();
        return HostValue();
    }
    else
    {
        decltype(auto) result = call();
        return ReflectionValue::To<Plain<R>>(result);
    }
}

// Takes the parameters P... from args, runs call(kept...) and writes the
// by-reference values back.
template <class R, class... P, class Call> HostValue InvokeWith(std::span<HostValue> args, Call&& call)
{
    if (args.size() != sizeof...(P))
        ThrowInvokeArgumentCount(sizeof...(P), args.size());
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        std::tuple<typename InvokeParam<P>::Kept...> kept{InvokeParam<P>::Take(args[I])...};
        HostValue result = CallAndWrap<R>([&]() -> decltype(auto) { return call(std::get<I>(kept)...); });
        (InvokeParam<P>::Give(args[I], std::get<I>(kept)), ...);
        return result;
    }
    (std::index_sequence_for<P...>{});
}

template <auto F> struct Invoker
{
    template <class R, class... P> static HostValue Static(std::span<HostValue> args, R (*)(P...))
    {
        return InvokeWith<R, P...>(args, [](auto&... kept) -> decltype(auto) { return F(kept...); });
    }
    template <class C, class R, class... P>
    static HostValue Member(const HostValue& self, std::span<HostValue> args, R (*)(P...))
    {
        C& object = InvokeSelf<C>(self);
        return InvokeWith<R, P...>(args,
                                   [&](auto&... kept) -> decltype(auto) { return (object.*F)(kept...); });
    }
    // A free function taking the object first (accessors over one).
    template <class R, class S, class... P>
    static HostValue ObjectFirst(const HostValue& self, std::span<HostValue> args, R (*)(S, P...))
    {
        using Declared = std::remove_pointer_t<Plain<S>>;
        if constexpr (IsSharedPtr<Declared>::value)
        {
            using Object = std::remove_cv_t<typename Declared::element_type>;
            InvokeSelf<Object>(self);
            const auto object = ReflectionValue::From<std::shared_ptr<Object>>(self);
            return InvokeWith<R, P...>(args,
                                       [&](auto&... kept) -> decltype(auto) { return F(object, kept...); });
        }
        else
        {
            auto& object = InvokeSelf<std::remove_cv_t<Declared>>(self);
            return InvokeWith<R, P...>(args,
                                       [&](auto&... kept) -> decltype(auto)
                                       {
                                           if constexpr (std::is_pointer_v<Plain<S>>)
                                               return F(&object, kept...);
                                           else
                                               return F(object, kept...);
                                       });
        }
    }

    static HostValue Invoke(const HostValue& self, std::span<HostValue> args)
    {
        using Sig = Signature<decltype(F)>;
        using Plain = typename PlainFunction<decltype(F)>::type;
        if constexpr (!std::is_void_v<typename Sig::Self>)
            return Member<typename Sig::Self>(self, args, static_cast<Plain*>(nullptr));
        else
            return Static(args, static_cast<Plain*>(nullptr));
    }
    static HostValue InvokeObjectFirst(const HostValue& self, std::span<HostValue> args)
    {
        return ObjectFirst(self, args, static_cast<typename PlainFunction<decltype(F)>::type*>(nullptr));
    }
};

template <class C, class... P> HostValue InvokeCtor(const HostValue&, std::span<HostValue> args)
{
    using Made = std::conditional_t<LuaHostClass<C>, std::shared_ptr<C>, C>;
    return InvokeWith<Made, P...>(args,
                                  [](auto&... kept)
                                  {
                                      if constexpr (LuaHostClass<C>)
                                          return MakeShared<C>(kept...);
                                      else
                                          return MakeValue<C>(kept...);
                                  });
}

template <auto M> struct FieldInvoker
{
    using Pointer = FieldPointer<decltype(M)>;
    using Value = Plain<typename Pointer::Type>;
    static constexpr bool kInstance = !std::is_void_v<typename Pointer::Class>;

    static Value& Target(const HostValue& self)
    {
        if constexpr (kInstance)
            return InvokeSelf<typename Pointer::Class>(self).*M;
        else
            return *M;
    }
    static HostValue Get(const HostValue& self, std::span<HostValue> args)
    {
        if (!args.empty())
            ThrowInvokeArgumentCount(0, args.size());
        return ReflectionValue::To<Value>(Target(self));
    }
    static HostValue Set(const HostValue& self, std::span<HostValue> args)
    {
        if (args.size() != 1)
            ThrowInvokeArgumentCount(1, args.size());
        Target(self) = ReflectionValue::From<Value>(args[0]);
        return HostValue();
    }
};

// ---- Declarations ----

// One Lua function a declaration makes.
struct Emitted
{
    std::string_view prefix;
    HostMemberKind kind = HostMemberKind::Function;
    lua_CFunction function = nullptr;
    bool expanded = false;
    const HostSignature* signature = nullptr;
    HostInvoker invoke = nullptr;
};

// A declared member: up to four Lua functions (plain and "expand_", for
// both accessors of a property).
struct Declared
{
    std::string_view name; // empty for a constructor: the class's short name
    bool isStatic = false;
    bool overloadable = false;
    bool registered = true;
    std::array<Emitted, 4> emitted{};
    int count = 0;

    constexpr void Add(std::string_view prefix, HostMemberKind kind, lua_CFunction function, bool expanded,
                       const HostSignature* signature, HostInvoker invoke = nullptr)
    {
        emitted[static_cast<std::size_t>(count++)] =
            Emitted{prefix, kind, function, expanded, signature, invoke};
    }
};

template <auto F, bool Expand> constexpr lua_CFunction CallableBody()
{
    if constexpr (std::is_void_v<typename Signature<decltype(F)>::Self>)
        return &LuaCFunction<&StaticBody<F, Expand>::Body>;
    else
        return &LuaCFunction<&MethodBody<F, Expand>::Body>;
}

// An accessor's Lua function: a member function, a static function, or a
// free function that takes the object first (one parameter more than a
// static accessor of the kind has).
template <auto F, HostMemberKind Kind>
inline constexpr bool kTakesObjectFirst = std::is_void_v<typename Signature<decltype(F)>::Self> &&
                                          (Signature<decltype(F)>::kArity ==
                                           (Kind == HostMemberKind::Getter ? 1u : 2u));

template <auto F, bool Expand, HostMemberKind Kind> constexpr lua_CFunction AccessorBody()
{
    if constexpr (kTakesObjectFirst<F, Kind>)
        return &LuaCFunction<&ExtensionBody<F, Expand>::Body>;
    else
        return CallableBody<F, Expand>();
}

template <auto F, HostMemberKind Kind>
inline constexpr bool kIsStaticAccessor =
    std::is_void_v<typename Signature<decltype(F)>::Self> && !kTakesObjectFirst<F, Kind>;

// The accessor of a property (getter or setter) as its Lua functions.
template <auto F, HostMemberKind Kind>
constexpr void AddAccessor(Declared& d, std::string_view prefix, std::string_view expandPrefix)
{
    using Sig = Signature<decltype(F)>;
    HostInvoker invoke = nullptr;
    if constexpr (kTakesObjectFirst<F, Kind>)
        invoke = &Invoker<F>::InvokeObjectFirst;
    else
        invoke = &Invoker<F>::Invoke;
    d.Add(prefix, Kind, AccessorBody<F, false, Kind>(), false, &Sig::kMeta, invoke);
    if constexpr (Sig::kExpandable)
        d.Add(expandPrefix, Kind, AccessorBody<F, true, Kind>(), true, &Sig::kMeta, invoke);
}

template <class T> struct FieldMeta
{
    static constexpr HostSignature kGet{ParamOf<T>(), {}};
    static constexpr HostParam kSetParams[1] = {ParamOf<T>()};
    static constexpr HostSignature kSet{ParamOf<void>(), std::span<const HostParam>(kSetParams, 1)};
};

template <std::size_t N> struct MemberTable
{
    std::array<HostMember, 4 * N> items{};
    std::size_t count = 0;
};

} // namespace Detail

// ---- What a class's member list holds ----

// A method, static or instance (a pointer to a member function or to a
// static/free function).
template <auto F> constexpr Detail::Declared Method(std::string_view name)
{
    using namespace Detail;
    using Sig = Signature<decltype(F)>;
    Declared d{name, std::is_void_v<typename Sig::Self>, true};
    d.Add("", HostMemberKind::Method, CallableBody<F, false>(), false, &Sig::kMeta, &Invoker<F>::Invoke);
    if constexpr (Sig::kExpandable)
        d.Add("expand_", HostMemberKind::Method, CallableBody<F, true>(), true, &Sig::kMeta,
              &Invoker<F>::Invoke);
    return d;
}

template <auto F> constexpr Detail::Declared StaticMethod(std::string_view name)
{
    static_assert(std::is_void_v<typename Detail::Signature<decltype(F)>::Self>, "a static method");
    return Method<F>(name);
}

// An extension method: a free function whose first parameter is the object.
template <auto F> constexpr Detail::Declared Extension(std::string_view name)
{
    using namespace Detail;
    using Sig = Signature<decltype(F)>;
    Declared d{name, false, true};
    d.Add("", HostMemberKind::Method, &LuaCFunction<&ExtensionBody<F, false>::Body>, false, &Sig::kMeta);
    if constexpr (Sig::kExpandable)
        d.Add("expand_", HostMemberKind::Method, &LuaCFunction<&ExtensionBody<F, true>::Body>, true,
              &Sig::kMeta);
    return d;
}

// A property over a getter and a setter (either may be nullptr): member
// functions, static functions, or free functions taking the object first.
template <auto Get, auto Set> constexpr Detail::Declared Property(std::string_view name)
{
    using namespace Detail;
    Declared d{name};
    if constexpr (!std::is_null_pointer_v<decltype(Get)>)
    {
        d.isStatic = kIsStaticAccessor<Get, HostMemberKind::Getter>;
        AddAccessor<Get, HostMemberKind::Getter>(d, "get_", "expand_get_");
    }
    if constexpr (!std::is_null_pointer_v<decltype(Set)>)
    {
        d.isStatic = kIsStaticAccessor<Set, HostMemberKind::Setter>;
        AddAccessor<Set, HostMemberKind::Setter>(d, "set_", "expand_set_");
    }
    return d;
}

// Accessors over a data member (&C::m_x) or a static variable (&C::s_x); a
// const one has no setter.
template <auto M> constexpr Detail::Declared Field(std::string_view name)
{
    using namespace Detail;
    using T = typename FieldPointer<decltype(M)>::Type;
    using V = Plain<T>;
    Declared d{name, !FieldBody<M, false>::kInstance};
    d.Add("get_", HostMemberKind::Getter, &LuaCFunction<&FieldBody<M, false>::Get>, false,
          &FieldMeta<V>::kGet, &FieldInvoker<M>::Get);
    if constexpr (kExpandWidth < V >> 0)
        d.Add("expand_get_", HostMemberKind::Getter, &LuaCFunction<&FieldBody<M, true>::Get>, true,
              &FieldMeta<V>::kGet, &FieldInvoker<M>::Get);
    if constexpr (!std::is_const_v<T>)
    {
        d.Add("set_", HostMemberKind::Setter, &LuaCFunction<&FieldBody<M, false>::Set>, false,
              &FieldMeta<V>::kSet, &FieldInvoker<M>::Set);
        if constexpr (kExpandWidth < V >> 0)
            d.Add("expand_set_", HostMemberKind::Setter, &LuaCFunction<&FieldBody<M, true>::Set>, true,
                  &FieldMeta<V>::kSet, &FieldInvoker<M>::Set);
    }
    return d;
}

// A constructor of a host class or a value type from the given parameter
// types; its Lua name is the class's short name.
template <class C, class... P> constexpr Detail::Declared Ctor()
{
    using namespace Detail;
    using Sig = Signature<void (*)(P...)>;
    Declared d{{}, true, true};
    d.Add("", HostMemberKind::Constructor, &LuaCFunction<&CtorBody<C, false, P...>::Body>, false, &Sig::kMeta,
          &InvokeCtor<C, P...>);
    if constexpr (Sig::kExpandable)
        d.Add("expand_", HostMemberKind::Constructor, &LuaCFunction<&CtorBody<C, true, P...>::Body>, true,
              &Sig::kMeta, &InvokeCtor<C, P...>);
    return d;
}

// A constructor made by a static factory function (engine objects, or
// classes built another way); its Lua name is the class's short name.
template <auto F> constexpr Detail::Declared Constructor()
{
    Detail::Declared d = Method<F>({});
    for (int i = 0; i < d.count; ++i)
        d.emitted[static_cast<std::size_t>(i)].kind = HostMemberKind::Constructor;
    return d;
}

// A hand-written Lua function (a LuaCFunction trampoline) under its name.
constexpr Detail::Declared Function(std::string_view name, lua_CFunction function)
{
    Detail::Declared d{name, true};
    d.Add("", HostMemberKind::Function, function, false, nullptr);
    return d;
}

// A metamethod of the class's handles ("__mul"): stored in the userdata
// metatable by the link pass, not in the class table.
constexpr Detail::Declared Metamethod(std::string_view name, lua_CFunction function)
{
    Detail::Declared d{name, false};
    d.Add("", HostMemberKind::Metamethod, function, false, nullptr);
    return d;
}

// A member reached by the reflection path only: not in the class table.
constexpr Detail::Declared ReflectionOnly(Detail::Declared d)
{
    d.registered = false;
    return d;
}

// The member table of a class: the declarations in order, named (overloads
// numbered by name, constructors by the short name of fullName).
template <class... D>
consteval Detail::MemberTable<sizeof...(D)> MakeMembers(std::string_view fullName, D... declared)
{
    using namespace Detail;
    const std::array<Declared, sizeof...(D)> list{declared...};
    const std::string_view shortName = fullName.substr(fullName.find_last_of(".+") + 1);
    std::array<std::string_view, sizeof...(D)> names{};
    MemberTable<sizeof...(D)> table;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const Declared& d = list[i];
        names[i] = d.name.empty() && d.overloadable ? shortName : d.name;
        int overload = 1;
        for (std::size_t j = 0; d.overloadable && j < i; ++j)
            if (list[j].overloadable && names[j] == names[i])
                ++overload;
        for (int e = 0; e < d.count; ++e)
        {
            const Emitted& emitted = d.emitted[static_cast<std::size_t>(e)];
            table.items[table.count++] = HostMember{LuaMemberName(emitted.prefix, names[i], overload),
                                                    emitted.function,
                                                    emitted.kind,
                                                    names[i],
                                                    d.isStatic,
                                                    emitted.expanded,
                                                    d.registered,
                                                    emitted.signature,
                                                    emitted.invoke};
        }
    }
    return table;
}

// The first N members of a table, as an array of exactly that size.
template <std::size_t N, std::size_t M>
consteval std::array<HostMember, N> Trim(const Detail::MemberTable<M>& table)
{
    std::array<HostMember, N> members{};
    for (std::size_t i = 0; i < N; ++i)
        members[i] = table.items[i];
    return members;
}

} // namespace LuaBind

// Describes T (see KT_HOST_TYPE_INFO) with the members of the declarations
// that follow. Put it in the .cpp file of T's own code.
#define KT_BIND_CLASS(T, BASE, FULLNAME, REGISTERED, ...)                                                    \
    static constexpr auto KT_HOST_TYPE_CONCAT(s_hostMemberTable, __LINE__) =                                 \
        LuaBind::MakeMembers(FULLNAME __VA_OPT__(, ) __VA_ARGS__);                                           \
    static constexpr auto KT_HOST_TYPE_CONCAT(s_hostMembers, __LINE__) =                                     \
        LuaBind::Trim<KT_HOST_TYPE_CONCAT(s_hostMemberTable, __LINE__).count>(                               \
            KT_HOST_TYPE_CONCAT(s_hostMemberTable, __LINE__));                                               \
    KT_HOST_TYPE_INFO(T, BASE, FULLNAME, REGISTERED, KT_HOST_TYPE_CONCAT(s_hostMembers, __LINE__))
