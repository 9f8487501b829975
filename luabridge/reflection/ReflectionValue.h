// ReflectionValue: the forms of host values on the reflection path, and
// their conversions to and from the C++ types of bound members.
//
// A value on this path is a HostValue in which numbers, like every other
// value of a value type, are boxed by their type (Boxed<std::int32_t> is a
// "Core.Int32"), so that a value knows its type as an object does. Raw
// doubles (Lua numbers) count as "Core.Double", booleans as
// "Core.Boolean", texts as "Core.String". From<T> takes such a value as the
// C++ type T of a parameter (exact types: a "Core.Int64" is no int; null
// gives the default of a number or value type); To<T> makes one from a
// result. The containers (std::vector, std::list, std::map) travel as
// HostArray, HostGenericList and HostDictionary; the bridge's own lists and
// maps (HostList, HostMap, numbers as raw doubles) as lists and maps of
// "Core.Object".
#pragma once

#include "luabridge/CoreHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostValue.h"
#include "luabridge/LuaTruth.h"
#include "luabridge/ObjectRef.h"
#include "luabridge/reflection/HostContainers.h"
#include "luabridge/reflection/HostTypeObject.h"
#include "luabridge/reflection/ReflectionException.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "util/NullableString.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct lua_State;

namespace ReflectionValueDetail
{
template <class T> struct Shape
{
    static constexpr int kind = 0;
};
template <class T> struct Shape<std::shared_ptr<T>>
{
    static constexpr int kind = 1;
    using Held = T;
};
template <class T> struct Shape<Ostrel::Handle<T>>
{
    static constexpr int kind = 2;
    using Held = T;
};
template <class T> struct Shape<std::vector<T>>
{
    static constexpr int kind = 3;
    using Element = T;
};
template <class T> struct Shape<std::list<T>>
{
    static constexpr int kind = 4;
    using Element = T;
};
template <class K, class V> struct Shape<std::map<K, V>>
{
    static constexpr int kind = 5;
    using Key = K;
    using Value = V;
};
template <class T>
concept Described = requires
{
    HostTypeOf<T>::info;
};
template <class T>
inline constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;
} // namespace ReflectionValueDetail

class ReflectionValue
{
public:
    // The full type of a parameter or result of C++ type T.
    template <class T> static const HostType& FullTypeOf();

    // The value as T (see above); throws ReflectionException when it does
    // not fit. Texts come as std::string for std::string_view.
    template <class T> static auto From(const HostValue& value);
    template <class T> static HostValue To(const T& value);

    // The type of a value; null for null and native pointers.
    static const HostType* TypeOfValue(const HostValue& value);
    // The value converted for a parameter, field or element of that type
    // (a Lua number to the type's number type) and checked to fit it; null
    // becomes the type's default.
    static HostValue Fit(const HostValue& value, const HostType& type);
    // 0 of a number type, false, the first value of an enumeration; null
    // for other types.
    static HostValue DefaultOf(const HostType& type);
    // Numbers, booleans and texts by value, objects by identity.
    static bool SameValue(const HostValue& a, const HostValue& b);
    // The value in the bridge's general form: numbers of up to 32 bits and
    // doubles as raw doubles, booleans and texts unboxed.
    static HostValue Unboxed(const HostValue& value);

    // Pushes the value as a Lua value (numbers as Lua numbers, texts as
    // strings; LuaStatic::AddValue for the rest).
    static void PushValue(lua_State* L, const HostValue& value);
    // Pushes the value as an object handle (numbers, booleans and texts as
    // handles of their boxes); nil for null.
    static void PushObject(lua_State* L, const HostValue& value);

    [[noreturn]] static void ThrowMismatch(const HostValue& value, const HostType& expected);

private:
    template <class T> static T FromNumber(const HostValue& value);
    template <class E> static std::vector<E> Elements(const HostValue& value);
    template <class T> static T* FromPointer(const HostValue& value);
};

// ---- Templates ----

template <class T> const HostType& ReflectionValue::FullTypeOf()
{
    using namespace ReflectionValueDetail;
    if constexpr (std::is_same_v<T, HostValue>)
        return TypeOf<HostObject>();
    else if constexpr (std::is_same_v<T, LuaTruth>)
        return TypeOf<bool>();
    else if constexpr (kIsText<T> || std::is_same_v<T, const char*> || std::is_same_v<T, KTString>)
        return TypeOf<KTString>();
    else if constexpr (std::is_same_v<T, const HostType*>)
        return TypeOf<HostTypeObject>();
    else if constexpr (std::is_same_v<T, HostList>)
        return HostType::MakeListType(TypeOf<HostObject>());
    else if constexpr (std::is_same_v<T, HostMap>)
        return HostType::MakeMapType(TypeOf<HostObject>(), TypeOf<HostObject>());
    else if constexpr (std::is_enum_v<T> && !Described<T>)
        return TypeOf<std::int32_t>();
    else if constexpr (std::is_pointer_v<T>)
        return TypeOf<std::remove_cv_t<std::remove_pointer_t<T>>>();
    else if constexpr (Shape<T>::kind == 1 || Shape<T>::kind == 2)
        return TypeOf<std::remove_cv_t<typename Shape<T>::Held>>();
    else if constexpr (Shape<T>::kind == 3)
        return HostType::MakeArrayType(FullTypeOf<typename Shape<T>::Element>());
    else if constexpr (Shape<T>::kind == 4)
        return HostType::MakeListType(FullTypeOf<typename Shape<T>::Element>());
    else if constexpr (Shape<T>::kind == 5)
        return HostType::MakeMapType(FullTypeOf<typename Shape<T>::Key>(),
                                     FullTypeOf<typename Shape<T>::Value>());
    else
        return TypeOf<T>();
}

template <class T> T ReflectionValue::FromNumber(const HostValue& value)
{
    if (const T* boxed = value.TryGetBoxed<T>())
        return *boxed;
    if constexpr (std::is_same_v<T, double>)
    {
        if (const double* number = value.TryGet<double>())
            return *number;
    }
    if constexpr (std::is_same_v<T, bool>)
    {
        if (const bool* boolean = value.TryGet<bool>())
            return *boolean;
    }
    if (value.IsNull())
        return T{};
    ThrowMismatch(value, FullTypeOf<T>());
}

template <class T> T* ReflectionValue::FromPointer(const HostValue& value)
{
    const ObjectRef* object = value.TryGet<ObjectRef>();
    if (object == nullptr)
    {
        if (value.IsNull())
            return nullptr;
        ThrowMismatch(value, FullTypeOf<T*>());
    }
    if (object->IsNull())
        return nullptr;
    T* cast = nullptr;
    if (HostObject* host = object->GetHostObject().get())
    {
        if constexpr (std::is_polymorphic_v<T>)
            cast = dynamic_cast<T*>(host);
    }
    else if constexpr (std::is_polymorphic_v<T>)
        cast = dynamic_cast<T*>(object->GetEngineObject());
    if (cast == nullptr)
        ThrowMismatch(value, FullTypeOf<T*>());
    return cast;
}

template <class E> std::vector<E> ReflectionValue::Elements(const HostValue& value)
{
    std::vector<E> elements;
    const ObjectRef* object = value.TryGet<ObjectRef>();
    const HostObject* host = object != nullptr ? object->GetHostObject().get() : nullptr;
    const std::vector<HostValue>* items = nullptr;
    if (const auto* array = dynamic_cast<const HostArray*>(host))
        items = &array->Items();
    else if (const auto* list = dynamic_cast<const HostGenericList*>(host))
        items = &list->Items();
    else if (value.IsNull())
        return elements;
    else
        ThrowMismatch(value, HostType::MakeArrayType(FullTypeOf<E>()));
    elements.reserve(items->size());
    for (const HostValue& item : *items)
        elements.push_back(From<E>(item));
    return elements;
}

template <class T> auto ReflectionValue::From(const HostValue& value)
{
    using namespace ReflectionValueDetail;
    if constexpr (std::is_same_v<T, HostValue>)
        return value;
    else if constexpr (std::is_same_v<T, LuaTruth>)
        return LuaTruth(FromNumber<bool>(value));
    else if constexpr (std::is_arithmetic_v<T>)
        return FromNumber<T>(value);
    else if constexpr (std::is_enum_v<T>)
    {
        if constexpr (Described<T>)
        {
            if (const T* boxed = value.TryGetBoxed<T>())
                return *boxed;
        }
        else if (const std::int32_t* number = value.TryGetBoxed<std::int32_t>())
            return static_cast<T>(*number);
        if (value.IsNull())
            return T{};
        ThrowMismatch(value, FullTypeOf<T>());
    }
    else if constexpr (std::is_same_v<T, KTString> || kIsText<T>)
    {
        KTString text;
        if (const KTString* held = value.TryGet<KTString>())
            text = *held;
        else if (const KTString* boxed = value.TryGetBoxed<KTString>())
            text = *boxed;
        else if (!value.IsNull())
            ThrowMismatch(value, FullTypeOf<T>());
        if constexpr (std::is_same_v<T, KTString>)
            return text;
        else
            return TextOrEmpty(text);
    }
    else if constexpr (std::is_same_v<T, void*>)
    {
        void* const* pointer = value.TryGet<void*>();
        return pointer != nullptr ? *pointer : nullptr;
    }
    else if constexpr (std::is_same_v<T, const HostType*>)
    {
        const HostTypeObject* type = FromPointer<HostTypeObject>(value);
        return type != nullptr ? &type->Type() : nullptr;
    }
    else if constexpr (std::is_pointer_v<T>)
        return FromPointer<std::remove_cv_t<std::remove_pointer_t<T>>>(value);
    else if constexpr (Shape<T>::kind == 1)
    {
        using Held = std::remove_cv_t<typename Shape<T>::Held>;
        Held* held = FromPointer<Held>(value);
        return held != nullptr ? std::shared_ptr<Held>(value.TryGet<ObjectRef>()->GetHostObject(), held)
                               : std::shared_ptr<Held>();
    }
    else if constexpr (Shape<T>::kind == 2)
        return T(FromPointer<std::remove_cv_t<typename Shape<T>::Held>>(value));
    else if constexpr (std::is_same_v<T, HostList>)
    {
        HostList list = Elements<HostValue>(value);
        for (HostValue& item : list)
            item = Unboxed(item);
        return list;
    }
    else if constexpr (Shape<T>::kind == 3)
        return Elements<typename Shape<T>::Element>(value);
    else if constexpr (Shape<T>::kind == 4)
    {
        std::vector<typename Shape<T>::Element> elements = Elements<typename Shape<T>::Element>(value);
        return T(elements.begin(), elements.end());
    }
    else if constexpr (Shape<T>::kind == 5 || std::is_same_v<T, HostMap>)
    {
        T map;
        const HostDictionary* dictionary = FromPointer<HostDictionary>(value);
        for (std::size_t i = 0; dictionary != nullptr && i < dictionary->Entries().size(); ++i)
        {
            const auto& [key, item] = dictionary->Entries()[i];
            if constexpr (std::is_same_v<T, HostMap>)
                map.insert_or_assign(Unboxed(key), Unboxed(item));
            else
                map.insert_or_assign(From<typename Shape<T>::Key>(key), From<typename Shape<T>::Value>(item));
        }
        return map;
    }
    else
    {
        static_assert(LuaValueType<T>, "a described value type");
        if (const T* boxed = value.TryGetBoxed<T>())
            return *boxed;
        if constexpr (std::is_same_v<T, Ostrel::Vector2>)
        {
            // The marshalling reads a 2-vector table as a 3-vector.
            if (const Ostrel::Vector3* wide = value.TryGetBoxed<Ostrel::Vector3>())
                return Ostrel::Vector2(wide->x, wide->y);
        }
        if (value.IsNull())
            return T{};
        ThrowMismatch(value, FullTypeOf<T>());
    }
}

template <class T> HostValue ReflectionValue::To(const T& value)
{
    using namespace ReflectionValueDetail;
    if constexpr (std::is_same_v<T, HostValue>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return HostValue(value);
    else if constexpr (std::is_arithmetic_v<T>)
        return HostValue::Box(value);
    else if constexpr (std::is_enum_v<T>)
    {
        if constexpr (Described<T>)
            return HostValue::Box(value);
        else
            return HostValue::Box(static_cast<std::int32_t>(value));
    }
    else if constexpr (std::is_same_v<T, KTString>)
        return HostValue(value);
    else if constexpr (kIsText<T>)
        return HostValue(MakeKTString(value));
    else if constexpr (std::is_same_v<T, const char*>)
        return value != nullptr ? HostValue(MakeKTString(value)) : HostValue();
    else if constexpr (std::is_same_v<T, void*>)
        return HostValue::Pointer(value);
    else if constexpr (std::is_same_v<T, const HostType*>)
        return value != nullptr ? HostValue(HostTypeObject::For(*value)) : HostValue();
    else if constexpr (std::is_pointer_v<T>)
    {
        using Held = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (LuaEngineClass<Held>)
            return HostValue(ObjectRef(static_cast<Ostrel::Object*>(const_cast<Held*>(value))));
        else
        {
            static_assert(std::is_polymorphic_v<Held>, "a pointer to an engine object or an interface");
            auto* engine = dynamic_cast<Ostrel::Object*>(const_cast<Held*>(value));
            if (engine == nullptr && value != nullptr)
                throw ReflectionException("a host object without shared ownership can not be passed");
            return HostValue(ObjectRef(engine));
        }
    }
    else if constexpr (Shape<T>::kind == 1)
        return HostValue(ObjectRef(std::static_pointer_cast<HostObject>(
            std::const_pointer_cast<std::remove_cv_t<typename Shape<T>::Held>>(value))));
    else if constexpr (Shape<T>::kind == 2)
        return HostValue(ObjectRef(value));
    else if constexpr (std::is_same_v<T, HostList>)
    {
        // Raw doubles are the general form's numbers; they stand as doubles.
        return HostValue(std::make_shared<HostGenericList>(TypeOf<HostObject>(), value));
    }
    else if constexpr (std::is_same_v<T, HostMap>)
    {
        auto dictionary = std::make_shared<HostDictionary>(TypeOf<HostObject>(), TypeOf<HostObject>());
        for (const auto& [key, item] : value)
            dictionary->SetItem(key, item);
        return HostValue(std::move(dictionary));
    }
    else if constexpr (Shape<T>::kind == 3 || Shape<T>::kind == 4)
    {
        using Element = typename Shape<T>::Element;
        std::vector<HostValue> items;
        items.reserve(value.size());
        for (const auto& item : value)
            items.push_back(To<Element>(item));
        if constexpr (Shape<T>::kind == 3)
            return HostValue(std::make_shared<HostArray>(FullTypeOf<Element>(), std::move(items)));
        else
            return HostValue(std::make_shared<HostGenericList>(FullTypeOf<Element>(), std::move(items)));
    }
    else if constexpr (Shape<T>::kind == 5)
    {
        using Key = typename Shape<T>::Key;
        using Item = typename Shape<T>::Value;
        auto dictionary = std::make_shared<HostDictionary>(FullTypeOf<Key>(), FullTypeOf<Item>());
        for (const auto& [key, item] : value)
            dictionary->SetItem(To<Key>(key), To<Item>(item));
        return HostValue(std::move(dictionary));
    }
    else
        return HostValue::Box(value);
}
