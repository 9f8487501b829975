// The reflection path's value forms: types of values, fitting, defaults,
// comparison and the two ways of pushing a value to Lua.
#include "luabridge/reflection/ReflectionValue.h"

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/reflection/ReflectionUtils.h"

#include <string>

namespace
{

// Calls f with the number of a boxed number of up to 32 bits or a double;
// returns false for any other value.
template <class F> bool WithBoxedNumber(const HostObject& object, F&& f)
{
    // The fold over || tries each listed type in turn and stops at the first box that matches, so
    // f runs at most once. Every listed type fits a double exactly. 64-bit integers are left out
    // and yield false: as a double, 9007199254740993 would become 9007199254740992.
    return [&]<class... T>(std::type_identity<T>...)
    {
        return (
            [&]
            {
                if (const auto* boxed = dynamic_cast<const Boxed<T>*>(&object))
                {
                    f(static_cast<double>(boxed->Value()));
                    return true;
                }
                return false;
            }() ||
            ...);
    }(std::type_identity<std::int8_t>{}, std::type_identity<std::uint8_t>{},
      std::type_identity<std::int16_t>{}, std::type_identity<std::uint16_t>{},
      std::type_identity<std::int32_t>{}, std::type_identity<std::uint32_t>{}, std::type_identity<float>{},
      std::type_identity<double>{});
}

} // namespace

// Null is the answer for a null value and also for a raw pointer, so a caller cannot tell the two
// apart by type alone.
const HostType* ReflectionValue::TypeOfValue(const HostValue& value)
{
    if (value.IsNull())
        return nullptr;
    if (value.TryGet<bool>() != nullptr)
        return &TypeOf<bool>();
    if (value.TryGet<double>() != nullptr)
        return &TypeOf<double>();
    if (value.TryGet<KTString>() != nullptr)
        return &TypeOf<KTString>();
    if (const ObjectRef* object = value.TryGet<ObjectRef>())
        return object->DynamicType(TypeOf<HostObject>());
    return nullptr;
}

// Conversion comes before the type check because a plain number is held as a double: 2.5 for a
// 32-bit integer type is first rounded to 2 and only then compared with the type.
HostValue ReflectionValue::Fit(const HostValue& value, const HostType& type)
{
    HostValue converted = LuaReflection::ReflectionUtils::Convert(value, &type);
    // A null never reaches the subtype check; it becomes the type's default, which is false for a
    // boolean and zero for a number type.
    if (converted.IsNull())
        return DefaultOf(type);
    const HostType* actual = TypeOfValue(converted);
    // A raw pointer has no type here, so it is rejected for every type.
    if (actual == nullptr || !actual->IsSubtypeOf(type))
        ThrowMismatch(converted, type);
    return converted;
}

HostValue ReflectionValue::DefaultOf(const HostType& type)
{
    // front() is undefined on an empty list, hence the 0 for an enumeration described without
    // values.
    if (const HostEnumInfo* info = type.EnumInfo())
        return HostValue(ObjectRef(info->box(info->values.empty() ? 0 : info->values.front())));
    if (&type == &TypeOf<bool>())
        return HostValue(false);
    // Going through Convert gives the zero in the form the number type uses, not as a bare double.
    if (LuaReflection::ReflectionUtils::IsNumberType(type))
        return LuaReflection::ReflectionUtils::Convert(HostValue(0.0), &type);
    // Every remaining type, text included, defaults to null.
    return HostValue();
}

HostValue ReflectionValue::Unboxed(const HostValue& value)
{
    const ObjectRef* object = value.TryGet<ObjectRef>();
    const HostObject* host = object != nullptr ? object->GetHostObject().get() : nullptr;
    if (host == nullptr)
        return value;
    // The helper returns only whether a box matched; the number itself comes back through this
    // captured copy.
    HostValue unboxed = value;
    if (WithBoxedNumber(*host, [&](double number) { unboxed = HostValue(number); }))
        return unboxed;
    if (const auto* boolean = dynamic_cast<const Boxed<bool>*>(host))
        return HostValue(boolean->Value());
    if (const auto* text = dynamic_cast<const Boxed<KTString>*>(host))
        return HostValue(text->Value());
    return value;
}

// Types must match before contents are compared, so a boxed 32-bit 1 differs from a double 1. The
// match is also what lets the branches below dereference b's content after testing only a.
bool ReflectionValue::SameValue(const HostValue& a, const HostValue& b)
{
    if (TypeOfValue(a) != TypeOfValue(b))
        return false;
    // Unboxed leaves 64-bit boxes as they are, so their contents are compared here, as integers
    // and without loss of precision.
    if (const auto* boxed = a.TryGetBoxed<std::int64_t>())
        return *boxed == *b.TryGetBoxed<std::int64_t>();
    if (const auto* boxed = a.TryGetBoxed<std::uint64_t>())
        return *boxed == *b.TryGetBoxed<std::uint64_t>();
    // Two separate boxes of one enumeration are equal when their underlying integers are.
    if (const HostType* type = TypeOfValue(a); type != nullptr && type->IsEnum())
    {
        const HostEnumInfo& info = *type->EnumInfo();
        return info.unbox(*a.TryGet<ObjectRef>()->GetHostObject()) ==
               info.unbox(*b.TryGet<ObjectRef>()->GetHostObject());
    }
    // Two nulls also arrive here, since both have no type.
    return Unboxed(a) == Unboxed(b);
}

// Small numbers, booleans and texts lose their box first, unlike in PushObject, which keeps or
// adds one.
void ReflectionValue::PushValue(lua_State* L, const HostValue& value)
{
    LuaStatic::AddValue(L, Unboxed(value));
}

void ReflectionValue::PushObject(lua_State* L, const HostValue& value)
{
    // The last branch dereferences the object reference unchecked, so every other kind of value
    // must be caught before it.
    if (value.IsNull())
        LuaDLL::lua_pushnil(L);
    else if (const bool* boolean = value.TryGet<bool>())
        LuaStatic::AddSceneObject2Lua(L, ObjectRef(std::make_shared<Boxed<bool>>(*boolean)));
    else if (const double* number = value.TryGet<double>())
        LuaStatic::AddSceneObject2Lua(L, ObjectRef(std::make_shared<Boxed<double>>(*number)));
    else if (const KTString* text = value.TryGet<KTString>())
        LuaStatic::AddSceneObject2Lua(L, ObjectRef(std::make_shared<Boxed<KTString>>(*text)));
    else if (void* const* pointer = value.TryGet<void*>())
        LuaDLL::lua_pushlightuserdata(L, *pointer);
    else
        LuaStatic::AddSceneObject2Lua(L, *value.TryGet<ObjectRef>());
}

void ReflectionValue::ThrowMismatch(const HostValue& value, const HostType& expected)
{
    // Fit passes the converted value, so the message names the type after conversion; a raw
    // pointer is reported as "null".
    const HostType* actual = TypeOfValue(value);
    throw ReflectionException("Object of type '" +
                              std::string(actual != nullptr ? actual->FullName() : "null") +
                              "' cannot be converted to type '" + std::string(expected.FullName()) + "'.");
}
