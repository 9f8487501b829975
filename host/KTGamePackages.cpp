// The game core's package layers: the standard stack and its packs at
// start-up, layers appended and the cache layer inserted at the scripts'
// request, and their release when the game stops.
#include "host/AFilePackageDiffUtility.h"
#include "host/EntryPoint.h"
#include "host/EntryPointParam.h"
#include "host/KTGame.h"
#include "host/KTRuntime.h"
#include "host/PreviewServerUtility.h"
#include "platform/engine/EngineLog.h"
#include "resources/AFileWrapper.h"
#include "resources/ResCacheMan.h"
#include "resources/ResourceManager.h"
#include "update/ProgramUpdate.h"
#include "util/PathCombine.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace
{

constexpr int kAlgorithmId = 161;

// The platform patch package of the platform, empty for none.
std::string PlatformPatchName(VersionMode::Platform platform)
{
    switch (platform)
    {
    case VersionMode::Platform::WINDOWS:
        return "platwin";
    case VersionMode::Platform::IOS:
        return "platios";
    case VersionMode::Platform::ANDROID:
        return "platandroid";
    case VersionMode::Platform::DEFAULT:
        // Yields an empty name, for which InitAFilePacks opens no patch pack.
        break;
    }
    return {};
}

} // namespace

// Start-up and the cache layer both walk this table, so a new row is opened in the packed layers
// and also opened or created in the cache layer. The array size here and in the class declaration
// must grow with it.
const std::array<std::pair<const char*, const char*>, 12> KTGame::g_szPckDir = {{
    {"3rd", "package/3rd.png"},
    {"arts", "package/arts.png"},
    {"configs", "package/configs.png"},
    {"data", "package/data.png"},
    {"lua", "package/lua.png"},
    {"maps", "package/maps.png"},
    {"models", "package/models.png"},
    {"scenes", "package/scenes.png"},
    {"shaders", "package/shaders.png"},
    {"sound", "package/sound.png"},
    {"surfaces", "package/surfaces.png"},
    {"images", "package/images.png"},
}};

const EntryPointSettings& KTGame::EntrySettings()
{
    // Static because a reference to it is returned and must outlive the call.
    static const EntryPointSettings defaults;
    if (const EntryPoint* entry = EntryPoint::Instance())
        return *entry;
    return defaults;
}

bool KTGame::Init()
{
    AFileWrapper::exp_af_SetMaxStdio(2048);
    if (!InitAFilePacks())
    {
        Ostrel::EngineLog::LogError("Failed to initialize file packages");
        return false;
    }
    // Unlike a pack failure this does not stop the start: Init goes on to the instance cache and
    // returns true.
    if (!InputCtrl.Init())
        Ostrel::EngineLog::LogWarning("Failed to initialize input control");
    ResCacheMan::Instance().Init(KTRuntime::Instance());
    return true;
}

bool KTGame::InitAFilePacks()
{
    return InitAFilePacks(EntrySettings(), PreviewServerUtility::GetPreviewMode());
}

bool KTGame::InitAFilePacks(const EntryPointSettings& settings, bool previewMode)
{
    AFileWrapper::exp_af_SetAlgorithmID(kAlgorithmId);
    // Empty when the patch is switched off or the platform has none. It is passed on even then, so
    // a name set by an earlier call does not remain.
    const std::string patchName = settings.m_UsePlatformPatch ? PlatformPatchName(settings.Platform()) : "";
    ResourceManager::SetPatchPackageName(patchName);
    // Settings that are not the entry component's (no assets folder of the
    // run) mount without a variant.
    if (!EntryPointParam::AssetsPath().empty())
        AFileWrapper::exp_af_SetFilePackageDiffName(TextOrEmpty(AFilePackageDiffUtility::GetDiffName()));

    const bool devMode = settings.m_DevMode;
    int count = 0;
    // Mounts at the current count and returns that number, then advances: the first call gives 0
    // and leaves count at 1. Numbers therefore follow the order of the calls below.
    const auto layer = [&count](const std::string& root, bool allowSepFile, bool readOnly)
    {
        AFileWrapper::af_InitPackageLayer(count, root, allowSepFile);
        AFileWrapper::exp_af_SetReadOnly(count, readOnly);
        AFileWrapper::exp_af_SetKeepFullPath(count, false);
        return count++;
    };
    // Without preview or development mode the stack is debug 0, resource 1, base resource 2, loose
    // assets 3, with a count of 4. A preview layer takes 1 and shifts the later ones up by one.
    // Development mode without preview gives debug 0, assets 1, development assets 2, and no
    // packed layer.
    layer(AFileWrapper::PckDebugDir(), true, true);
    m_previewPackageLayer = previewMode ? layer(settings.GetAssetPath(false, true), true, true) : -1;
    // The assets folder is mounted twice outside development mode: here without separate files,
    // and again behind the base resources with them allowed.
    ResourcePackageLayer = devMode ? -1 : layer(settings.AssetsPath(), false, false);
    m_resBasePackageLayer = -1;
    if (!devMode)
    {
        const std::string resBase = ProgramUpdate::GetActiveResBasePath();
        Ostrel::EngineLog::LogWarning("xxxx" + resBase);
        m_resBasePackageLayer = layer(resBase, false, true);
    }
    layer(settings.AssetsPath(), true, false);
    if (devMode)
        layer(settings.DevAssetsPath(), true, false);

    m_afilePackageLayerCount = count;
    // The checks follow the mounting order, so the first layer present is also the lowest-numbered
    // one. In development mode without preview none applies, and the -1 a new object starts with
    // makes OpenUncompressCachePackageLayer return false.
    if (m_previewPackageLayer >= 0)
        m_firstPackedPackageLayer = m_previewPackageLayer;
    else if (ResourcePackageLayer >= 0)
        m_firstPackedPackageLayer = ResourcePackageLayer;
    else if (m_resBasePackageLayer >= 0)
        m_firstPackedPackageLayer = m_resBasePackageLayer;
    // The layer numbers and the count are already recorded here, because AppendFilePackageLayer
    // also needs them in development mode.
    if (devMode)
        return true;

    // With required false, OpenPackage returns true even if no layer has the pack, so a missing
    // pack does not stop the start.
    for (const auto& [folder, pckFile] : g_szPckDir)
    {
        if (!OpenPackage(pckFile, folder, false))
            return false;
    }
    // The name serves as both file and folder: "platwin" opens "package/platwin.png" under the
    // folder "platwin".
    if (!patchName.empty())
        OpenPackage("package/" + patchName + ".png", patchName, false);
    return true;
}

bool KTGame::OpenPackage(const std::string& pckFile, const std::string& folder, bool required) const
{
    // The open call stands before required on purpose: required only decides whether a failure
    // counts. Tested first, it would skip opening every optional pack.
    if (m_previewPackageLayer >= 0 &&
        !AFileWrapper::af_OpenFilePackage(m_previewPackageLayer, pckFile, folder) && required)
    {
        Ostrel::EngineLog::LogError("Failed to open preview package: " + pckFile);
        return false;
    }
    // While UsePrologueRes is true the resource layer is not tried at all.
    if (!EntryPointSettings::UsePrologueRes() &&
        !AFileWrapper::af_OpenFilePackage(ResourcePackageLayer, pckFile, folder) && required)
    {
        Ostrel::EngineLog::LogError("Failed to open resource package: " + pckFile);
        return false;
    }
    // The outcome in the base layer is only logged; even a required pack missing here does not
    // change the result.
    if (AFileWrapper::af_OpenFilePackage(m_resBasePackageLayer, pckFile, folder))
        Ostrel::EngineLog::Log("success to open resbase package: " + pckFile);
    else
        Ostrel::EngineLog::Log("Failed to open resbase package: " + pckFile);
    return true;
}

bool KTGame::AppendFilePackageLayer(const std::string& dir, bool allowSepFile, bool readOnly)
{
    // The count is also the next free number. It advances only after success, so a failed append
    // leaves the number for the next attempt.
    if (!AFileWrapper::af_InitPackageLayer(m_afilePackageLayerCount, dir, allowSepFile))
        return false;
    AFileWrapper::exp_af_SetReadOnly(m_afilePackageLayerCount, readOnly);
    AFileWrapper::exp_af_SetKeepFullPath(m_afilePackageLayerCount, false);
    ++m_afilePackageLayerCount;
    return true;
}

bool KTGame::OpenUncompressCachePackageLayer(const std::string& dir, bool createNew)
{
    if (AFileWrapper::UncompressCachePackageLayer() >= 0)
        throw std::logic_error("should not open uncompress cache package layer more than once");
    // Copied because the loop below moves m_firstPackedPackageLayer up, while this must keep
    // naming the cache layer.
    const int at = m_firstPackedPackageLayer;
    if (at < 0 || !AFileWrapper::af_InsertPackageLayer(at, dir, false))
        return false;
    AFileWrapper::SetUncompressCachePackageLayer(at);
    // The layers from `at` on moved up by one; so do their recorded numbers.
    for (int* recorded : {&m_afilePackageLayerCount, &ResourcePackageLayer, &m_firstPackedPackageLayer,
                          &m_previewPackageLayer, &m_resBasePackageLayer})
    {
        // An absent layer stays at -1. With resource 1, base resource 2 and a count of 4,
        // inserting at 1 gives resource 2, base resource 3, first packed layer 2 and a count of 5.
        if (*recorded >= 0)
            *recorded = AFileWrapper::LayerNumberAfterInsert(*recorded, at);
    }

    for (const auto& [folder, pckFile] : g_szPckDir)
    {
        bool done = false;
        if (createNew)
        {
            // Pack paths contain a "package" subfolder, which has to exist before a pack file can
            // be created in it.
            CreateDirectoryNoException(
                std::filesystem::path(PathCombine(dir, pckFile)).parent_path().string());
            done = AFileWrapper::af_CreateFilePackage(at, pckFile, folder);
        }
        else
        {
            done = AFileWrapper::af_OpenFilePackage(at, pckFile, folder) ||
                   AFileWrapper::af_OpenFilePackage(at, pckFile, folder);
        }
        // One failed pack does not end the loop or change the result, since the layer itself is
        // already inserted.
        if (!done)
            Ostrel::EngineLog::LogWarning(std::string("Failed to open uncompress cache package: ") + pckFile);
    }
    return true;
}

void KTGame::CreateDirectoryNoException(const std::string& dir)
{
    std::error_code error;
    // The error_code overload reports file system failures without throwing, and a directory that
    // already exists is no error.
    std::filesystem::create_directories(dir, error);
    if (error)
        Ostrel::EngineLog::LogWarning("failed to create directory '" + dir + "': " + error.message());
}

bool KTGame::Release()
{
    // Tears down in the reverse order of the set-up: instance cache, then packs, then layers.
    ResCacheMan::ClearStaticState();
    CloseAllFilePack();
    RemoveAllPacksLayers();
    // The cache layer went with the layers: a restart opens it again.
    AFileWrapper::SetUncompressCachePackageLayer(-1);
    return true;
}

void KTGame::CloseAllFilePack()
{
    AFileWrapper::exp_af_CloseAllFilePackages();
}

void KTGame::RemoveAllPacksLayers()
{
    AFileWrapper::exp_af_RemoveAllPackageLayers();
}
