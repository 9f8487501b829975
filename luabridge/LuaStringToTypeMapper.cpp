// The class-name table: recording, sealing and look-ups.
#include "luabridge/LuaStringToTypeMapper.h"

#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"

#include <stdexcept>

// Collects types under their full and short names, then merges both into one look-up table that is
// read from then on. Recording fills two static maps: full name to type, and short name to the
// list of full names that claim it. FinishAddingClassType turns them into the sealed table, and
// GetTypeByName answers from that alone, so look-ups made before sealing find nothing. The
// short-name lists are kept after sealing to judge uniqueness and to word the duplication message.
// Clear returns to the recording state. HostType objects are held by pointer and must outlive the
// table.
void LuaStringToTypeMapper::AddClassType(const HostType& type)
{
    if (m_finishedAddingClassType)
        throw std::logic_error("can not AddClassType after FinishAddingClassType");
    // Every call appends, so recording the same type twice makes its short name count as
    // ambiguous, while the full name below simply keeps the latest type.
    m_shortNameDict[std::string(type.ShortName())].emplace_back(type.FullName());
    m_fullNameToClassDict.insert_or_assign(std::string(type.FullName()), &type);
}

void LuaStringToTypeMapper::FinishAddingClassType()
{
    if (m_finishedAddingClassType)
        throw std::logic_error("can not FinishAddingClassType multiple times");
    m_finishedAddingClassType = true;
    auto sealed = std::make_unique<TypeMap>(std::move(m_fullNameToClassDict));
    // A moved-from map is valid but its contents are unspecified, so it is replaced with an empty
    // one.
    m_fullNameToClassDict = TypeMap();
    for (const auto& [shortName, fullNames] : m_shortNameDict)
    {
        // With types "Panel" and "Game.Panel", the short name "Panel" has two claimants but is
        // also a full name. It keeps meaning the first type, although
        // IsValidTypeShortName("Panel") is false.
        if (sealed->contains(shortName))
            continue; // the full name of a type without namespace
        // Null marks an ambiguous name and sets it apart from an unknown one, which has no entry.
        // The at call finds its entry because AddClassType records each full name in both maps.
        sealed->emplace(shortName, fullNames.size() == 1 ? sealed->at(fullNames.front()) : nullptr);
    }
    // Publishing the table is what enables look-ups: GetTypeByName tests this pointer, not the
    // flag.
    m_nameToClassDict = std::move(sealed);
}

bool LuaStringToTypeMapper::IsValidTypeShortName(std::string_view name)
{
    const auto found = m_shortNameDict.find(std::string(name));
    return found != m_shortNameDict.end() && found->second.size() == 1;
}

const HostType* LuaStringToTypeMapper::GetTypeByName(std::string_view name)
{
    // Not sealed (before the registration or after a script cleared the
    // table): nothing is known.
    if (m_nameToClassDict == nullptr)
        return nullptr;
    const std::string key(name);
    const auto found = m_nameToClassDict->find(key);
    if (found == m_nameToClassDict->end())
        return nullptr;
    // The name is known but ambiguous. The message lists its full names one per line, and the
    // result is still null, so a caller that ignores the log sees the same as for an unknown name.
    if (found->second == nullptr)
    {
        const auto owners = m_shortNameDict.find(key);
        if (owners != m_shortNameDict.end() && owners->second.size() > 1)
        {
            std::string message =
                "LuaStringToTypeMapper::GetTypeByName\nThe class name is duplicated in different "
                "namespaces!\nIncluding:\n";
            for (std::size_t i = 0; i < owners->second.size(); ++i)
            {
                if (i > 0)
                    message += '\n';
                message += owners->second[i];
            }
            Ostrel::EngineLog::LogError(message);
        }
    }
    return found->second;
}

const HostType* LuaStringToTypeMapper::RequireTypeByName(std::string_view name)
{
    // An ambiguous name therefore logs the duplication first and then throws the same "not found"
    // error as an unknown one.
    const HostType* type = GetTypeByName(name);
    if (type == nullptr)
        throw std::runtime_error("LuaStringToTypeMapper::RequireTypeByName\nThe class name " +
                                 std::string(name) + " is not found!");
    return type;
}

void LuaStringToTypeMapper::Clear()
{
    m_fullNameToClassDict.clear();
    m_shortNameDict.clear();
    m_nameToClassDict.reset();
    // Without this reset the next AddClassType would throw, and a new registration could not
    // start.
    m_finishedAddingClassType = false;
}

namespace
{

// AddClassType as scripts call it, with a type handle (nil fails).
void AddClassTypeFromLua(const HostType* type)
{
    // Checked before the dereference, since AddClassType takes a reference and cannot express
    // null.
    if (type == nullptr)
        throw NullReferenceError("LuaStringToTypeMapper.AddClassType: the type is null");
    LuaStringToTypeMapper::AddClassType(*type);
}

} // namespace

KT_BIND_CLASS(LuaStringToTypeMapper, HostObject, "LuaStringToTypeMapper", true,
              LuaBind::StaticMethod<&AddClassTypeFromLua>("AddClassType"),
              LuaBind::StaticMethod<&LuaStringToTypeMapper::FinishAddingClassType>("FinishAddingClassType"),
              LuaBind::StaticMethod<&LuaStringToTypeMapper::IsValidTypeShortName>("IsValidTypeShortName"),
              LuaBind::StaticMethod<&LuaStringToTypeMapper::GetTypeByName>("GetTypeByName"),
              LuaBind::StaticMethod<&LuaStringToTypeMapper::RequireTypeByName>("RequireTypeByName"),
              LuaBind::StaticMethod<&LuaStringToTypeMapper::Clear>("Clear"));
