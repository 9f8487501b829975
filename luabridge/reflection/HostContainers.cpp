// The reflection path's array, list and dictionary over host values, and
// their descriptors with the members scripts reach by reflection.
#include "luabridge/reflection/HostContainers.h"

#include "luabridge/LuaBind.h"
#include "luabridge/reflection/HostArrayLua.h"
#include "luabridge/reflection/ReflectionException.h"
#include "luabridge/reflection/ReflectionValue.h"

#include <algorithm>
#include <string>

namespace
{

// Every read and write by index on HostArray and HostGenericList goes through this check, so
// m_items is indexed only with the value returned here.
std::size_t CheckedIndex(int index, std::size_t size)
{
    // The sign test runs first, so the cast only sees non-negative numbers. With 3 elements, 0 to
    // 2 pass while -1 and 3 throw; with no elements every index throws.
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw ReflectionException("Index was out of range: " + std::to_string(index) + " (count " +
                                  std::to_string(size) + ")");
    // The cast cannot change the value, because negative numbers have been turned away above.
    return static_cast<std::size_t>(index);
}

} // namespace

HostArray::HostArray(const HostType& elementType, int length) : m_type(HostType::MakeArrayType(elementType))
{
    // The length must be checked before the cast below, where -1 would become an enormous element
    // count.
    if (length < 0)
        throw ReflectionException("Array length must be non-negative: " + std::to_string(length));
    // The default is built once and copied into each slot; a length of 0 gives an empty array.
    m_items.assign(static_cast<std::size_t>(length), ReflectionValue::DefaultOf(elementType));
}

// The items are stored as they come, without the Fit that SetValue applies, so the caller has to
// bring them into the element type's form first.
HostArray::HostArray(const HostType& elementType, std::vector<HostValue> items)
    : m_type(HostType::MakeArrayType(elementType)), m_items(std::move(items))
{
}

HostValue HostArray::GetValue(int index) const
{
    return m_items[CheckedIndex(index, m_items.size())];
}

void HostArray::SetValue(const HostValue& value, int index)
{
    // The right side of an assignment is evaluated first, so the value is fitted before the index
    // is checked. An exception from either step leaves the old element in place.
    m_items[CheckedIndex(index, m_items.size())] = ReflectionValue::Fit(value, ElementType());
}

HostGenericList::HostGenericList(const HostType& elementType, std::vector<HostValue> items)
    : m_type(HostType::MakeListType(elementType)), m_items(std::move(items))
{
}

void HostGenericList::Add(const HostValue& value)
{
    // Fit runs before the list grows, so an exception from it leaves the list as it was.
    m_items.push_back(ReflectionValue::Fit(value, ElementType()));
}

HostValue HostGenericList::GetItem(int index) const
{
    return m_items[CheckedIndex(index, m_items.size())];
}

void HostGenericList::SetItem(int index, const HostValue& value)
{
    // This only replaces elements: an index equal to Count() throws, and growing the list takes
    // Add.
    m_items[CheckedIndex(index, m_items.size())] = ReflectionValue::Fit(value, ElementType());
}

HostDictionary::HostDictionary(const HostType& keyType, const HostType& valueType)
    : m_type(HostType::MakeMapType(keyType, valueType))
{
}

HostValue HostDictionary::Key(const HostValue& key) const
{
    // Keys are brought to the key type before any comparison, so a key that a script gives as a
    // Lua number is compared in the same boxed form as the stored ones.
    HostValue fitted = ReflectionValue::Fit(key, *m_type.KeyType());
    // Null is tested on the fitted key, which is the one that would be stored or searched for.
    if (fitted.IsNull())
        throw ReflectionException("Value cannot be null. (Parameter 'key')");
    return fitted;
}

std::vector<std::pair<HostValue, HostValue>>::const_iterator
HostDictionary::FindKey(const HostValue& key) const
{
    // A linear scan, so each look-up costs time in proportion to the number of entries. The key
    // must have passed through Key() already; end() means it is absent.
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const auto& entry) { return ReflectionValue::SameValue(entry.first, key); });
}

void HostDictionary::Add(const HostValue& key, const HostValue& value)
{
    HostValue fitted = Key(key);
    // A duplicate is refused before the value is fitted or an entry is added, so the existing
    // entry keeps its value.
    if (FindKey(fitted) != m_entries.end())
        throw ReflectionException("An item with the same key has already been added.");
    // For a map type, ElementType() is the type of the values and KeyType() that of the keys.
    m_entries.emplace_back(std::move(fitted), ReflectionValue::Fit(value, *m_type.ElementType()));
}

HostValue HostDictionary::GetItem(const HostValue& key) const
{
    const auto found = FindKey(Key(key));
    if (found == m_entries.end())
        throw ReflectionException("The given key was not present in the dictionary.");
    return found->second;
}

void HostDictionary::SetItem(const HostValue& key, const HostValue& value)
{
    // Key and value are both converted before the entries are touched, so a failing conversion
    // changes nothing.
    HostValue fitted = Key(key);
    HostValue item = ReflectionValue::Fit(value, *m_type.ElementType());
    const auto found = FindKey(fitted);
    // An absent key is appended; a present one keeps its place and its stored key, and only its
    // value is replaced. FindKey returns a const iterator, so the entry is reached for writing
    // through its offset, 2 for the third entry.
    if (found == m_entries.end())
        m_entries.emplace_back(std::move(fitted), std::move(item));
    else
        m_entries[static_cast<std::size_t>(found - m_entries.begin())].second = std::move(item);
}

bool HostDictionary::ContainsKey(const HostValue& key) const
{
    return FindKey(Key(key)) != m_entries.end();
}

bool HostDictionary::Remove(const HostValue& key)
{
    const auto found = FindKey(Key(key));
    if (found == m_entries.end())
        return false;
    // Erasing shifts the later entries down by one, which keeps the insertion order.
    m_entries.erase(found);
    return true;
}

using LuaBind::Function;
using LuaBind::Method;
using LuaBind::Property;
using LuaBind::ReflectionOnly;

// Scripts index arrays through their own GetValue and SetValue; the
// reflection path calls the methods of the same names.
KT_BIND_CLASS(HostArray, HostObject, "Core.Array", true,
              ReflectionOnly(Property<&HostArray::Length, nullptr>("Length")),
              ReflectionOnly(Method<&HostArray::GetValue>("GetValue")),
              ReflectionOnly(Method<&HostArray::SetValue>("SetValue")),
              Function("GetValue", &LuaCFunction<&HostArrayLua::GetValue>),
              Function("SetValue", &LuaCFunction<&HostArrayLua::SetValue>));

// There are no Function entries here, unlike on HostArray, so these members are bound for the
// reflection path only.
KT_BIND_CLASS(HostGenericList, HostObject, "Core.List", false,
              ReflectionOnly(Property<&HostGenericList::Count, nullptr>("Count")),
              ReflectionOnly(Method<&HostGenericList::Add>("Add")),
              ReflectionOnly(Method<&HostGenericList::GetItem>("get_Item")),
              ReflectionOnly(Method<&HostGenericList::SetItem>("set_Item")),
              ReflectionOnly(Method<&HostGenericList::Clear>("Clear")));

KT_BIND_CLASS(HostDictionary, HostObject, "Core.Dictionary", false,
              ReflectionOnly(Property<&HostDictionary::Count, nullptr>("Count")),
              ReflectionOnly(Method<&HostDictionary::Add>("Add")),
              ReflectionOnly(Method<&HostDictionary::GetItem>("get_Item")),
              ReflectionOnly(Method<&HostDictionary::SetItem>("set_Item")),
              ReflectionOnly(Method<&HostDictionary::ContainsKey>("ContainsKey")),
              ReflectionOnly(Method<&HostDictionary::Remove>("Remove")));
