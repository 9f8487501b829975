// The reflection path's operations (type search, member look-ups, value
// conversion, containers) and the Lua functions of
// LuaReflection.ReflectionUtils.
#include "luabridge/reflection/ReflectionUtils.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/reflection/HostTypeObject.h"
#include "luabridge/reflection/LuaConstructorInfo.h"
#include "luabridge/reflection/LuaMethodInfo.h"
#include "luabridge/reflection/LuaValueInfo.h"
#include "luabridge/reflection/ReflectionException.h"
#include "luabridge/reflection/ReflectionValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace LuaReflection
{
namespace
{

// Strips spaces only, not tabs or line breaks. The result is a view into the given text and must
// not outlive it.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // For " App " the first letter is at 1 and the last at 3, so the length is 3 - 1 + 1 = 3. The
    // last search cannot fail, as a character other than a space is known to exist.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The described or derived type of that full name in that module.
const HostType* FindInModule(std::string_view fullName, std::string_view module)
{
    const HostType* type = HostType::FindByFullName(fullName);
    // The look-up goes by full name alone and the module only filters its one result, so a type
    // found in another module counts as not found.
    return type != nullptr && type->Module() == module ? type : nullptr;
}

// The members of a type of the kind and name, with an invoker, not in the
// expanded form: the type's own (static or not), then the instance members
// of its bases.
template <class Accept>
std::vector<const HostMember*> FindMembers(const HostType& type, std::string_view name, Accept accept)
{
    // The result is ordered from the type itself up through its bases, so front() is the member
    // nearest to the type. TryGetValueInfo relies on this.
    std::vector<const HostMember*> found;
    for (const HostType* owner = &type; owner != nullptr; owner = owner->Base())
    {
        for (const HostMember& member : owner->Members())
        {
            // Members without an invoker cannot be called by the descriptors, so they are left out
            // before they could make a name ambiguous.
            if (member.invoke == nullptr || member.expanded || !accept(member.kind) ||
                member.memberName != name)
                continue;
            // A static member is reachable only through the type that declares it.
            if (owner != &type && member.isStatic)
                continue;
            // The pointer goes into the owner's member list and ends up in long-lived descriptors,
            // so that list must not move its elements afterwards.
            found.push_back(&member);
        }
    }
    return found;
}

bool IsMethod(HostMemberKind kind)
{
    return kind == HostMemberKind::Method;
}

// The parameters take the given types (exact types or subtypes).
bool TakesTypes(std::span<const ReflectionParameter> parameters, std::span<const HostType* const> types)
{
    // Output parameters count as well, so a type has to be given for each of them;
    // LuaMethodInfo::IsMatch skips them instead.
    if (parameters.size() != types.size())
        return false;
    for (std::size_t i = 0; i < types.size(); ++i)
    {
        // A null type, as from a null argument, matches no parameter here. By-reference parameters
        // are compared as by-reference types.
        if (types[i] == nullptr || !types[i]->IsSubtypeOf(*parameters[i].type))
            return false;
    }
    return true;
}

// a is at least as specific as b: each parameter type of a is one of b's
// or a subtype of it.
bool AtLeastAsSpecific(std::span<const ReflectionParameter> a, std::span<const ReflectionParameter> b)
{
    // Both lists must have the same length, since b is indexed by a's positions. This holds
    // because the candidates compared have all accepted the same list of types.
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (!a[i].type->IsSubtypeOf(*b[i].type))
            return false;
    }
    return true;
}

// Keeps a member together with its parameter list, so that the pairwise comparison in MostSpecific
// need not build the lists again.
struct Candidate
{
    const HostMember* member;
    std::vector<ReflectionParameter> parameters;
};

// The most specific of the applicable candidates; null when there is none;
// throws the ambiguity text when no one is more specific than all others.
const Candidate* MostSpecific(const std::vector<Candidate>& applicable, const std::string& what)
{
    // The result points into applicable, so the caller must keep that vector alive while using it.
    const Candidate* best = nullptr;
    for (const Candidate& candidate : applicable)
    {
        bool beatsAll = true;
        for (const Candidate& other : applicable)
        {
            // One parameter that is not at least as specific is enough to lose. If one candidate
            // takes a base type and another its subtype, the second beats the first but not the
            // other way round. A lone candidate has no rival and wins.
            if (&other != &candidate && !AtLeastAsSpecific(candidate.parameters, other.parameters))
                beatsAll = false;
        }
        if (beatsAll)
        {
            // Candidates with equal parameter types each count as at least as specific as the
            // other, so a second winner means that the types cannot decide.
            if (best != nullptr)
                throw ReflectionException("Ambiguous match found: " + what);
            best = &candidate;
        }
    }
    // No winner among several candidates is ambiguous too: (Derived, Base) and (Base, Derived)
    // each lose on one parameter.
    if (best == nullptr && !applicable.empty())
        throw ReflectionException("Ambiguous match found: " + what);
    return best;
}

std::vector<Candidate> Constructors(const HostType& type)
{
    std::vector<Candidate> constructors;
    // Only the type's own members are searched; constructors of its bases would make a different
    // type.
    for (const HostMember& member : type.Members())
    {
        if (member.kind == HostMemberKind::Constructor && member.invoke != nullptr && !member.expanded)
            constructors.push_back({&member, ReflectionUtils::ParametersOf(member)});
    }
    return constructors;
}

std::string ConstructorNotFound(const HostType& type, std::span<const HostType* const> types)
{
    // Each type name is followed by a comma, the last one too, so the types A and B read as
    // "(A,B,)". A null type is shown as "null".
    std::string list;
    for (const HostType* given : types)
        list += std::string(given != nullptr ? given->FullName() : "null") + ",";
    return "Can not find constructor: " + std::string(type.ShortName()) + "(" + list + ")";
}

// The most specific constructor of the type whose parameters take the
// types; takes(parameters) tells whether they do.
template <class Takes>
const HostMember& PickConstructor(const HostType& type, std::span<const HostType* const> types, Takes takes)
{
    std::vector<Candidate> applicable;
    // The list is a temporary that lives as long as the loop, so accepted candidates can be moved
    // out of it.
    for (Candidate& candidate : Constructors(type))
    {
        if (takes(candidate.parameters))
            applicable.push_back(std::move(candidate));
    }
    const Candidate* best = MostSpecific(applicable, ConstructorNotFound(type, types));
    if (best == nullptr)
        throw ReflectionException(ConstructorNotFound(type, types));
    // The member belongs to the type and not to the local candidates, so the reference outlives
    // this call.
    return *best->member;
}

[[noreturn]] void ThrowOutOfRange(const HostType& type)
{
    throw ReflectionException("Value was either too large or too small for " + std::string(type.FullName()) +
                              ".");
}

// The standard conversion of a double to an integer type: rounded to the
// nearest integer, a half to the even neighbour.
template <class T> T ToInteger(double value, const HostType& type)
{
    // NaN has to be refused here: its comparisons below are all false, so it would pass the range
    // check and reach a cast with undefined behaviour.
    if (!std::isfinite(value))
        ThrowOutOfRange(type);
    // Under the default rounding mode 2.5 gives 2, 3.5 gives 4 and -0.5 gives negative zero, which
    // is accepted even for unsigned types.
    const double rounded = std::nearbyint(value);
    // The range is tested after rounding: for an 8-bit signed type 127.4 becomes 127 and passes,
    // while 127.5 becomes 128 and throws. The upper test is "max + 1 or more" because the largest
    // 64-bit values have no exact double. They round up to a power of two, adding 1.0 leaves that
    // unchanged, and the power itself is refused.
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
        ThrowOutOfRange(type);
    return static_cast<T>(rounded);
}

template <class T> bool ConvertTo(double value, const HostType& type, HostValue& result)
{
    // Types are compared by address, as each has one descriptor. False means only that this is not
    // the target type; a value out of range throws instead.
    if (&type != &TypeOf<T>())
        return false;
    if constexpr (std::is_integral_v<T>)
        result = HostValue::Box(ToInteger<T>(value, type));
    else if constexpr (std::is_same_v<T, float>)
    {
        // A finite value beyond the float range, such as 1e39, becomes infinity with its sign,
        // because a plain cast of it would be undefined. NaN and infinity take the cast and keep
        // their kind.
        const float narrowed = std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()
                                   ? std::copysign(std::numeric_limits<float>::infinity(), value)
                                   : static_cast<float>(value);
        result = HostValue::Box(narrowed);
    }
    else
        result = HostValue::Box(value);
    return true;
}

template <class... T> bool ConvertToAny(double value, const HostType& type, HostValue& result)
{
    // The fold stops at the first type that matches, so at most one conversion runs; result stays
    // untouched when none does.
    return (ConvertTo<T>(value, type, result) || ...);
}

bool ConvertToNumber(double value, const HostType& type, HostValue& result)
{
    return ConvertToAny<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                        std::int64_t, std::uint64_t, float, double>(value, type, result);
}

// The standard conversion of a double to any type.
HostValue ConvertDouble(double value, const HostType& type)
{
    HostValue result;
    // Number types come first; the special targets below are tried only when the type is none of
    // the ten.
    if (ConvertToNumber(value, type, result))
        return result;
    // Enums go through a 64-bit integer with the same rounding and range check, so 1.5 selects the
    // value 2. The number is not compared with the enum's listed values here.
    if (const HostEnumInfo* info = type.EnumInfo())
        return HostValue(ObjectRef(info->box(ToInteger<std::int64_t>(value, TypeOf<std::int64_t>()))));
    // Any number but zero is true. NaN is true as well, since it differs from 0.0.
    if (&type == &TypeOf<bool>())
        return HostValue(value != 0.0);
    if (&type == &TypeOf<KTString>())
    {
        // to_chars writes the shortest text that reads back as the same double, such as "3" for
        // 3.0, and it fits in 32 characters. No terminating zero is written, so the length comes
        // from the end pointer.
        char text[32];
        const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
        return HostValue(MakeKTString(std::string_view(text, static_cast<std::size_t>(end - text))));
    }
    // A parameter of the base object type takes the number as a plain double, without boxing.
    if (&type == &TypeOf<HostObject>())
        return HostValue(value);
    throw ReflectionException("Invalid cast from 'Core.Double' to '" + std::string(type.FullName()) + "'.");
}

} // namespace

// ---- Types ----

const HostType* ReflectionUtils::ReflectionTryGetType(std::string_view fullName,
                                                      const HostType* assemblyReferenceType)
{
    // With a reference type only its module is searched; a miss is final and does not fall back to
    // the searches below.
    if (assemblyReferenceType != nullptr)
        return FindInModule(fullName, assemblyReferenceType->Module());
    if (fullName.ends_with("&"))
    {
        // All trailing ampersands are cut, so both "X&" and "X&&" look for "X" and give its
        // by-reference type. If "X" is unknown, the searches below still run with the full text.
        const std::string_view element = fullName.substr(0, fullName.find_last_not_of('&') + 1);
        if (const HostType* type = LuaStringToTypeMapper::GetTypeByName(element))
            return &HostType::MakeByRefType(*type);
    }
    else if (const HostType* type = LuaStringToTypeMapper::GetTypeByName(fullName))
        return type;
    // The form "Name, Module" is split at its first comma and both parts are trimmed, so
    // "Core.Type, Core" looks for Core.Type in Core. Without a comma, App and then Core are tried.
    if (const auto comma = fullName.find(','); comma != std::string_view::npos)
    {
        if (const HostType* type =
                FindInModule(Trim(fullName.substr(0, comma)), Trim(fullName.substr(comma + 1))))
            return type;
    }
    else if (const HostType* type = FindInModule(fullName, "App"))
        return type;
    else if (const HostType* core = FindInModule(fullName, "Core"))
        return core;
    // The last attempt uses the whole text. It matters for names with a comma of their own, like
    // those of dictionary types, which the split above cuts in the wrong place, and it is the
    // first to look in Ostrel for a name without a comma.
    for (const std::string_view module : {"Core", "Ostrel", "App"})
    {
        if (const HostType* type = FindInModule(fullName, module))
            return type;
    }
    return nullptr;
}

const HostType& ReflectionUtils::ReflectionGetType(std::string_view fullName,
                                                   const HostType* assemblyReferenceType)
{
    const HostType* type = ReflectionTryGetType(fullName, assemblyReferenceType);
    if (type == nullptr)
        throw ReflectionException("Can not find type: " + std::string(fullName));
    return *type;
}

// ---- Fields and properties ----

std::shared_ptr<LuaValueInfo> ReflectionUtils::TryGetValueInfo(const HostType& type, std::string_view name)
{
    // Getter and setter are searched separately, so the two may come from different classes, for
    // example a getter declared on the type and a setter inherited from its base.
    const auto getters =
        FindMembers(type, name, [](HostMemberKind kind) { return kind == HostMemberKind::Getter; });
    const auto setters =
        FindMembers(type, name, [](HostMemberKind kind) { return kind == HostMemberKind::Setter; });
    if (getters.empty() && setters.empty())
        return nullptr;
    // front() takes the accessor nearest to the type, and a missing one is passed as null. The
    // descriptor then reports the member as write-only or read-only when that side is used.
    return std::make_shared<LuaValueInfo>(name, getters.empty() ? nullptr : getters.front(),
                                          setters.empty() ? nullptr : setters.front());
}

std::shared_ptr<LuaValueInfo> ReflectionUtils::GetValueInfo(const HostType& type, std::string_view name)
{
    std::shared_ptr<LuaValueInfo> info = TryGetValueInfo(type, name);
    if (info == nullptr)
        throw ReflectionException("Can not find field or property: " + std::string(name));
    return info;
}

namespace
{

const HostType& TypeOfObject(const HostValue& object)
{
    const HostType* type = ReflectionValue::TypeOfValue(object);
    // A null object has no type to search, so even a static member cannot be reached through
    // ReflectionGetValue or ReflectionSetValue without an object.
    if (type == nullptr)
        throw NullReferenceError("Object reference not set to an instance of an object.");
    return *type;
}

} // namespace

HostValue ReflectionUtils::ReflectionGetValue(const HostValue& object, std::string_view name)
{
    // The member is searched on the type of the value itself, and the look-up is repeated on each
    // call. GetValueInfo gives a descriptor that can be kept for repeated access.
    return GetValueInfo(TypeOfObject(object), name)->GetValue(object);
}

void ReflectionUtils::ReflectionSetValue(const HostValue& object, std::string_view name,
                                         const HostValue& value)
{
    GetValueInfo(TypeOfObject(object), name)->SetValue(object, value);
}

// ---- Methods and constructors ----

std::vector<ReflectionParameter> ReflectionUtils::ParametersOf(const HostMember& member)
{
    std::vector<ReflectionParameter> parameters;
    // A member without a signature counts as having no parameters.
    if (member.signature == nullptr)
        return parameters;
    parameters.reserve(member.signature->params.size());
    for (const HostParam& param : member.signature->params)
    {
        const HostType& type = param.typeOf();
        // By-reference and output parameters both get the by-reference type, so the mode is kept
        // beside it to tell them apart.
        parameters.push_back(
            {param.mode == HostParamMode::In ? &type : &HostType::MakeByRefType(type), param.mode});
    }
    return parameters;
}

std::vector<HostValue> ReflectionUtils::PlaceArguments(std::string_view name,
                                                       std::span<const ReflectionParameter> parameters,
                                                       std::span<const HostValue> given)
{
    std::size_t inputs = 0;
    for (const ReflectionParameter& parameter : parameters)
        inputs += parameter.mode != HostParamMode::Out ? 1 : 0;
    // The count must match before placing starts, since the loop below reads given without a
    // bounds check of its own. Output parameters are not counted: (In, Out, In) expects 2 values.
    if (inputs != given.size())
        throw ReflectionException("'" + std::string(name) + "' arguments number mismatch, " +
                                  std::to_string(inputs) + " expected, got " + std::to_string(given.size()));
    std::vector<HostValue> arguments(parameters.size());
    // next moves only on input and by-reference parameters. For (In, Out, In) and the values a and
    // b, the arguments become a, empty, b.
    for (std::size_t i = 0, next = 0; i < parameters.size(); ++i)
    {
        if (parameters[i].mode != HostParamMode::Out)
            arguments[i] = Convert(given[next++], parameters[i].type);
    }
    return arguments;
}

std::shared_ptr<LuaMethodInfo> ReflectionUtils::GetMethodInfo(const HostType& type, std::string_view name,
                                                              const std::vector<const HostType*>* types)
{
    const std::vector<const HostMember*> methods = FindMembers(type, name, &IsMethod);
    const std::string notFound = "Can not find method: " + std::string(name);
    // A null list means that no types were named, so the name alone must identify one method. An
    // empty list is different: it asks for a method without parameters.
    if (types == nullptr)
    {
        if (methods.empty())
            throw ReflectionException(notFound);
        // Inherited instance methods of the same name count here too, not just the type's own
        // overloads.
        if (methods.size() > 1)
            throw ReflectionException("Ambiguous match found: " + std::string(name));
        return std::make_shared<LuaMethodInfo>(*methods.front());
    }
    std::vector<Candidate> applicable;
    for (const HostMember* method : methods)
    {
        Candidate candidate{method, ParametersOf(*method)};
        // Methods that cannot take the types are dropped first, so ambiguity is judged only among
        // those that can.
        if (TakesTypes(candidate.parameters, *types))
            applicable.push_back(std::move(candidate));
    }
    const Candidate* best = MostSpecific(applicable, std::string(name));
    if (best == nullptr)
        throw ReflectionException(notFound);
    return std::make_shared<LuaMethodInfo>(*best->member);
}

std::vector<std::shared_ptr<LuaMethodInfo>> ReflectionUtils::TryGetMethodInfo(const HostType& type,
                                                                              std::string_view name)
{
    // A name without methods gives an empty list, not an exception. Each overload gets a
    // descriptor of its own, in the order of FindMembers.
    std::vector<std::shared_ptr<LuaMethodInfo>> infos;
    for (const HostMember* method : FindMembers(type, name, &IsMethod))
        infos.push_back(std::make_shared<LuaMethodInfo>(*method));
    return infos;
}

std::shared_ptr<LuaConstructorInfo>
ReflectionUtils::GetConstructorInfo(const HostType& type, std::span<const HostType* const> types)
{
    // Subtypes are accepted for each parameter, and the most specific constructor wins; none or a
    // tie throws.
    return std::make_shared<LuaConstructorInfo>(
        type, PickConstructor(type, types,
                              [&](std::span<const ReflectionParameter> parameters)
                              { return TakesTypes(parameters, types); }));
}

HostValue ReflectionUtils::NewInstance(const HostType& type, std::span<const HostValue> args)
{
    std::vector<const HostType*> types;
    // A null argument gives a null type here, which the test below treats as a wildcard for
    // parameters that can hold null.
    for (const HostValue& arg : args)
        types.push_back(ReflectionValue::TypeOfValue(arg));
    const HostMember& constructor = PickConstructor(
        type, types,
        [&](std::span<const ReflectionParameter> parameters)
        {
            // Unequal counts settle the answer and also keep the loop from running, so
            // parameters[i] stays in range.
            bool takes = parameters.size() == args.size();
            for (std::size_t i = 0; takes && i < args.size(); ++i)
            {
                const HostType& parameter = parameters[i].type->WithoutByRef();
                // By-reference is stripped first, so a plain value can match such a parameter.
                // Null fits everything but value types. The argument's own type decides, and no
                // number conversion is tried at this point.
                takes = types[i] == nullptr ? !parameter.IsValueType() : types[i]->IsSubtypeOf(parameter);
            }
            return takes;
        });
    // A temporary descriptor does the call, so arguments are counted and converted just as for a
    // constructor that a script looked up itself.
    return LuaConstructorInfo(type, constructor).Invoke(args);
}

// ---- Values ----

bool ReflectionUtils::IsNumberType(const HostType& type)
{
    HostValue ignored;
    // Zero is in range for every number type, so the trial conversion cannot throw; only whether a
    // type matched is of interest.
    return ConvertToNumber(0.0, type, ignored);
}

HostValue ReflectionUtils::Convert(const HostValue& value, const HostType* type)
{
    // A double may arrive plain or boxed, and both forms are converted alike.
    const double* number = value.TryGet<double>();
    if (number == nullptr)
        number = value.TryGetBoxed<double>();
    // Anything but a double is returned unchanged, even when it does not suit the type, and so is
    // any value when no type is given. Convert is therefore no check that the value fits.
    if (number == nullptr || type == nullptr)
        return value;
    if (type->IsByRef())
    {
        // The type behind a by-reference type is found by cutting the final "&" from its name, so
        // "Core.Int32&" leads to "Core.Int32". A name that cannot be found throws.
        const std::string_view name = type->FullName();
        return ConvertDouble(*number, ReflectionGetType(name.substr(0, name.size() - 1), nullptr));
    }
    return ConvertDouble(*number, *type);
}

HostValue ReflectionUtils::ConvertEnum(const HostValue& value)
{
    const ObjectRef* object = value.TryGet<ObjectRef>();
    const HostObject* host = object != nullptr ? object->GetHostObject().get() : nullptr;
    // Nulls, plain values and objects of other types pass through, so callers can apply this to
    // any result.
    if (host == nullptr || !host->GetHostType().IsEnum())
        return value;
    // The number is boxed as a 32-bit integer whatever the enum's own width.
    return HostValue::Box(static_cast<std::int32_t>(host->GetHostType().EnumInfo()->unbox(*host)));
}

std::shared_ptr<HostArray> ReflectionUtils::NewArray(const HostType& type, int length)
{
    return std::make_shared<HostArray>(type, length);
}

std::shared_ptr<HostGenericList> ReflectionUtils::NewList(const HostType& type)
{
    return std::make_shared<HostGenericList>(type);
}

std::shared_ptr<HostDictionary> ReflectionUtils::NewDictionary(const HostType& keyType,
                                                               const HostType& valueType)
{
    return std::make_shared<HostDictionary>(keyType, valueType);
}

std::span<const std::int64_t> ReflectionUtils::GetEnumValues(const HostType& type)
{
    if (!type.IsEnum())
        throw ReflectionException("Type provided must be an Enum: " + std::string(type.FullName()));
    // The span refers to the enum's own descriptor data, so nothing is copied.
    return type.EnumInfo()->values;
}

// ---- Lua functions ----

namespace
{

// A type argument: a string (or number) through ReflectionGetType, else a
// type handle.
const HostType& ReadType(lua_State* L, int index)
{
    const int luaType = LuaDLL::lua_type(L, index);
    // Dereferencing the text relies on this test, because lua_tostring yields text only for
    // strings and numbers.
    if (luaType == LUA_TSTRING || luaType == LUA_TNUMBER)
        return ReflectionUtils::ReflectionGetType(*LuaDLL::lua_tostring(L, index), nullptr);
    return LuaStatic::CheckRequiredObj<HostTypeObject>(L, index).Type();
}

const HostType* OptTypeHandle(lua_State* L, int index)
{
    const std::shared_ptr<HostTypeObject> type = LuaStatic::OptObj<HostTypeObject>(L, index);
    // The local handle is released on return, but the pointer stays good: the type object only
    // refers to its HostType and does not own it.
    return type != nullptr ? &type->Type() : nullptr;
}

const HostType& NonNull(const HostType* type)
{
    if (type == nullptr)
        throw NullReferenceError("Value cannot be null. (Parameter 'type')");
    return *type;
}

std::vector<const HostType*> ReadTypes(lua_State* L, int first)
{
    std::vector<const HostType*> types;
    // Each remaining argument must name a type or be a type handle, so a list read here holds no
    // null entries.
    for (int i = first; i <= LuaDLL::lua_gettop(L); ++i)
        types.push_back(&ReadType(L, i));
    return types;
}

void PushType(lua_State* L, const HostType& type)
{
    // For() supplies the one shared object of the type, which is what lets scripts compare two
    // pushed types by identity.
    LuaStatic::AddSceneObject2Lua(L, HostTypeObject::For(type));
}

int ConvertBody(lua_State* L)
{
    // Both arguments are optional. Without a target type, Convert hands the value back as it is.
    ReflectionValue::PushObject(
        L, ReflectionUtils::Convert(LuaStatic::OptObj<HostValue>(L, 1), OptTypeHandle(L, 2)));
    return 1;
}

int ReflectionGetValueBody(lua_State* L)
{
    const HostValue object = LuaStatic::OptObj<HostValue>(L, 1);
    // A null name is searched for as empty text, so a failed search ends in the usual "Can not
    // find field or property" error.
    ReflectionValue::PushObject(
        L, ReflectionUtils::ReflectionGetValue(object, TextOrEmpty(LuaStatic::CheckNullableString(L, 2))));
    return 1;
}

int ReflectionSetValueBody(lua_State* L)
{
    const HostValue object = LuaStatic::OptObj<HostValue>(L, 1);
    ReflectionUtils::ReflectionSetValue(object, TextOrEmpty(LuaStatic::CheckNullableString(L, 2)),
                                        LuaStatic::OptObj<HostValue>(L, 3));
    return 0;
}

int TryGetValueInfoBody(lua_State* L)
{
    // Only a type handle is taken here, while GetValueInfo also accepts a type name.
    const HostType& type = NonNull(OptTypeHandle(L, 1));
    return LuaStatic::AddSceneObject2Lua(
        L, ReflectionUtils::TryGetValueInfo(type, TextOrEmpty(LuaStatic::CheckNullableString(L, 2))));
}

int GetValueInfoBody(lua_State* L)
{
    const HostType& type = ReadType(L, 1);
    return LuaStatic::AddSceneObject2Lua(
        L, ReflectionUtils::GetValueInfo(type, *LuaDLL::luaL_checkstring(L, 2)));
}

int GetMethodInfoBody(lua_State* L)
{
    const HostType& type = ReadType(L, 1);
    const std::string name = *LuaDLL::luaL_checkstring(L, 2);
    // With just type and name there is no type list, so an overloaded name throws as ambiguous.
    // With further arguments they select the overload: type, name and two types look for a method
    // with two parameters.
    if (LuaDLL::lua_gettop(L) <= 2)
        return LuaStatic::AddSceneObject2Lua(L, ReflectionUtils::GetMethodInfo(type, name, nullptr));
    const std::vector<const HostType*> types = ReadTypes(L, 3);
    return LuaStatic::AddSceneObject2Lua(L, ReflectionUtils::GetMethodInfo(type, name, &types));
}

int GetConstructorInfoBody(lua_State* L)
{
    const HostType& type = ReadType(L, 1);
    // Given only the type, the list is empty and the constructor without parameters is looked up.
    return LuaStatic::AddSceneObject2Lua(L, ReflectionUtils::GetConstructorInfo(type, ReadTypes(L, 2)));
}

const HostType* OptReferenceType(lua_State* L, int index)
{
    // Nil counts as not given, which leaves the look-up free to search all modules.
    return LuaDLL::lua_isnoneornil(L, index) ? nullptr : &ReadType(L, index);
}

int ReflectionGetTypeBody(lua_State* L)
{
    const std::string name = *LuaDLL::luaL_checkstring(L, 1);
    PushType(L, ReflectionUtils::ReflectionGetType(name, OptReferenceType(L, 2)));
    return 1;
}

int ReflectionTryGetTypeBody(lua_State* L)
{
    const std::string name = *LuaDLL::luaL_checkstring(L, 1);
    // An unknown name gives nil, but a bad reference type in argument 2 still throws while it is
    // being read.
    if (const HostType* type = ReflectionUtils::ReflectionTryGetType(name, OptReferenceType(L, 2)))
        PushType(L, *type);
    else
        LuaDLL::lua_pushnil(L);
    return 1;
}

int MakeArrayTypeBody(lua_State* L)
{
    PushType(L, ReflectionUtils::MakeArrayType(ReadType(L, 1)));
    return 1;
}

int MakeListTypeBody(lua_State* L)
{
    PushType(L, ReflectionUtils::MakeListType(ReadType(L, 1)));
    return 1;
}

int MakeDictionaryTypeBody(lua_State* L)
{
    // The key type is read in a statement of its own, because C++ leaves the order of call
    // arguments open; a bad first argument is thus reported before a bad second one.
    const HostType& key = ReadType(L, 1);
    PushType(L, ReflectionUtils::MakeDictionaryType(key, ReadType(L, 2)));
    return 1;
}

int NewInstanceBody(lua_State* L)
{
    const HostType& type = ReadType(L, 1);
    std::vector<HostValue> args;
    // lua_gettop counts a trailing nil as well, so a call with the type and one nil looks for a
    // constructor with one parameter.
    for (int i = 2; i <= LuaDLL::lua_gettop(L); ++i)
        args.push_back(LuaStatic::GetValue(L, i));
    ReflectionValue::PushObject(L, ReflectionUtils::NewInstance(type, args));
    return 1;
}

int NewArrayBody(lua_State* L)
{
    const HostType& type = ReadType(L, 1);
    return LuaStatic::AddSceneObject2Lua(L, ReflectionUtils::NewArray(type, LuaDLL::luaL_checkinteger(L, 2)));
}

int NewListBody(lua_State* L)
{
    return LuaStatic::AddSceneObject2Lua(L, ReflectionUtils::NewList(ReadType(L, 1)));
}

int NewDictionaryBody(lua_State* L)
{
    // Read first for the same reason as in MakeDictionaryTypeBody, so errors come in argument
    // order.
    const HostType& key = ReadType(L, 1);
    return LuaStatic::AddSceneObject2Lua(L, ReflectionUtils::NewDictionary(key, ReadType(L, 2)));
}

int GetEnumValuesBody(lua_State* L)
{
    const std::span<const std::int64_t> values = ReflectionUtils::GetEnumValues(ReadType(L, 1));
    LuaDLL::lua_createtable(L, static_cast<int>(values.size()), 0);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        LuaDLL::lua_pushinteger(L, values[i]);
        // Lua arrays start at 1, so values[0] goes to index 1. The table sits at -2 while the
        // number is on top, and lua_rawseti pops the number again.
        LuaDLL::lua_rawseti(L, -2, static_cast<std::int64_t>(i + 1));
    }
    return 1;
}

int TryGetMethodInfoBody(lua_State* L)
{
    const HostType& type = ReadType(L, 1);
    const std::vector<std::shared_ptr<LuaMethodInfo>> infos =
        ReflectionUtils::TryGetMethodInfo(type, *LuaDLL::luaL_checkstring(L, 2));
    // The result has three shapes which a script must tell apart: nil for no method, the
    // descriptor itself for one, and a table of descriptors for several.
    if (infos.empty())
        LuaDLL::lua_pushnil(L);
    else if (infos.size() == 1)
        LuaStatic::AddSceneObject2Lua(L, infos.front());
    else
    {
        LuaDLL::lua_createtable(L, static_cast<int>(infos.size()), 0);
        for (std::size_t i = 0; i < infos.size(); ++i)
        {
            // The descriptor has to end up on top of the stack, as lua_rawseti stores and pops the
            // top value and so leaves the table ready for the next round.
            LuaStatic::AddSceneObject2Lua(L, infos[i]);
            LuaDLL::lua_rawseti(L, -2, static_cast<std::int64_t>(i + 1));
        }
    }
    return 1;
}

} // namespace

} // namespace LuaReflection

using LuaBind::Function;
using LuaReflection::ReflectionUtils;

// Scripts reach the functions by the names in this table. A body that is not listed here cannot be
// called from Lua.
KT_BIND_CLASS(ReflectionUtils, HostObject, "LuaReflection.ReflectionUtils", true,
              Function("Convert", &LuaCFunction<&LuaReflection::ConvertBody>),
              Function("ReflectionGetValue", &LuaCFunction<&LuaReflection::ReflectionGetValueBody>),
              Function("ReflectionSetValue", &LuaCFunction<&LuaReflection::ReflectionSetValueBody>),
              Function("TryGetValueInfo", &LuaCFunction<&LuaReflection::TryGetValueInfoBody>),
              Function("GetValueInfo", &LuaCFunction<&LuaReflection::GetValueInfoBody>),
              Function("GetMethodInfo", &LuaCFunction<&LuaReflection::GetMethodInfoBody>),
              Function("GetConstructorInfo", &LuaCFunction<&LuaReflection::GetConstructorInfoBody>),
              Function("ReflectionGetType", &LuaCFunction<&LuaReflection::ReflectionGetTypeBody>),
              Function("ReflectionTryGetType", &LuaCFunction<&LuaReflection::ReflectionTryGetTypeBody>),
              Function("MakeArrayType", &LuaCFunction<&LuaReflection::MakeArrayTypeBody>),
              Function("MakeListType", &LuaCFunction<&LuaReflection::MakeListTypeBody>),
              Function("MakeDictionaryType", &LuaCFunction<&LuaReflection::MakeDictionaryTypeBody>),
              Function("NewInstance", &LuaCFunction<&LuaReflection::NewInstanceBody>),
              Function("NewArray", &LuaCFunction<&LuaReflection::NewArrayBody>),
              Function("NewList", &LuaCFunction<&LuaReflection::NewListBody>),
              Function("NewDictionary", &LuaCFunction<&LuaReflection::NewDictionaryBody>),
              Function("GetEnumValues", &LuaCFunction<&LuaReflection::GetEnumValuesBody>),
              Function("TryGetMethodInfo", &LuaCFunction<&LuaReflection::TryGetMethodInfoBody>));
