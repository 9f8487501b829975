// The build information of "buildsvninfo.xml" and the version log line
// written once the update is done.
#include "host/EntryPointSettings.h"

#include "platform/engine/EngineLog.h"
#include "resources/StreamingAssetHelper.h"
#include "update/Patcher.h"
#include "update/PlatformConfig.h"

#include <pugixml.hpp>

#include <stdexcept>

// Loads the build's revision numbers and repository url from a packaged XML file when first asked
// for, keeps them in fields, and logs them with the update's directory and version. Each getter
// starts the load itself while its own field is unset, so callers need no set-up order. A missing
// or malformed file is not fatal: the getters then return an empty map and url.
void EntryPointSettings::GetBuildSvnInfo()
{
    if (m_SvnInfoDic && !m_BuildSvnUrl.empty())
        return;
    // Created before anything can fail, so GetBuildSvnVersionInfo can dereference it even without
    // a file. While the url is empty, each GetBuildSvnUrl call loads again and replaces the map,
    // so do not hold a reference into it across that call.
    m_SvnInfoDic.emplace();
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText("buildsvninfo.xml");
    if (!text || text->empty())
        return;
    try
    {
        pugi::xml_document document;
        const pugi::xml_parse_result parsed =
            document.load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed)
            throw std::runtime_error(std::string("buildsvninfo.xml: ") + parsed.description() +
                                     " at offset " + std::to_string(parsed.offset));
        const pugi::xml_node root = document.document_element();
        if (!root)
            throw std::runtime_error("buildsvninfo.xml has no root element");
        for (const pugi::xml_attribute& attribute : root.attributes())
        {
            // Attributes that do not parse as a 32-bit integer are skipped, so other root
            // attributes do no harm.
            if (const std::optional<std::int32_t> revision = ParseInt32(attribute.value()))
                m_SvnInfoDic->emplace(attribute.name(), *revision);
        }
        // pugixml returns null handles for a missing child or attribute, and these read as an
        // empty string.
        m_BuildSvnUrl = root.child("svn_url").attribute("path").as_string();
    }
    catch (const std::exception& failure)
    {
        Ostrel::EngineLog::LogWarning(
            std::string(
                "Exception occured when running GetBuildSvnInfoCached() in EntryPoint. Exception is: ") +
            failure.what() + ".");
    }
}

const EntryPointSettings::SvnInfoMap& EntryPointSettings::GetBuildSvnVersionInfo()
{
    if (!m_SvnInfoDic)
        GetBuildSvnInfo();
    return *m_SvnInfoDic;
}

const std::string& EntryPointSettings::GetBuildSvnUrl()
{
    if (m_BuildSvnUrl.empty())
        GetBuildSvnInfo();
    return m_BuildSvnUrl;
}

std::string EntryPointSettings::ShortSvnUrl(const std::string& url)
{
    const std::size_t last = url.rfind('/');
    // A slash at index 0 has nothing before it, and last - 1 would wrap around and search the
    // whole string.
    if (last == std::string::npos || last == 0)
        return url;
    // For "a/b/c/d" the last slash is at 5 and the one before at 3, which gives "c/d"; a url with
    // one slash comes back whole.
    const std::size_t secondLast = url.rfind('/', last - 1);
    return secondLast == std::string::npos ? url : url.substr(secondLast + 1);
}

void EntryPointSettings::LogVersionInfoAfterUpdate()
{
    const std::string dirAddress = PlatformConfig::GetFirstDirAddress();
    const std::string version =
        PatcherSpace::Patcher::VersionInfo{PatcherSpace::Patcher::instance().loadLocalVersion()}.ToString();
    Ostrel::EngineLog::Log("update dir address: " + dirAddress + ", post update version: " + version);

    std::string svnInfo = "build svn info: ";
    for (const auto& [name, revision] : GetBuildSvnVersionInfo())
        svnInfo += name + " = " + std::to_string(revision) + ", ";
    Ostrel::EngineLog::Log(svnInfo);

    const std::string& url = GetBuildSvnUrl();
    if (!url.empty())
        Ostrel::EngineLog::Log("build svn url is: " + url + ", short: " + ShortSvnUrl(url));
}
