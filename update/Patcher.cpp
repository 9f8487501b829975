// The patcher bridge's local resource version.
#include "update/Patcher.h"

#include "platform/engine/EngineLog.h"
#include "resources/StreamingAssetHelper.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <optional>

namespace
{

int ReadBaseResourceVersion()
{
    const std::optional<std::string> text =
        StreamingAssetHelper::ReadFileText("res_base/res_base_version.xml");
    pugi::xml_document doc;
    if (!text || !doc.load_string(text->c_str()))
        return 0;
    const std::string value = doc.document_element().attribute("value").value();
    Ostrel::EngineLog::Log("res_base_version.xml value: " + value);
    return ParseWholeNumber<int>(value).value_or(0);
}

} // namespace

std::string Patcher::VersionInfo::ToString() const
{
    return m_version < 0 ? std::string("--") : std::to_string(m_version);
}

Patcher& Patcher::instance()
{
    static Patcher s_instance;
    return s_instance;
}

int Patcher::getLocalVersionNumber() const
{
    const int local = loadLocalVersion();
    Ostrel::EngineLog::Log("patcher local version: " + std::to_string(local));
    return local == 0 ? ReadBaseResourceVersion() : local;
}
