// The choice of the active base-resource copy of each set, the copies'
// version files and the list of a copy's package files.
#include "platform/base/SaturatingCast.h"
#include "platform/engine/EngineLog.h"
#include "resources/AFileWrapper.h"
#include "resources/StreamingAssetHelper.h"
#include "update/ProgramUpdate.h"
#include "update/UpdateHost.h"
#include "util/PathCombine.h"
#include "util/StopGameCleaner.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace
{

constexpr const char* kVersionFile = "res_base_version.xml";

// Returns empty text when the file does not exist, which LoadResBaseVersion counts as version 0
// without logging an error.
std::string ReadExtractedVersionText(const std::string& folder)
{
    const std::filesystem::path path = std::filesystem::path(folder) / kVersionFile;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that exists but cannot be opened leaves the stream in the failed state without
    // end-of-file, so it throws here instead of passing for an empty one.
    if (!in.good() && !in.eof())
        throw std::runtime_error("cannot read " + path.string());
    return text;
}

} // namespace

int ProgramUpdate::LoadResBaseVersionContent(const std::string& text)
{
    pugi::xml_document doc;
    if (!doc.load_string(text.c_str()) || !doc.document_element())
        throw std::runtime_error("res_base_version.xml is not well-formed");
    const pugi::xml_node root = doc.document_element();
    // The "fake" attribute is tested before "value", so a marked copy counts as version 0 whatever
    // number it carries, and may carry none.
    if (root.attribute("fake"))
        return 0;
    const std::optional<int> value = ParseWholeNumber<int>(root.attribute("value").value());
    if (!value)
        throw std::runtime_error("res_base_version.xml has no numeric value");
    return *value;
}

int ProgramUpdate::LoadResBaseVersion(ResBaseType type)
{
    return LoadResBaseVersion(type, UpdateHost::Get().UsePrologueRes());
}

// Every std::exception raised while reading or parsing is logged and becomes 0, so a damaged
// version file ranks its copy below one with a positive version. The exception from the default
// case ends the same way.
int ProgramUpdate::LoadResBaseVersion(ResBaseType type, bool prologue)
{
    try
    {
        std::string text;
        switch (type)
        {
        case ResBaseType::Assets:
        {
            const std::string folder = UpdateHost::Get().ResBaseFullPath(ResBaseType::Assets, prologue);
            text = ReadExtractedVersionText(folder);
            // A missing or empty extracted file is an ordinary state and gives 0 before the parser
            // could report it as malformed.
            if (text.empty())
                return 0;
            break;
        }
        case ResBaseType::SteamingAssets:
        {
            const std::optional<std::string> packaged = StreamingAssetHelper::ReadFileText(
                PathCombine(UpdateHost::Get().ResBaseRelativePath(prologue), kVersionFile));
            if (!packaged)
                return 0;
            text = *packaged;
            break;
        }
        default:
            throw std::invalid_argument("invalid resBaseType");
        }
        return LoadResBaseVersionContent(text);
    }
    catch (const std::exception& error)
    {
        Ostrel::EngineLog::LogError(std::string("LoadResBaseVersion: ") + error.what());
        return 0;
    }
}

// Compares the two copies of one set. With packaged 10, an extracted 12 becomes active; an
// extracted 10 loses the tie to the packaged copy but stays on disk; an extracted 9 loses and its
// folder is deleted.
void ProgramUpdate::InitResBasePathOfSet(bool prologue, ActiveResourceBaseInfo& info)
{
    const UpdateHost& host = UpdateHost::Get();
    const int packaged = LoadResBaseVersion(ResBaseType::SteamingAssets, prologue);
    const int extracted = LoadResBaseVersion(ResBaseType::Assets, prologue);
    const std::string extractedFolder = host.ResBaseFullPath(ResBaseType::Assets, prologue);
    info.version = std::max(packaged, extracted);
    info.path =
        extracted > packaged ? extractedFolder : host.ResBaseFullPath(ResBaseType::SteamingAssets, prologue);
    std::error_code ec;
    // Runs only when the packaged copy has already been chosen, so the folder removed is never the
    // active one. An extracted copy whose version could not be read counts as 0 here and is
    // removed too if the packaged version is positive. A failed deletion is only logged and leaves
    // the choice as it is.
    if (extracted < packaged && std::filesystem::exists(extractedFolder, ec))
    {
        std::filesystem::remove_all(extractedFolder, ec);
        if (ec)
            Ostrel::EngineLog::LogError("Failed to delete the outdated base resources " + extractedFolder +
                                        ": " + ec.message());
    }
}

void ProgramUpdate::InitResBasePath()
{
    // The function-local static registers the reset once per process, however often this method
    // runs.
    static const bool s_registered = StopGameCleaner::Register(&ProgramUpdate::ClearStaticState);
    (void)s_registered;
    InitResBasePathOfSet(true, s_activeResourceBaseInfoForPrologue);
    InitResBasePathOfSet(false, s_activeResourceBaseInfo);
    // Set last, so an exception from either set leaves the flag false and the next getter repeats
    // the whole choice.
    s_ResourceBasePathInited = true;
}

void ProgramUpdate::CheckInitResourceBasePath()
{
    if (!s_ResourceBasePathInited)
        InitResBasePath();
}

std::string ProgramUpdate::GetActiveResBasePath(bool prologue)
{
    // Both sets are resolved together on first use, so switching between them later reads no
    // version file again.
    CheckInitResourceBasePath();
    return prologue ? s_activeResourceBaseInfoForPrologue.path : s_activeResourceBaseInfo.path;
}

std::string ProgramUpdate::GetActiveResBasePath()
{
    return GetActiveResBasePath(UpdateHost::Get().UsePrologueRes());
}

int ProgramUpdate::GetActiveResBaseVersion()
{
    return GetActiveResBaseVersion(UpdateHost::Get().UsePrologueRes());
}

int ProgramUpdate::GetActiveResBaseVersion(bool prologue)
{
    CheckInitResourceBasePath();
    return prologue ? s_activeResourceBaseInfoForPrologue.version : s_activeResourceBaseInfo.version;
}

bool ProgramUpdate::GetResBaseCanDowngrade()
{
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText("config/local_version.xml");
    pugi::xml_document doc;
    // A missing or malformed file refuses the downgrade; so does an absent attribute, whose value
    // reads as empty text.
    if (!text || !doc.load_string(text->c_str()))
        return false;
    return std::string(doc.document_element().attribute("res_base_can_downgrade").value()) == "true";
}

std::vector<ProgramUpdate::PackageFileInfo> ProgramUpdate::CollectPackageFileList(bool prologue)
{
    const std::string base = UpdateHost::Get().ResBaseFullPath(ResBaseType::SteamingAssets, prologue);
    std::vector<PackageFileInfo> list;
    // Adds the path, still relative to the base folder, with its length. The return value tells
    // the volume loop below when to stop.
    const auto addWhenPresent = [&](const std::string& path)
    {
        std::int64_t length = 0;
        if (!AFileWrapper::exp_GetPackageFileLength(PathCombine(base, path), length))
            return false;
        list.push_back(PackageFileInfo{path, length});
        return true;
    };
    for (const std::string& path : UpdateHost::Get().PackageFiles())
    {
        addWhenPresent(path);
        // Further volumes are numbered from 1: "data/a.png" is followed by "data/a.pk1.png",
        // "data/a.pk2.png" and so on. The first missing number ends the search, so a pk4 behind a
        // missing pk3 is not listed. The search runs even if the main file itself was absent.
        const std::string stem = path.substr(0, path.rfind('.'));
        for (int n = 1; addWhenPresent(stem + ".pk" + std::to_string(n) + ".png"); ++n)
        {
        }
    }
    return list;
}

std::int64_t ProgramUpdate::CalcPackageFileListTotalSize(const std::vector<PackageFileInfo>& list)
{
    std::int64_t total = 0;
    for (const PackageFileInfo& info : list)
        total = AddSaturating(total, info.fileSize);
    return total;
}
