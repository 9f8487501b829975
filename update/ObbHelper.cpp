// The expansion files: configuration, names and folders, the write probe and
// the storage permission, the clean-up and the asset layers.
#include "update/ObbHelper.h"

#include "platform/base/SaturatingCast.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/AndroidJavaObject.h"
#include "resources/AFileWrapper.h"
#include "resources/MD5Helper.h"
#include "resources/StreamingAssetHelper.h"
#include "update/GameUpdateManager.h"
#include "update/UpdateHost.h"
#include "util/PathCombine.h"
#include "util/StringUtility.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace
{

// Works out which expansion files the package expects, where they lie and what they are called,
// and clears their folder of everything else. Init sets the order: InitConfig fills the shared
// file list, package flag, bundle id and folder, EnsureObbPermission waits until a probe file can
// be written, and only then does DeleteOldObbFile compare the folder with the list. The naming,
// download and layer methods read the same state, so they need InitConfig first. A file's index in
// the list decides both its name and its asset layer.
constexpr const char* kConfigFile = "config/obb_config.xml";
constexpr const char* kPermissionClass = "com.korvat.sdk.KVPermission";
constexpr const char* kDialogClass = "com.korvat.sdk.KVPermission$AlterDialogStr";
constexpr const char* kWritePermission = "android.permission.WRITE_EXTERNAL_STORAGE";

// The returned text belongs to the XML document and is valid only while that document lives. An
// attribute that is present but empty passes here and is left to the caller's checks.
const char* RequiredAttribute(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        throw std::runtime_error(std::string("obb_file without ") + name);
    return attribute.value();
}

// The arguments are keys, which are translated through the update's text table before they reach
// the Java object.
AndroidJavaObject PermissionDialog(const char* title, const char* content, const char* button)
{
    return AndroidJavaObject(kDialogClass,
                             {ObbHelper::GetFromStringTable(title), ObbHelper::GetFromStringTable(content),
                              ObbHelper::GetFromStringTable(button), ""});
}

} // namespace

// Throws at the first bad entry, so a caller gets either a complete configuration or none.
ObbHelper::ObbConfig ObbHelper::ParseObbConfig(const std::string& text)
{
    pugi::xml_document doc;
    if (!doc.load_string(text.c_str()) || !doc.document_element())
        throw std::runtime_error("obb_config.xml is not well-formed");
    const pugi::xml_node root = doc.document_element();
    ObbConfig config;
    // Only the exact text "true" counts; a missing attribute, "True" or "1" all mean false.
    config.isGooglePlayStorePackage =
        std::string(root.attribute("isGooglePlayStorePackage").value()) == "true";
    for (const pugi::xml_node& node : root.children("obb_file"))
    {
        // Tested before the entry is read, so a third obb_file throws. Local names in such a
        // package exist only for one main and one patch file; other packages have no limit.
        if (config.isGooglePlayStorePackage && config.files.size() == 2)
            throw std::runtime_error("obb file count can not be larger than 2");
        ObbFile file;
        const std::optional<std::int32_t> versionCode =
            ParseWholeNumber<std::int32_t>(RequiredAttribute(node, "versionCode"));
        const std::optional<std::int64_t> size =
            ParseWholeNumber<std::int64_t>(RequiredAttribute(node, "size"));
        file.md5 = RequiredAttribute(node, "md5");
        if (!versionCode)
            throw std::runtime_error("obb_file versionCode is not a 32-bit number");
        // Negative sizes are refused because the sizes are later summed and compared with real
        // file sizes.
        if (!size || *size < 0)
            throw std::runtime_error("obb_file size is not a size");
        // It becomes part of the file names.
        if (!MD5Helper::IsMd5Text(file.md5))
            throw std::runtime_error("obb_file md5 is not 32 hexadecimal digits");
        file.versionCode = *versionCode;
        file.size = *size;
        config.files.push_back(std::move(file));
    }
    return config;
}

void ObbHelper::ReadObbConfigFile(const std::string& path)
{
    // An unreadable file counts as an empty configuration with no expansion files. Malformed text
    // throws before the members are assigned, so they keep their earlier values.
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(path);
    ObbConfig config = text ? ParseObbConfig(*text) : ObbConfig{};
    m_isGooglePlayPackage = config.isGooglePlayStorePackage;
    m_ObbFileList = std::move(config.files);
}

void ObbHelper::InitConfig()
{
    ReadObbConfigFile(kConfigFile);
    m_bundleId = Ostrel::Application::Identifier();
    // Depends on the flag that ReadObbConfigFile has just set: a store package uses the folder the
    // system assigns, any other uses "obb" under the assets folder.
    m_obbDir = m_isGooglePlayPackage ? GetObbNativeDir() : PathCombine(UpdateHost::Get().AssetsPath(), "obb");
}

std::string ObbHelper::GetObbNativeDir()
{
    const AndroidJavaObject folder =
        AndroidJavaObject::CurrentActivity().CallObject("getObbDir", "java.io.File");
    return folder.Call("getAbsolutePath");
}

std::string ObbHelper::GetObbTempDir()
{
    return PathCombine(GetObbDir(), kTempDirName);
}

std::string ObbHelper::GetObbRemoteFileName(int i)
{
    // at() throws for an index outside the list. Index 0 with versionCode 12 gives
    // "obb.12.part1.", the MD5 and ".obb"; lowering the MD5 keeps the name the same however the
    // configuration spells it.
    const ObbFile& file = m_ObbFileList.at(static_cast<std::size_t>(i));
    return "obb." + std::to_string(file.versionCode) + ".part" + std::to_string(i + 1) + "." +
           StringUtility::BetterToLower(file.md5) + ".obb";
}

std::string ObbHelper::GetObbLocalFileName(int i)
{
    if (!m_isGooglePlayPackage)
        return GetObbRemoteFileName(i);
    const ObbFile& file = m_ObbFileList.at(static_cast<std::size_t>(i));
    // With bundle id com.example.game and versionCode 12, index 0 becomes
    // main.12.com.example.game.obb and index 1 starts with "patch" instead.
    return std::string(i == 0 ? "main" : "patch") + "." + std::to_string(file.versionCode) + "." +
           m_bundleId + ".obb";
}

std::string ObbHelper::GetFromStringTable(const std::string& origin)
{
    return GameUpdateManager::Instance().GetString(origin);
}

std::vector<int> ObbHelper::ListObbToDownload()
{
    std::vector<int> missing;
    for (int i = 0; i < static_cast<int>(m_ObbFileList.size()); ++i)
    {
        std::error_code ec;
        // Only presence is tested, not size: the strict clean-up in Init is what removes files of
        // the wrong size beforehand. A path that cannot be examined counts as missing.
        if (!std::filesystem::is_regular_file(PathCombine(m_obbDir, GetObbLocalFileName(i)), ec))
            missing.push_back(i);
    }
    return missing;
}

std::int64_t ObbHelper::TotalObbSize()
{
    std::int64_t total = 0;
    // Sums every listed file, present or not. The saturating addition stops at the largest value
    // where a plain sum of huge sizes would overflow.
    for (const ObbFile& file : m_ObbFileList)
        total = AddSaturating(total, file.size);
    return total;
}

bool ObbHelper::SetupAssetFILEWrapper()
{
    bool all = true;
    for (int i = 0; i < static_cast<int>(m_ObbFileList.size()); ++i)
    {
        // Layers are numbered from 1, so index 0 becomes layer 1. A failure is remembered but does
        // not stop the loop, and the remaining files still get their layers.
        if (!AFileWrapper::setupAssetFILEWrapperPackageLayer(PathCombine(m_obbDir, GetObbLocalFileName(i)),
                                                             i + 1))
            all = false;
    }
    return all;
}

void ObbHelper::ClearAssetFILEWrapper()
{
    // The list tells which layers to remove, so this has to run before ClearStaticState empties
    // it.
    for (int i = 0; i < static_cast<int>(m_ObbFileList.size()); ++i)
        AFileWrapper::removeAssetFILEWrapperLayer(i + 1);
}

bool ObbHelper::CheckObbPermission(const std::string& obbDir)
{
    try
    {
        std::filesystem::create_directories(obbDir);
        // The probe's name carries the process id: hosts starting on one
        // assets folder at once must not read or delete each other's probe.
        const std::filesystem::path probe =
            std::filesystem::path(obbDir) / (std::string(kProbeFileName) + "." + std::to_string(::getpid()));
        {
            std::ofstream out(probe, std::ios::binary | std::ios::trunc);
            out << "1";
            // Closed explicitly before the test, because a buffered byte may fail to reach the
            // disk only when it is flushed.
            out.close();
            if (!out)
                return false;
        }
        std::string text;
        {
            std::ifstream in(probe, std::ios::binary);
            if (!in)
                return false;
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Removed before the content is compared, so a mismatch does not leave the probe behind.
        // The block above has already closed the reading stream.
        std::filesystem::remove(probe);
        if (text != "1")
        {
            Ostrel::EngineLog::LogError("Obb Check Content Failed");
            return false;
        }
        return true;
    }
    catch (const std::filesystem::filesystem_error&)
    {
        // Not logged, because a refused folder is an expected answer and EnsureObbPermission
        // repeats this check while it waits.
        return false;
    }
    catch (const std::exception& error)
    {
        Ostrel::EngineLog::LogError(std::string("CheckObbPermission: ") + error.what());
        return false;
    }
}

// The folder is taken by value because the coroutine uses it after suspending, when a caller's
// string might be gone.
Ostrel::Routine ObbHelper::EnsureObbPermission(std::string obbDir)
{
    if (CheckObbPermission(obbDir))
        co_return;
    if (Ostrel::Application::Platform() != Ostrel::RuntimePlatform::Android)
    {
        // No permission can make the folder writable here: the run ends.
        Ostrel::EngineLog::LogError("The folder " + obbDir +
                                    " cannot be written; the start-up needs a writable assets folder");
        Ostrel::Application::Quit(1);
        // The routine never finishes from here, so Init cannot go on to the clean-up while the
        // application is quitting.
        for (;;)
            co_yield nullptr;
    }
    Ostrel::EngineLog::LogError("The folder " + obbDir +
                                " cannot be written; asking for the storage permission");
    const AndroidJavaObject helper(kPermissionClass, {AndroidJavaObject::CurrentActivity().ToString()});
    const AndroidJavaObject request =
        PermissionDialog("request permission", "request external write permisson content", "confirm");
    const AndroidJavaObject explanation =
        PermissionDialog("attention", "external write permisson attention content", "setting");
    const AndroidJavaObject retry =
        PermissionDialog("attention", "retry request external write permisson content", "select again");
    helper.Call("GetPermission", {"false", kWritePermission, "true", request.ToString(),
                                  explanation.ToString(), retry.ToString()});
    Ostrel::EngineLog::LogWarning("After EnsureObbPermission RequestObbPermission");
    // The request's outcome is not read from the helper; a successful probe is the only signal.
    // The check is repeated at each resume, so a refusal keeps the start-up waiting.
    while (!CheckObbPermission(obbDir))
        co_yield nullptr;
    helper.Dispose();
}

void ObbHelper::DeleteOldObbFile(const std::string& obbDir, bool bStrict)
{
    try
    {
        if (!std::filesystem::exists(obbDir))
            return;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(obbDir))
        {
            const std::string name = entry.path().filename().string();
            // Another host starting on this folder may be probing it.
            if (name.starts_with(kProbeFileName))
                continue;
            if (entry.is_directory())
            {
                // The temporary folder survives with its contents, while any other folder is
                // removed together with everything in it.
                if (name != kTempDirName)
                    std::filesystem::remove_all(entry.path());
                continue;
            }
            bool keep = false;
            for (int i = 0; i < static_cast<int>(m_ObbFileList.size()) && !keep; ++i)
            {
                const std::string localName = GetObbLocalFileName(i);
                // Strict needs the exact name and size, so a file listed with 100 bytes but
                // holding 60 is deleted. Otherwise the start of the name is enough, which also
                // keeps a file with an extra suffix after the local name.
                keep = bStrict ? name == localName &&
                                     static_cast<std::int64_t>(entry.file_size()) == m_ObbFileList[i].size
                               : name.starts_with(localName);
            }
            if (!keep)
                std::filesystem::remove(entry.path());
        }
    }
    catch (const std::exception& error)
    {
        // The first failed removal ends the whole clean-up and leaves the remaining entries. The
        // error is logged and not passed on, so Init still completes.
        Ostrel::EngineLog::LogError(std::string("DeleteOldObbFile: ") + error.what());
    }
}

Ostrel::Routine ObbHelper::Init()
{
    InitConfig();
    co_yield EnsureObbPermission(GetObbDir());
    DeleteOldObbFile(GetObbDir(), true);
}

Ostrel::Routine ObbHelper::DownloadObbCoroutine(Ostrel::SceneObject* updatePanel)
{
    // The downloader lives in this coroutine's frame, so it stays alive while its own routine is
    // suspended across frames.
    ObbDownloader downloader;
    co_yield downloader.executeCoroutine(updatePanel);
}

void ObbHelper::ClearStaticState()
{
    m_obbDir.clear();
    m_bundleId.clear();
    m_isGooglePlayPackage = false;
    m_ObbFileList.clear();
}
