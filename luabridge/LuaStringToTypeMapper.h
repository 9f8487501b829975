// LuaStringToTypeMapper: the process-wide table from class names to host
// types that scripts use to name classes by text. It accepts a type's full
// name ("FxMultiParts+HangToInfo") and its short name ("HangToInfo"), and
// decides which short names are unique. Filled during the registration
// passes, sealed right after them, cleared when the game stops.
//
// Main thread only; no lock. Everything is static.
#pragma once

#include "luabridge/HostType.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LuaStringToTypeMapper
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~LuaStringToTypeMapper() = default;

    // Records one type. Throws "can not AddClassType after
    // FinishAddingClassType" once sealed.
    static void AddClassType(const HostType& type);
    // Seals: full names, and short names that are no full name, one type
    // each (null for a short name recorded more than once). Throws "can not
    // FinishAddingClassType multiple times" when sealed already.
    static void FinishAddingClassType();
    // True when exactly one recording was made under the short name (before
    // and after sealing).
    static bool IsValidTypeShortName(std::string_view name);
    // The type of a full or short name; null when unknown, ambiguous (which
    // also logs the duplication) or when the table is not sealed.
    static const HostType* GetTypeByName(std::string_view name);
    // As GetTypeByName, but throws "LuaStringToTypeMapper::RequireTypeByName
    // \nThe class name NAME is not found!" for a null result.
    static const HostType* RequireTypeByName(std::string_view name);
    // Forgets everything and unseals.
    static void Clear();

private:
    using TypeMap = std::unordered_map<std::string, const HostType*>;

    static inline TypeMap m_fullNameToClassDict;
    static inline std::unordered_map<std::string, std::vector<std::string>> m_shortNameDict;
    static inline std::unique_ptr<TypeMap> m_nameToClassDict;
    static inline bool m_finishedAddingClassType = false;
};

KT_HOST_TYPE(LuaStringToTypeMapper);
