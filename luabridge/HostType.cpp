// The host type descriptors: derived names, base-chain tests and the
// enrolment of polymorphic C++ types for dynamic type look-ups.
#include "luabridge/HostType.h"

#include "luabridge/HostObject.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>

namespace
{

// Every described type by full name, filled during static initialisation.
std::unordered_map<std::string_view, const HostType*>& TypesByName()
{
    // Made on the first call, so enrolments run by the static initialisers of other files find the
    // map ready whatever order those files start in. The keys are views of the descriptors' own
    // names, which must therefore live as long as the map.
    static auto* s_types = new std::unordered_map<std::string_view, const HostType*>();
    return *s_types;
}

// Filled during static initialisation and never destroyed, so that a look-up
// made while other statics go away still works.
std::unordered_map<std::type_index, const HostType*>& EnrolledTypes()
{
    static auto* s_types = new std::unordered_map<std::type_index, const HostType*>();
    return *s_types;
}

// Keyed by the address of the descriptor. EnrolHostType adds an entry only for classes derived
// from Ostrel::Component, so a look-up for another described type finds nothing.
std::unordered_map<const HostType*, const Ostrel::ComponentType*>& EnrolledComponentTypes()
{
    static auto* s_types = new std::unordered_map<const HostType*, const Ostrel::ComponentType*>();
    return *s_types;
}

} // namespace

std::string HostType::LuaName() const
{
    std::string name(m_fullName);
    std::replace(name.begin(), name.end(), '+', '.');
    return name;
}

bool HostType::IsSubtypeOf(const HostType& other) const
{
    // The walk starts at this type itself, so a type counts as its own subtype. Comparing
    // addresses is enough because each type has a single descriptor.
    for (const HostType* type = this; type != nullptr; type = type->m_base)
    {
        if (type == &other)
            return true;
    }
    return false;
}

bool HostType::Enrol(const std::type_info& type, const HostType& descriptor)
{
    // emplace keeps an entry that is already there, so enrolling the same C++ type or the same
    // full name again does not replace the first descriptor.
    EnrolledTypes().emplace(std::type_index(type), &descriptor);
    TypesByName().emplace(descriptor.FullName(), &descriptor);
    return true;
}

std::string_view HostType::Module() const
{
    // Lists and maps belong to the base library whatever they hold, while arrays and by-reference
    // types follow their element. "Core.List<Ostrel.Touch>" gives "Core", but "Ostrel.Touch[]"
    // asks Ostrel.Touch and gives "Ostrel".
    if (m_element != nullptr)
        return m_key != nullptr || m_derivation == Derivation::List ? "Core" : m_element->Module();
    if (m_fullName.starts_with("Core."))
        return "Core";
    if (m_fullName.starts_with("Ostrel."))
        return "Ostrel";
    return "App";
}

// The derived types: each owns its name and is never destroyed, so that its
// address stays the type's identity.
struct HostType::DerivedStore
{
    struct Derived
    {
        // The descriptor only views this text. The nodes of a std::map never move, so the view
        // stays valid even for a short string kept inside the string object itself.
        std::string name;
        std::unique_ptr<HostType> type;
    };
    using Key = std::tuple<Derivation, const HostType*, const HostType*>;

    std::mutex mutex;
    std::map<Key, Derived> types;
    std::unordered_map<std::string_view, const HostType*> byName;

    static DerivedStore& Instance()
    {
        static auto* s_store = new DerivedStore();
        return *s_store;
    }

    const HostType& Get(Derivation derivation, const HostType& element, const HostType* key)
    {
        // Held from the look-up to the end of the construction, so two threads that ask for the
        // same new type get one descriptor. The mutex is not recursive: nothing called from here
        // may enter the store again.
        const std::lock_guard lock(mutex);
        // An empty entry is made only for a new key. For a known one, made is false and the
        // existing descriptor is returned untouched.
        auto [found, made] = types.try_emplace(Key{derivation, &element, key});
        Derived& derived = found->second;
        if (made)
        {
            const HostType* base = &TypeOf<HostObject>();
            // The described base of the container types, when linked.
            auto described = [&base](std::string_view name)
            {
                // When no type of that name is enrolled, the base stays the root. The choice is
                // made once, at the first request, so a container type made before its base is
                // enrolled keeps the root for good.
                if (const auto found = TypesByName().find(name); found != TypesByName().end())
                    base = found->second;
            };
            switch (derivation)
            {
            case Derivation::ByRef:
                derived.name = std::string(element.FullName()) + "&";
                base = nullptr;
                break;
            case Derivation::Array:
                derived.name = std::string(element.FullName()) + "[]";
                described("Core.Array");
                break;
            case Derivation::List:
                derived.name = "Core.List<" + std::string(element.FullName()) + ">";
                described("Core.List");
                break;
            default:
                // Reached for maps, the one case in which key is not null. The element is the
                // map's value type and comes second, after a comma without a space, as in
                // "Core.Dictionary<Core.Int32,Core.Int32>". FindByFullName needs exactly this
                // spelling.
                derived.name = "Core.Dictionary<" + std::string(key->FullName()) + "," +
                               std::string(element.FullName()) + ">";
                described("Core.Dictionary");
                break;
            }
            // The name must be complete before this line, because the constructor takes its views
            // of it here. Plain new is used because std::make_unique cannot reach the private
            // constructor.
            derived.type.reset(new HostType(derived.name, base, derivation, &element, key));
            byName.emplace(derived.type->FullName(), derived.type.get());
        }
        return *derived.type;
    }

    const HostType* Find(std::string_view name)
    {
        const std::lock_guard lock(mutex);
        const auto found = byName.find(name);
        return found != byName.end() ? found->second : nullptr;
    }
};

// A by-reference type takes the kind of its element, so a reference to a value type is itself a
// value type. The container types are reference types whatever they hold. None of them stands in
// the registration list.
HostType::HostType(std::string_view fullName, const HostType* base, Derivation derivation,
                   const HostType* element, const HostType* key)
    : HostType(fullName, base, derivation == Derivation::ByRef ? element->GetKind() : Kind::Reference, false)
{
    m_derivation = derivation;
    m_element = element;
    m_key = key;
}

const HostType& HostType::MakeByRefType(const HostType& element)
{
    if (element.IsByRef())
        return element;
    return DerivedStore::Instance().Get(Derivation::ByRef, element, nullptr);
}

const HostType& HostType::MakeArrayType(const HostType& element)
{
    return DerivedStore::Instance().Get(Derivation::Array, element, nullptr);
}

const HostType& HostType::MakeListType(const HostType& element)
{
    return DerivedStore::Instance().Get(Derivation::List, element, nullptr);
}

const HostType& HostType::MakeMapType(const HostType& key, const HostType& value)
{
    // The value type goes in as the element, so ElementType gives the map's value type and KeyType
    // its key type.
    return DerivedStore::Instance().Get(Derivation::Map, value, &key);
}

const HostType* HostType::FindByFullName(std::string_view fullName)
{
    const auto& described = TypesByName();
    if (const auto found = described.find(fullName); found != described.end())
        return found->second;
    // Find has released the store's lock when it returns, which lets the Make functions below take
    // it again. List and map names are found only here, so such a type must have been made before
    // it can be found by name.
    if (const HostType* derived = DerivedStore::Instance().Find(fullName))
        return derived;
    if (fullName.ends_with("&"))
    {
        // The last suffix is the outermost, so the name is peeled from the end. "Core.Int32[]&"
        // first resolves "Core.Int32[]", which resolves "Core.Int32" and makes the array type, and
        // then the reference to it is made.
        const HostType* element = FindByFullName(fullName.substr(0, fullName.size() - 1));
        return element != nullptr && !element->IsByRef() ? &MakeByRefType(*element) : nullptr;
    }
    if (fullName.ends_with("[]"))
    {
        const HostType* element = FindByFullName(fullName.substr(0, fullName.size() - 2));
        // A reference cannot be an element, so "Core.Int32&[]" gives null. MakeArrayType does not
        // test this itself.
        return element != nullptr && !element->IsByRef() ? &MakeArrayType(*element) : nullptr;
    }
    return nullptr;
}

const HostType* HostType::Find(const std::type_info& type)
{
    const auto& types = EnrolledTypes();
    // Matches the exact C++ type only. A subclass that was not enrolled gives null rather than the
    // descriptor of its nearest base.
    const auto found = types.find(std::type_index(type));
    return found != types.end() ? found->second : nullptr;
}

bool HostType::EnrolComponentType(const HostType& descriptor, const Ostrel::ComponentType& type)
{
    EnrolledComponentTypes().emplace(&descriptor, &type);
    return true;
}

const Ostrel::ComponentType* HostType::GetComponentType() const
{
    const auto& types = EnrolledComponentTypes();
    const auto found = types.find(this);
    return found != types.end() ? found->second : nullptr;
}
