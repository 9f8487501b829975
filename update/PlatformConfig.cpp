// Reading of the update entry configuration.
#include "update/PlatformConfig.h"

#include "luabridge/LuaBind.h"
#include "resources/StreamingAssetHelper.h"
#include "util/PathCombine.h"

#include <stdexcept>

// Loads the update entry XML on first use and answers lookups from the kept document. The other
// getters go through this method, so any of them can trigger the load and throw its errors.
// Returned nodes point into the kept document and are valid only until ClearCache.
pugi::xml_node PlatformConfig::GetUpdateEntryConfig(const std::string& configName)
{
    if (!m_updateEntryConfig)
    {
        const std::string path = PathCombine("config", "update_entry.xml");
        const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(path);
        if (!text)
            throw std::runtime_error("Could not read " + path);
        auto document = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result parsed =
            document->load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed || !document->document_element())
            throw std::runtime_error(path + " is not well-formed XML: " + parsed.description());
        // Stored only after a successful parse, so a failure leaves the cache empty and the next
        // call retries.
        m_updateEntryDocument = std::move(document);
        m_updateEntryConfig = m_updateEntryDocument->document_element();
    }
    if (configName.empty())
        return m_updateEntryConfig;
    return m_updateEntryConfig.child(configName.c_str());
}

// Also invalidates references returned by GetSpecialRegion; the stored resource-update element
// stays as it is.
void PlatformConfig::ClearCache()
{
    m_updateEntryConfig = {};
    m_updateEntryDocument.reset();
    m_specialRegion.reset();
}

const std::string& PlatformConfig::GetSpecialRegion()
{
    // A missing attribute is kept as an empty string, which still counts as cached.
    if (!m_specialRegion)
        m_specialRegion = GetUpdateEntryConfig("").attribute("special_region").as_string();
    return *m_specialRegion;
}

std::string PlatformConfig::GetFirstDirAddress()
{
    const pugi::xml_node address = GetUpdateEntryConfig("dir_server").child("address");
    if (!address)
        return "--";
    // A missing port reads as 0, so host "h" alone gives "h:0".
    return std::string(address.attribute("host").as_string()) + ":" +
           std::to_string(address.attribute("port").as_int());
}

KT_BIND_CLASS(PlatformConfig, HostObject, "PlatformConfig", true,
              LuaBind::StaticMethod<&PlatformConfig::GetSpecialRegion>("GetSpecialRegion"),
              LuaBind::StaticMethod<&PlatformConfig::GetFirstDirAddress>("GetFirstDirAddress"),
              LuaBind::StaticMethod<&PlatformConfig::GetPlatForm>("GetPlatForm"));
