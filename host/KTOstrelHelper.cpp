// The log ignore filter and the log notification registration.
#include "host/KTOstrelHelper.h"

#include "luabridge/LuaBind.h"
#include "util/StringOridnalExtensions.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

// The filter's lists, filled with the known harmless engine messages on
// first use; entries are only ever added.
struct IgnoreLists
{
    // Matched by one hash lookup on the whole text, so a message that differs in a single
    // character passes.
    std::unordered_set<std::string> m_ignoreLogMap{
        "Terrain shaders not found: include a built-in terrain shader in the graphics settings",
        "Failed to get pixels of splat texture",
        "This function can only be called from the main thread",
        "Releasing a render texture that is the active render target",
        "[Physics.PhysX] cleaning the mesh failed",
    };
    // For messages whose ending varies; a hash lookup cannot match part of a text, so these are
    // scanned one by one.
    std::vector<std::string> m_ignoreLogStarts{
        "Terrain data is missing the splat texture ",
    };
};

IgnoreLists& Lists()
{
    // Built on the first call, so a caller that runs during static initialisation still finds the
    // lists filled.
    static IgnoreLists s_lists;
    return s_lists;
}

} // namespace

bool KTOstrelHelper::PreprocessLog(std::string& condition, std::string& /*stackTrace*/, Ostrel::LogType& type)
{
    return !IsIgnored(condition, type);
}

bool KTOstrelHelper::IsIgnored(const std::string& condition, Ostrel::LogType type)
{
    // Exceptions, asserts and plain logs leave before the lists are read, so an exception is kept
    // even when its text is listed.
    if (type != Ostrel::LogType::Error && type != Ostrel::LogType::Warning)
        return false;
    const IgnoreLists& lists = Lists();
    if (lists.m_ignoreLogMap.contains(condition))
        return true;
    for (const std::string& start : lists.m_ignoreLogStarts)
    {
        if (StringOridnalExtensions::StartsWithOrdinal(condition, start))
            return true;
    }
    return false;
}

void KTOstrelHelper::AddIgoredLog(const std::string& log)
{
    // Adding a text that is already there changes nothing, as the set keeps one entry.
    Lists().m_ignoreLogMap.insert(log);
}

void KTOstrelHelper::AddIgoredLogStart(const std::string& log)
{
    // A repeated prefix is stored again: the filter's answer stays the same, at the cost of one
    // more comparison.
    Lists().m_ignoreLogStarts.push_back(log);
}

int KTOstrelHelper::RegisterLogCallback(Ostrel::LogHandler handler)
{
    return Ostrel::EngineLog::AddHandler(std::move(handler));
}

void KTOstrelHelper::UnregisterLogCallback(int handlerId)
{
    Ostrel::EngineLog::RemoveHandler(handlerId);
}

KT_BIND_CLASS(KTOstrelHelper, HostObject, "KTOstrelHelper", true,
              LuaBind::StaticMethod<&KTOstrelHelper::AddIgoredLog>("AddIgoredLog"),
              LuaBind::StaticMethod<&KTOstrelHelper::AddIgoredLogStart>("AddIgoredLogStart"));
