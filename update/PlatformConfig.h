// PlatformConfig: the update entry configuration "config/update_entry.xml"
// of the streaming assets, read once and kept for the process, and the
// resource-update element that the client update flow stores.
#pragma once

#include "luabridge/HostType.h"

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>

class PlatformConfig
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~PlatformConfig() = default;

    // The root element for an empty name, else its first direct child with
    // that tag (a null element when there is none). The file is read and
    // parsed on first use; a missing or malformed file throws
    // std::runtime_error and is tried again at the next call.
    static pugi::xml_node GetUpdateEntryConfig(const std::string& configName);
    // The root attribute special_region, empty when missing; kept after the
    // first call.
    static const std::string& GetSpecialRegion();
    // "host:port" of the first "address" child of the dir_server element,
    // "--" when there is none.
    static std::string GetFirstDirAddress();
    // Always "android".
    static std::string GetPlatForm() { return "android"; }

    // Forgets the file read and the special region, so that the next call
    // reads the file again (tests that change it).
    static void ClearCache();

    static void SetResourceUpdateConfig(pugi::xml_node element) { m_updateConfig = element; }
    static pugi::xml_node GetResourceUpdateConfig() { return m_updateConfig; }

private:
    static inline std::unique_ptr<pugi::xml_document> m_updateEntryDocument;
    static inline pugi::xml_node m_updateEntryConfig;
    static inline std::optional<std::string> m_specialRegion;
    static inline pugi::xml_node m_updateConfig;
};

KT_HOST_TYPE(PlatformConfig);
