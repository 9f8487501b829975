// LuaReflection.ReflectionUtils: the late-bound path by which scripts reach
// the declared host types and their members by name. The metadata are the
// binder's own member tables (HostType::Members, with the members marked
// reflection-only); each member is called through its reflection invoker.
// Reflection reaches exactly the described types (the bound classes, the
// fixtures, the base library's value types and the containers made from
// them), nothing else of the process.
//
// Type search (ReflectionGetType, ReflectionTryGetType), the first hit
// winning: with a reference type, only that type's module, by full name;
// else a name ending with "&" is cut of every trailing "&", looked up in
// the class-name mapper and made a by-reference type; else the name is
// looked up in the mapper; then by full name among the application's and
// the base library's types (or, for "Name, Module", in that module); then
// in every module ("Core", "Ostrel", "App").
//
// The Lua functions of the class are defined here too; see
// ReflectionUtils.cpp.
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/HostValue.h"
#include "luabridge/reflection/HostContainers.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace LuaReflection
{

class LuaConstructorInfo;
class LuaMethodInfo;
class LuaValueInfo;

// A parameter as the descriptors read it: its full type (by reference for
// by-reference and output parameters) and its mode.
struct ReflectionParameter
{
    const HostType* type = nullptr;
    HostParamMode mode = HostParamMode::In;
};

class ReflectionUtils
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~ReflectionUtils() = default;

    // Throws "Can not find type: {0}" when the search finds none.
    static const HostType& ReflectionGetType(std::string_view fullName,
                                             const HostType* assemblyReferenceType);
    static const HostType* ReflectionTryGetType(std::string_view fullName,
                                                const HostType* assemblyReferenceType);

    // Throws "Can not find field or property: {0}".
    static std::shared_ptr<LuaValueInfo> GetValueInfo(const HostType& type, std::string_view name);
    static std::shared_ptr<LuaValueInfo> TryGetValueInfo(const HostType& type, std::string_view name);
    static HostValue ReflectionGetValue(const HostValue& object, std::string_view name);
    static void ReflectionSetValue(const HostValue& object, std::string_view name, const HostValue& value);

    // types null: the one method of the name (an ambiguous name fails);
    // else the method whose parameters take exactly these types or
    // subtypes of them (by-reference types for by-reference and output
    // parameters), the most specific winning; a tie fails. Throws "Can not
    // find method: {0}" when there is none.
    static std::shared_ptr<LuaMethodInfo> GetMethodInfo(const HostType& type, std::string_view name,
                                                        const std::vector<const HostType*>* types);
    // Every method of the name, in the order of the type's member list
    // (its own first, then the inherited ones); empty when none.
    static std::vector<std::shared_ptr<LuaMethodInfo>> TryGetMethodInfo(const HostType& type,
                                                                        std::string_view name);
    // Throws "Can not find constructor: {0}({1})".
    static std::shared_ptr<LuaConstructorInfo> GetConstructorInfo(const HostType& type,
                                                                  std::span<const HostType* const> types);

    // The value converted for the type: null and values other than doubles
    // unchanged; a double to a number type (integers rounded half to even,
    // out of range, NaN and infinities failing), to a by-reference type's
    // element, to an enumeration (through a 64-bit integer), to a boolean
    // (non-zero), a text or the root object; any other type fails. A null
    // type leaves the value unchanged.
    static HostValue Convert(const HostValue& value, const HostType* type);
    // An enumeration value as a 32-bit integer; anything else unchanged.
    static HostValue ConvertEnum(const HostValue& value);

    static const HostType& MakeArrayType(const HostType& type) { return HostType::MakeArrayType(type); }
    static const HostType& MakeListType(const HostType& type) { return HostType::MakeListType(type); }
    static const HostType& MakeDictionaryType(const HostType& keyType, const HostType& valueType)
    {
        return HostType::MakeMapType(keyType, valueType);
    }

    // A new object by the constructor whose parameters take the values'
    // types (exact types or subtypes, null for any reference type), the
    // most specific winning.
    static HostValue NewInstance(const HostType& type, std::span<const HostValue> args);
    static std::shared_ptr<HostArray> NewArray(const HostType& type, int length);
    static std::shared_ptr<HostGenericList> NewList(const HostType& type);
    static std::shared_ptr<HostDictionary> NewDictionary(const HostType& keyType, const HostType& valueType);
    // The values of an enumeration type, in the order of its description.
    static std::span<const std::int64_t> GetEnumValues(const HostType& type);

    // True for the integer and floating-point types.
    static bool IsNumberType(const HostType& type);
    // The parameters of a member, read from its signature.
    static std::vector<ReflectionParameter> ParametersOf(const HostMember& member);
    // The argument array of a call of the member named name: one slot per
    // parameter, the given values converted into the slots of the
    // non-output parameters in order. Throws "'{0}' arguments number
    // mismatch, {1} expected, got {2}".
    static std::vector<HostValue> PlaceArguments(std::string_view name,
                                                 std::span<const ReflectionParameter> parameters,
                                                 std::span<const HostValue> given);
};

} // namespace LuaReflection

KT_HOST_TYPE(LuaReflection::ReflectionUtils);
