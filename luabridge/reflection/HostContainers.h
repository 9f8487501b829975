// The containers of the reflection path over host values: HostArray (a
// fixed-length array, "T[]"), HostGenericList ("Core.List<T>") and
// HostDictionary ("Core.Dictionary<K,V>"). Each knows its element types;
// a value stored is converted for them as a parameter would be (a Lua
// number to the element's number type) and must then fit them. Elements
// are kept in the reflection path's forms (numbers boxed by type).
// Dictionary keys are compared by value for numbers, booleans and texts
// and by identity for other objects; entries keep their insertion order.
//
// Scripts use their members through the reflection path (the descriptors
// "Core.Array", "Core.List" and "Core.Dictionary" are the bases of the
// derived container types).
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostValue.h"

#include <utility>
#include <vector>

class HostArray final : public HostObject
{
public:
    // length default elements (0, false, or null); a negative length
    // throws.
    HostArray(const HostType& elementType, int length);
    // The given elements, which must fit the element type.
    HostArray(const HostType& elementType, std::vector<HostValue> items);
    const HostType& GetHostType() const override { return m_type; }
    const HostType& ElementType() const { return *m_type.ElementType(); }

    int Length() const { return static_cast<int>(m_items.size()); }
    // Throws for an index outside 0 to Length() - 1.
    HostValue GetValue(int index) const;
    void SetValue(const HostValue& value, int index);
    const std::vector<HostValue>& Items() const { return m_items; }

private:
    const HostType& m_type;
    std::vector<HostValue> m_items;
};

class HostGenericList final : public HostObject
{
public:
    explicit HostGenericList(const HostType& elementType, std::vector<HostValue> items = {});
    const HostType& GetHostType() const override { return m_type; }
    const HostType& ElementType() const { return *m_type.ElementType(); }

    int Count() const { return static_cast<int>(m_items.size()); }
    void Add(const HostValue& value);
    HostValue GetItem(int index) const;
    void SetItem(int index, const HostValue& value);
    void Clear() { m_items.clear(); }
    const std::vector<HostValue>& Items() const { return m_items; }

private:
    const HostType& m_type;
    std::vector<HostValue> m_items;
};

class HostDictionary final : public HostObject
{
public:
    HostDictionary(const HostType& keyType, const HostType& valueType);
    const HostType& GetHostType() const override { return m_type; }

    int Count() const { return static_cast<int>(m_entries.size()); }
    // Throws for a null key or one that is present already.
    void Add(const HostValue& key, const HostValue& value);
    // Throws for a key that is not present.
    HostValue GetItem(const HostValue& key) const;
    void SetItem(const HostValue& key, const HostValue& value);
    bool ContainsKey(const HostValue& key) const;
    bool Remove(const HostValue& key);
    const std::vector<std::pair<HostValue, HostValue>>& Entries() const { return m_entries; }

private:
    HostValue Key(const HostValue& key) const;
    std::vector<std::pair<HostValue, HostValue>>::const_iterator FindKey(const HostValue& key) const;

    const HostType& m_type;
    std::vector<std::pair<HostValue, HostValue>> m_entries;
};

KT_HOST_TYPE(HostArray);
KT_HOST_TYPE(HostGenericList);
KT_HOST_TYPE(HostDictionary);
