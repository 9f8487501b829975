// Reading of the entry configuration file and the platform decision.
#include "host/EntryPointSettings.h"

#include "resources/StreamingAssetHelper.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

// Turns the root attributes of the entry configuration into settings and derives the platform and
// folders from them. LoadConfigInTwoStages comes first, since DetermineRuntimeConfig needs the
// simulated platform and the relative assets path. The first pass fixes the assets base, and the
// second reads again through the override folder found there. Numbers share one parser that yields
// none for unusable text, which lets strToInt fall back to its default.
std::optional<std::int32_t> EntryPointSettings::ParseInt32(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // Drops a plus sign, so "+5" is parsed as "5". Without the second test, "+-5" would reach the
    // parser as "-5" and pass for a number.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    return ParseWholeNumber<std::int32_t>(text);
}

namespace
{

bool FlagAttribute(const pugi::xml_node& root, const char* name)
{
    // The comparison is exact: "true" and "1" both read as false, as does the empty text of a
    // missing attribute.
    return std::string_view(root.attribute(name).as_string()) == "True";
}

int IntAttribute(const pugi::xml_node& root, const char* name)
{
    return EntryPointSettings::strToInt(root.attribute(name).as_string(), 0);
}

} // namespace

int EntryPointSettings::strToInt(const std::string& text, int defaultValue)
{
    return ParseInt32(text).value_or(defaultValue);
}

void EntryPointSettings::LoadConfigFromFile(bool writeAssetsPath)
{
    if (m_ConfigFilePath.empty())
        return;
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(m_ConfigFilePath);
    if (!text)
        return;
    pugi::xml_document document;
    if (!document.load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_utf8))
        return;
    const pugi::xml_node root = document.document_element();
    if (!root)
        return;
    // Both stages can read the same packaged file, so the path is looked up first and added only
    // once.
    if (std::string path = StreamingAssetHelper::FilePath(m_ConfigFilePath);
        std::find(m_ConfigFilesRead.begin(), m_ConfigFilesRead.end(), path) == m_ConfigFilesRead.end())
        m_ConfigFilesRead.push_back(std::move(path));

    // Every early return lies above this line. A check added further down could leave the settings
    // half replaced.
    m_DevMode = FlagAttribute(root, "DevMode");
    m_CheckoutDevAssets = FlagAttribute(root, "CheckoutDevAssets");
    m_DevAssetsSVN = root.attribute("DevAssetsSVN").as_string();
    m_NoProgramUpdate = FlagAttribute(root, "NoProgramUpdate");
    m_NoResourceUpdate = FlagAttribute(root, "NoResourceUpdate");
    m_EmptyBaseRes = FlagAttribute(root, "EmptyBaseRes");
    // The second pass keeps the earlier value because the override folder was derived from it; a
    // new value would move the assets base away from the copy being read.
    if (writeAssetsPath)
        m_RelativeAssetsPath = root.attribute("RelativeAssetsPath").as_string();
    m_ForceGuest = FlagAttribute(root, "ForceGuest");
    m_ForceEvaluation = FlagAttribute(root, "ForceEvaluation");
    m_WriteLogFile = FlagAttribute(root, "WriteLogFile");
    m_WriteLogLevel = IntAttribute(root, "WriteLogLevel");
    m_CreateConsole = FlagAttribute(root, "CreateConsole");
    m_SkipMovie = FlagAttribute(root, "SkipMovie");
    m_SkipPrologue = FlagAttribute(root, "SkipPrologue");
    m_LuaCheckingLevel = IntAttribute(root, "LuaCheckingLevel");
    m_SimulatedPlatform = IntAttribute(root, "SimulatedPlatform");
    m_UsePlatformPatch = FlagAttribute(root, "UsePlatformPatch");
}

void EntryPointSettings::LoadConfigInTwoStages()
{
    LoadConfigFromFile(true);
    // Uses the RelativeAssetsPath just read, so it cannot move before the first pass; the second
    // pass depends on the folder set here.
    StreamingAssetHelper::SetDebugBaseDir(GetAssetPath(false, false));
    LoadConfigFromFile(false);
}

void EntryPointSettings::DetermineRuntimeConfig()
{
    m_Platform = VersionMode::DeterminRuntimPlatform(static_cast<VersionMode::Platform>(m_SimulatedPlatform));
    // Works from the prologue switch as it stands now, so changing that switch later calls for
    // another run.
    SetupAssetsPath();
    SetupNonAssetsPath();
}
