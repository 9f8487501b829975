// ComponentType: the engine's run-time descriptor of a component class, for
// code that names component classes at run time (the scripts do, by class
// name): an instance test that accepts the class and every class derived
// from it, and, for concrete classes other than transforms, a factory that
// makes a new component for SceneObject::AddComponent. One constant
// descriptor per class: ComponentType::Of<T>().
#pragma once

#include "platform/engine/Component.h"

#include <memory>
#include <type_traits>

namespace Ostrel
{

class Transform;

class ComponentType
{
public:
    using InstanceTest = bool (*)(const Component&);
    using Factory = std::unique_ptr<Component> (*)();

    constexpr ComponentType(InstanceTest isInstance, Factory create)
        : m_isInstance(isInstance), m_create(create)
    {
    }
    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

    template <class T> static const ComponentType& Of();

    // True when the component is of this class or of a class derived from it.
    bool IsInstance(const Component& component) const { return m_isInstance(component); }
    // False for abstract classes and transforms.
    bool CanCreate() const { return m_create != nullptr; }
    // A new component not yet attached; null when CanCreate is false.
    std::unique_ptr<Component> Create() const { return m_create != nullptr ? m_create() : nullptr; }

private:
    template <class T> static bool IsInstanceOf(const Component& component)
    {
        if constexpr (std::is_same_v<T, Component>)
            return true;
        else
            return dynamic_cast<const T*>(&component) != nullptr;
    }
    template <class T> static std::unique_ptr<Component> Make() { return std::make_unique<T>(); }
    template <class T> static constexpr Factory FactoryOf()
    {
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T> &&
                      !std::is_base_of_v<Transform, T>)
            return &Make<T>;
        else
            return nullptr;
    }

    InstanceTest m_isInstance;
    Factory m_create;
};

template <class T> const ComponentType& ComponentType::Of()
{
    static_assert(std::is_base_of_v<Component, T>, "a component class");
    static constexpr ComponentType type{&IsInstanceOf<T>, FactoryOf<T>()};
    return type;
}

} // namespace Ostrel
