// ProgramUpdate: the client's program update. So far: the program's own
// version record from the packaged "config/local_version.xml", the
// evaluation flags of the server's version entry, the choice of the active
// base-resource copy of each set (ProgramUpdateResBase.cpp) and the helpers
// of the update's downloads (ProgramUpdateHelpers.cpp). The decision and the
// update methods come with the client-update work.
#pragma once

#include "host/EntryPointSettings.h"
#include "platform/engine/Routine.h"
#include "util/ReturnTuple.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The update's version parameters, as far as the preview mode reads them.
struct VersionParam
{
    // The program version from which preview mode is forced; 0 for none.
    std::int32_t previewVersion = 0;
};

struct ProgramVersionInfo
{
    int version = 0;
    std::string descriptionName;
    std::string descriptionContent;
};

class ProgramUpdate
{
public:
    // The root's "value" and the "name" and "content" of its "description"
    // child, read once and kept until the game stops. Throws
    // std::runtime_error when the file, the value or the description is
    // missing.
    static const ProgramVersionInfo& GetProgramCurrentVersionInfo();
    static int GetProgramCurrentVersion() { return GetProgramCurrentVersionInfo().version; }
    // The registered reset: forgets the version record and the active
    // base-resource copies.
    static void ClearStaticState();

    // Base-resource copies: the packaged one ("assets://res_base") and the
    // one extracted into the assets folder, for the normal and the prologue
    // set.
    struct ActiveResourceBaseInfo
    {
        std::string path;
        int version;
    };
    struct PackageFileInfo
    {
        std::string filePath;
        std::int64_t fileSize;
    };
    // The version in a copy's "res_base_version.xml"; 0 when it has none or
    // it cannot be read (logged).
    static int LoadResBaseVersion(ResBaseType type, bool prologue);
    static int LoadResBaseVersion(ResBaseType type)
    {
        return LoadResBaseVersion(type, EntryPointSettings::UsePrologueRes());
    }
    // The root's "value"; 0 when a "fake" attribute is present. Throws
    // std::runtime_error for text that is not such a file.
    static int LoadResBaseVersionContent(const std::string& text);
    // Chooses the active copy of the prologue set, then of the normal set:
    // the newer one, the packaged copy on a tie; an extracted copy older
    // than the packaged one is deleted.
    static void InitResBasePath();
    static void CheckInitResourceBasePath();
    static std::string GetActiveResBasePath(bool prologue);
    static std::string GetActiveResBasePath()
    {
        return GetActiveResBasePath(EntryPointSettings::UsePrologueRes());
    }
    static int GetActiveResBaseVersion(bool prologue);
    static int GetActiveResBaseVersion()
    {
        return GetActiveResBaseVersion(EntryPointSettings::UsePrologueRes());
    }
    // Whether "config/local_version.xml" says res_base_can_downgrade="true";
    // read on every call.
    static bool GetResBaseCanDowngrade();
    // The game core's packs in the packaged copy of the set with their
    // lengths, each followed by its volumes "<stem>.pk<n>.png" up to the
    // first one missing.
    static std::vector<PackageFileInfo> CollectPackageFileList(bool prologue);
    static std::int64_t CalcPackageFileListTotalSize(const std::vector<PackageFileInfo>& list);

    // Helpers of the update's downloads.
    // "{0:0.00} {1}" in B, KB, MB or GB.
    static std::string FormatFileSize(std::int64_t size);
    // A configured text with ":" is one full URL, which must be http or
    // https (else none); otherwise each resource-update address + "/" +
    // the text.
    static std::vector<std::string> MakeDownloadFullUrls(const std::string& configedUrl);
    // Downloads a small text file (35 s time-out), checked once per frame;
    // on success the holder gets (true, the text).
    static Ostrel::Routine GetProgramVersionByUrl(std::string url,
                                                  std::shared_ptr<ReturnTuple<bool, std::string>> holder);
    // Ends once the free space of the assets folder is at least needSize +
    // 10 MiB, asking the user to make room until then.
    static Ostrel::Routine EnsureDiskSpaceWithExtraSpaceCoroutine(std::int64_t needSize);
    static constexpr std::int64_t kExtraDiskSpace = 10485760;
    // Where the disk guard reads the free space; the assets folder's free
    // space through the package file system unless replaced.
    static inline std::function<std::int64_t()> m_diskFreeSpaceSource;

    // Set by the update's directory step from the server's version entry.
    static inline bool m_isEvaluation = false;
    static inline bool m_isEvaluationUpdate = false;
    // Set by the update's directory step: whether the directory information
    // names a preview directory server, and the version parameters (none
    // until known).
    static inline bool m_hasPreviewDirServer = false;
    static inline std::optional<VersionParam> m_versionParam;

private:
    static void InitResBasePathOfSet(bool prologue, ActiveResourceBaseInfo& info);

    static inline std::optional<ProgramVersionInfo> s_programVersionInfo;
    static inline ActiveResourceBaseInfo s_activeResourceBaseInfo{};
    static inline ActiveResourceBaseInfo s_activeResourceBaseInfoForPrologue{};
    static inline bool s_ResourceBasePathInited = false;
};
