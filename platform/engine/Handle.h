// Weak handle on an engine object. It reads as null once the object is
// destroyed, even when new objects reuse the memory, and two handles are
// equal when they name the same object (same instance id). Main thread only.
#pragma once

#include "platform/engine/Object.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace Ostrel
{

// Raised when code reaches through a handle whose object is gone.
class DestroyedObjectError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

template <class T> class Handle
{
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* obj) : m_object(obj), m_life(obj != nullptr ? obj->Life() : nullptr) {}
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Handle(const Handle<U>& other)
        : m_object(other.Get()), m_life(other.m_life)
    {
    }

    // The object, or null when there is none or it was destroyed.
    T* Get() const { return m_life != nullptr && m_life->alive ? m_object : nullptr; }
    T* operator->() const
    {
        T* obj = Get();
        if (obj == nullptr)
        {
            throw DestroyedObjectError("The object of this handle has been destroyed or was never set");
        }
        return obj;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }

    // The instance id of the object named, also after its destruction; 0 for
    // an empty handle.
    int InstanceId() const { return m_life != nullptr ? m_life->instanceId : 0; }

    // A handle on the same object as U, empty when it is not a U or is gone.
    template <class U> Handle<U> As() const { return Handle<U>(dynamic_cast<U*>(Get())); }

    template <class U> bool operator==(const Handle<U>& other) const
    {
        return InstanceId() == other.InstanceId();
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    template <class U> friend class Handle;

    T* m_object = nullptr;
    std::shared_ptr<const ObjectLife> m_life;
};

} // namespace Ostrel

template <class T> struct std::hash<Ostrel::Handle<T>>
{
    std::size_t operator()(const Ostrel::Handle<T>& h) const noexcept
    {
        return std::hash<int>{}(h.InstanceId());
    }
};
