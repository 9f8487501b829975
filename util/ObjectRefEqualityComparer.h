// Equality by object identity: two pointers are equal when they point at the
// same object, whatever equality or hash the type itself defines. The hash is
// derived from the address (stable for the object's life), 0 for null. Also
// serves directly as the hasher and key equality of std hashed containers.
#pragma once

#include <cstddef>
#include <functional>

template <class T> class ObjectRefEqualityComparer
{
public:
    static const ObjectRefEqualityComparer& Instance()
    {
        static const ObjectRefEqualityComparer s_instance;
        return s_instance;
    }

    bool Equals(const T* x, const T* y) const { return x == y; }
    std::size_t GetHashCode(const T* obj) const { return obj == nullptr ? 0 : std::hash<const T*>{}(obj); }

    bool operator()(const T* x, const T* y) const { return Equals(x, y); }
    std::size_t operator()(const T* obj) const { return GetHashCode(obj); }
};
