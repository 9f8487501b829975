// The program version the user declined, kept for three days in the assets
// folder.
#include "update/ProgramUpdate.h"

#include "platform/engine/EngineLog.h"
#include "update/UpdateHost.h"
#include "util/PathCombine.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// Remembers one declined program version in a small XML file, together with the time it was
// declined. SetIgnoredProgramVersion overwrites the file and GetIgnoredProgramVersion reads it
// back, answering -1 for a missing, unreadable or expired entry. The time is wall clock seconds
// since the epoch because it is compared across runs of the program, which a clock that starts
// anew could not serve.
double SecondsFromEpoch()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<double> ParseSeconds(const char* text)
{
    const std::string_view view(text);
    double value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The whole text must be the number: "12.5" passes, while "12.5s" and an empty text are
    // refused.
    if (error != std::errc() || end != view.data() + view.size() || view.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::string ProgramUpdate::GetIgnoredProgramVersionPath()
{
    return PathCombine(UpdateHost::Get().AssetsPath(), "userdata/ignored_program_version");
}

int ProgramUpdate::GetIgnoredProgramVersion()
{
    std::ifstream file(GetIgnoredProgramVersionPath(), std::ios::binary);
    if (!file)
        return -1;
    std::ostringstream text;
    text << file.rdbuf();
    pugi::xml_document doc;
    if (!file || !doc.load_string(text.str().c_str()))
        return -1;
    // The root's name is not checked; only its two attributes matter.
    const pugi::xml_node element = doc.document_element();
    const pugi::xml_attribute value = element.attribute("value");
    const pugi::xml_attribute ignoreTime = element.attribute("ignore_time");
    if (!value || !ignoreTime)
        return -1;
    const std::optional<int> version = ParseWholeNumber<int>(value.value());
    const std::optional<double> since = ParseSeconds(ignoreTime.value());
    if (!version || !since)
        return -1;
    // With a period of 259200 seconds, a version declined at second 1000 is returned until just
    // before second 260200.
    return SecondsFromEpoch() < *since + kIgnoreSeconds ? *version : -1;
}

void ProgramUpdate::SetIgnoredProgramVersion(int value)
{
    const std::filesystem::path path = GetIgnoredProgramVersionPath();
    std::error_code ec;
    // The error is not looked at here: without the folder the save below fails and is logged.
    std::filesystem::create_directories(path.parent_path(), ec);
    char seconds[64];
    // to_chars writes the shortest text that from_chars reads back as the same double, whatever
    // the locale.
    const auto [end, error] = std::to_chars(seconds, seconds + sizeof seconds, SecondsFromEpoch());
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("ignored_program_version");
    element.append_attribute("value") = std::to_string(value).c_str();
    // Should the conversion fail, the text is empty, which ParseSeconds refuses, so the entry
    // reads as absent.
    element.append_attribute("ignore_time") =
        std::string(seconds, error == std::errc() ? end : seconds).c_str();
    if (!doc.save_file(path.c_str(), "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8))
        Ostrel::EngineLog::LogWarning("Failed to write " + path.string());
}
