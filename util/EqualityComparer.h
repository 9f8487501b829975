// The equality-comparer contract of the hashed containers here: a comparer
// tells whether two keys are equal (`Equals`) and gives a key's hash
// (`GetHashCode`). Keys that are equal must hash alike.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>

template <class C, class T>
concept EqualityComparer = std::copy_constructible<C> && requires(const C& comparer, const T& x, const T& y)
{
    {
        comparer.Equals(x, y)
        } -> std::convertible_to<bool>;
    {
        comparer.GetHashCode(x)
        } -> std::convertible_to<std::size_t>;
};

// The key type's own equality and std::hash, for maps made without a comparer.
template <class T> struct DefaultEqualityComparer
{
    bool Equals(const T& x, const T& y) const { return x == y; }
    std::size_t GetHashCode(const T& value) const { return std::hash<T>{}(value); }
};
