// ObjectRef: a reference to one host object as the object bridge keeps it.
// An engine object is held through its weak handle (it reads as null once
// destroyed); any other host object is held with shared ownership. The
// identity key tells objects apart by what they are, never by an address
// that could be reused: an engine object by its instance id (never reused,
// and still known after its destruction), a shared host object by the
// address of an object that this reference keeps alive.
//
// Also the C++ kinds of the types that cross into Lua, as concepts.
#pragma once

#include "luabridge/HostObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// Engine objects: held weakly; pushed as nil once destroyed.
template <class T>
concept LuaEngineClass = std::is_base_of_v<Ostrel::Object, T>;
// Other host objects: held with shared ownership.
template <class T>
concept LuaHostClass = std::is_base_of_v<HostObject, T>;
// Value types: copied in and out; boxed when they cross as a handle.
template <class T>
concept LuaValueType = !std::is_polymorphic_v<T> && requires
{
    HostTypeOf<T>::info;
};
// Interfaces that engine or host classes implement: reached by dynamic cast.
template <class T>
concept LuaInterface = std::is_polymorphic_v<T> && !LuaEngineClass<T> && !LuaHostClass<T> && requires
{
    HostTypeOf<T>::info;
};

class ObjectRef
{
public:
    // The identity of an object; 0 for no object.
    using Key = std::uintptr_t;

    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    explicit ObjectRef(Ostrel::Object* object) : m_engine(object) {}
    template <LuaEngineClass T> ObjectRef(const Ostrel::Handle<T>& handle) : m_engine(handle) {}
    template <LuaHostClass T> ObjectRef(std::shared_ptr<T> object) : m_host(std::move(object)) {}

    // No object, or an engine object that has been destroyed.
    bool IsNull() const { return m_host == nullptr && m_engine.Get() == nullptr; }
    // The engine object; null when there is none or it is destroyed.
    Ostrel::Object* GetEngineObject() const { return m_engine.Get(); }
    const std::shared_ptr<HostObject>& GetHostObject() const { return m_host; }

    Key GetKey() const;
    static Key KeyOf(const Ostrel::Object& object) { return KeyOfInstanceId(object.GetInstanceId()); }
    static Key KeyOf(const HostObject* object) { return reinterpret_cast<Key>(object); }

    // The descriptor of the object's own type: the host object's, or the one
    // enrolled for the engine object's C++ type (fallback when that type is
    // not described). Null for a null reference.
    const HostType* DynamicType(const HostType& fallback) const;
    // The same for an engine object at hand.
    static const HostType& DynamicType(const Ostrel::Object& object, const HostType& fallback);

    // Identity: the same object.
    bool operator==(const ObjectRef& other) const { return GetKey() == other.GetKey(); }

private:
    // Engine objects by instance id, odd, so that no host object's address
    // equals one.
    static Key KeyOfInstanceId(int id) { return (static_cast<Key>(static_cast<unsigned>(id)) << 1) | 1u; }

    Ostrel::Handle<Ostrel::Object> m_engine;
    std::shared_ptr<HostObject> m_host;
};
