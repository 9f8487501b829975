// What the least-recently-used maps ask of their keys and values.
//
// Keys: the maps never store the caller's key object. A key type implements
// `AssignValue(other)` (copy other's contents into this key object, reusing
// its storage) and `Clone()` (a new key with the same contents). A caller may
// therefore look up and add with one probe key that it reuses, even a probe
// that only views a caller's buffer, as long as AssignValue and Clone give
// keys that own their contents.
//
// Values of the referenced map are told when the map gives them up through
// `OnValueReleased()`, called on the value itself or, for pointer-like values
// (shared pointers, handles), on the object it points to when not null.
#pragma once

#include "util/EqualityComparer.h"

#include <concepts>
#include <cstddef>

template <class T>
concept LRUCacheMapKey = std::destructible<T> && requires(T& key, const T& other)
{
    key.AssignValue(other);
    {
        other.Clone()
        } -> std::same_as<T>;
};

template <class T>
concept LRUCacheMapValue = std::movable<T> &&(
    requires(T& value) { value.OnValueReleased(); } ||
    requires(T & value) {
        value->OnValueReleased();
        static_cast<bool>(value);
    });

// Tells a value that its map gave it up.
template <LRUCacheMapValue TValue> void NotifyValueReleased(TValue& value)
{
    if constexpr (requires { value.OnValueReleased(); })
        value.OnValueReleased();
    else if (value)
        value->OnValueReleased();
}

// Hash and equality of the keys a map owns, reached through pointers to them,
// so that a probe key is looked up in place. Serves as both the hasher and
// the key equality of the maps' hash tables.
template <class TKey, EqualityComparer<TKey> TComparer> struct LRUCacheMapKeyPtrOps
{
    TComparer comparer;

    std::size_t operator()(const TKey* key) const
    {
        return static_cast<std::size_t>(comparer.GetHashCode(*key));
    }
    bool operator()(const TKey* x, const TKey* y) const { return comparer.Equals(*x, *y); }
};
