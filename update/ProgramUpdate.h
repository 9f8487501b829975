// ProgramUpdate: the client's program update. Here: the program's own
// version record from the packaged "config/local_version.xml", the
// directory stage of the start-up update (the directory servers of
// "config/update_entry.xml" tried in turn with their time-outs and
// telemetry probes, the debug files that stand in for the server's answer,
// offline play when none answers) and the version description "version.xml"
// read into the version parameters and flags; the choice of the active
// base-resource copy of each set (ProgramUpdateResBase.cpp), the helpers
// of the update's downloads (ProgramUpdateHelpers.cpp), the ignored version
// (ProgramUpdateIgnored.cpp), and the program stage: the decision whether
// to update, the user's choice, and the update methods of the version
// description (ProgramUpdateMethods.cpp). Static members only; main thread
// only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "update/GameUpdateManager.h"
#include "update/ResBaseType.h"
#include "update/UpdateRetcodes.h"
#include "util/ReturnTuple.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct ProgramVersionInfo
{
    int version = 0;
    std::string descriptionName;
    std::string descriptionContent;
};

class ProgramUpdate
{
public:
    using ProgramUpdateRetcode = ::ProgramUpdateRetcode;

    // The version parameters of "version.xml".
    struct VersionParam
    {
        std::int32_t newestVersion = 0;
        std::string newestVersionShowName;
        std::string newestVersionContent;
        std::int32_t compatibleVersion = 0;
        // The program version from which preview mode is forced; 0 for none.
        std::int32_t previewVersion = 0;
        std::string minimumResourceVersion;
        std::string updateMethod;
        std::string updateUrl;
        std::optional<std::string> updateMd5;
        std::int64_t updateSize = 0;
        bool extractResBase = false;
        // Not filled by the parser: the flags live in the statics.
        bool isEvaluation = false;
        bool isEvaluationUpdate = false;
    };

    // A version description that cannot be used: not well-formed, a
    // required item missing, a number that does not parse or fit.
    class VersionFormatError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // Everything a version description sets, read in one step.
    struct VersionDescription
    {
        // Owns the resource_update element.
        std::shared_ptr<pugi::xml_document> document;
        VersionParam param;
        bool isEvaluation = false;
        bool isEvaluationUpdate = false;
        bool velmoraEnabled = false;
        pugi::xml_node resourceUpdate;
    };

    // The stage's view: shows "checking for update" on the panel when the
    // directory contact starts; its message boxes are the update's.
    class DirRefreshView : public GameUpdateManager::IUpdateView
    {
    public:
        explicit DirRefreshView(Ostrel::SceneObject* updatePanel) : m_updatePanel(updatePanel) {}
        void OnUIEvent(GameUpdateManager::UpdateViewEventType e) override;
        Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                      std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) override;

    private:
        Ostrel::Handle<Ostrel::SceneObject> m_updatePanel;
    };

    // ---- The program's own version ----
    // The root's "value" and the "name" and "content" of its "description"
    // child, read once and kept until the game stops. Throws
    // std::runtime_error when the file, the value or the description is
    // missing.
    static const ProgramVersionInfo& GetProgramCurrentVersionInfo();
    static int GetProgramCurrentVersion() { return GetProgramCurrentVersionInfo().version; }

    // ---- The base-resource copies ----
    // The packaged one ("assets://res_base") and the one extracted into the
    // assets folder, for the normal and the prologue set; the folders are
    // the host's (UpdateHost).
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
    static int LoadResBaseVersion(ResBaseType type);
    // The root's "value"; 0 when a "fake" attribute is present. Throws
    // std::runtime_error for text that is not such a file.
    static int LoadResBaseVersionContent(const std::string& text);
    // Chooses the active copy of the prologue set, then of the normal set:
    // the newer one, the packaged copy on a tie; an extracted copy older
    // than the packaged one is deleted.
    static void InitResBasePath();
    static void CheckInitResourceBasePath();
    // The active copy of the set (by default the one the host uses).
    static std::string GetActiveResBasePath(bool prologue);
    static std::string GetActiveResBasePath();
    static int GetActiveResBaseVersion(bool prologue);
    static int GetActiveResBaseVersion();
    // Whether "config/local_version.xml" says res_base_can_downgrade="true";
    // read on every call.
    static bool GetResBaseCanDowngrade();
    // The game core's packs in the packaged copy of the set with their
    // lengths, each followed by its volumes "<stem>.pk<n>.png" up to the
    // first one missing.
    static std::vector<PackageFileInfo> CollectPackageFileList(bool prologue);
    static std::int64_t CalcPackageFileListTotalSize(const std::vector<PackageFileInfo>& list);

    // ---- Helpers of the update's downloads ----
    // The text with its first "{0}", "{1}", ... replaced by the values.
    static std::string FormatText(std::string text, const std::vector<std::string>& values);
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
    // Where the disk guard and the whole-file downloads read the free
    // space; the package file system's figure unless replaced. Set it
    // before a download starts: the installer's thread reads it too.
    static inline std::function<std::int64_t()> m_diskFreeSpaceSource;
    // The free space at folder: the source above when set, else the package
    // file system's figure.
    static std::int64_t DiskFreeSpace(const std::string& folder);
    // Has the system open an http or https URL; any other is refused
    // (logged, false).
    static bool OpenUrl(const std::string& url);

    // ---- The directory stage ----
    // Hands the debug files "version.xml", "version.txt" and
    // "serverlist.xml" of the assets folder's "dir" (in preview mode
    // "dir/preview") to the directory client, a missing one as none.
    static void LoadDebugDirInfo(bool previewMode);
    // One pass over the directory servers (the preview ones in preview
    // mode, when there are): two tries per address, 6 s and then 3 s of real
    // time each. With vmLog each time-out and the success are reported to
    // telemetry with their probes. A port that is not a number throws.
    static Ostrel::Routine GetDirInfoOnceCoroutine(bool verboseLog, bool previewMode, bool vmLog);
    // The same in the preview mode of the flag file.
    static Ostrel::Routine GetDirInfoOnceCoroutine(bool verboseLog, bool vmLog);
    // The directory stage of the start-up update: a fresh pass, then offline
    // play when no information came, else the version description is read.
    // A description that cannot be used shows "update server has error" and
    // the stage never ends.
    static Ostrel::Routine GetDirInfoCoroutine(std::shared_ptr<GameUpdateManager::IUpdateView> view,
                                               bool previewMode);
    static Ostrel::Routine GetDirInfoCoroutine(std::shared_ptr<GameUpdateManager::IUpdateView> view);
    static std::shared_ptr<DirRefreshView> CreateDirRefreshView(Ostrel::SceneObject* updatePanel);

    // ---- The version description ----
    // The version parameters of a version node. Throws VersionFormatError.
    static VersionParam parseVersionXml(pugi::xml_node versionNode);
    // Parses text, finds the version node (the child named specialRegion
    // when that is not empty, then its "android" child when there is one)
    // and reads it with the flags; the evaluation version counts against
    // ownVersion. Throws VersionFormatError.
    static VersionDescription ReadVersionDescription(const std::string& text,
                                                     const std::string& specialRegion, int ownVersion);

    // ---- The ignored version ----
    // The version the user declined, from "userdata/ignored_program_version"
    // of the assets folder, while it is younger than three days; else (also
    // for a missing or unreadable file) -1.
    static int GetIgnoredProgramVersion();
    // Writes value with the time now; errors are ignored.
    static void SetIgnoredProgramVersion(int value);
    static std::string GetIgnoredProgramVersionPath();
    static constexpr double kIgnoreSeconds = 259200;

    // ---- The program stage ----
    // No update when skipped, or when the own version is at least the newest
    // or below a version the user declined; a required one below the
    // compatible version; else an optional one. The user is asked, the base
    // resources extracted and the update carried out; a stop shows a box
    // without buttons and never ends.
    static Ostrel::Routine UpdateCoroutine(Ostrel::SceneObject* updatePanel, bool bSkipUpdate,
                                           std::shared_ptr<GameUpdateManager::ProgramResult> result);
    // The update method of the description: "install", "open_url", "nhb",
    // "pop_nhb" or "msg"; another throws std::runtime_error.
    static Ostrel::Routine UpdateProgram(VersionParam versionParam, Ostrel::SceneObject* updatePanel,
                                         std::shared_ptr<GameUpdateManager::ProgramResult> result);
    // Downloads and launches the installer, showing its progress.
    static Ostrel::Routine InstallCoroutine(VersionParam versionParam, Ostrel::SceneObject* updatePanel,
                                            std::shared_ptr<GameUpdateManager::ProgramResult> result);
    // The assets folder + "temp/launcher".
    static std::string makeLauncherTempDir();
    // Whether the description names a preview version other than 0 that
    // version has reached.
    static bool IsProgramVersionPreviewSpecified(std::int32_t version);
    // The same for the own version, and only with resource update on.
    static bool IsCurrentVersionPreviewSpecified();

    // ---- The base-resource extraction (ProgramUpdateExtract.cpp) ----
    // When the version description asks for it and the packaged normal copy
    // is newer than the extracted one: replaces the extracted copy with the
    // packaged one on a worker thread (fetching and mounting the expansion
    // files first when they hold the smaller part), its version file
    // written last. Success when nothing was to be done or the copy is
    // complete, NotSuccess when the expansion files could not be had, Fail
    // when the copy failed.
    static Ostrel::Routine ExtractResBaseCoroutine(VersionParam versionParam,
                                                   Ostrel::SceneObject* updatePanel,
                                                   std::shared_ptr<GameUpdateManager::ProgramResult> result);
    // Copies each listed package file from sourceDir to destDir through the
    // package file system, reporting the share of bytes copied; finishes
    // with false at the first failure. Any thread.
    static void ExtractResBaseWorker(const std::vector<PackageFileInfo>& list, const std::string& sourceDir,
                                     const std::string& destDir,
                                     const std::function<void(float)>& onProgressChanged,
                                     const std::function<void(bool)>& onFinish);

    static bool IsEvaluation() { return m_isEvaluation; }
    static bool IsEvaluationUpdate() { return m_isEvaluationUpdate; }
    static bool HasPreviewDirServer() { return m_hasPreviewDirServer; }
    static bool IsVelmoraEnabled() { return m_velmoraEnabled; }
    static const std::optional<VersionParam>& GetVersionParam() { return m_versionParam; }

    // The registered reset: forgets the version record and the active
    // base-resource copies.
    static void ClearStaticState();

    // Set by the directory stage from the version description.
    static inline bool m_isEvaluation = false;
    static inline bool m_isEvaluationUpdate = false;
    static inline bool m_hasPreviewDirServer = false;
    static inline bool m_velmoraEnabled = false;
    static inline std::optional<VersionParam> m_versionParam;

private:
    static void InitResBasePathOfSet(bool prologue, ActiveResourceBaseInfo& info);

    static inline std::optional<ProgramVersionInfo> s_programVersionInfo;
    static inline ActiveResourceBaseInfo s_activeResourceBaseInfo{};
    static inline ActiveResourceBaseInfo s_activeResourceBaseInfoForPrologue{};
    static inline bool s_ResourceBasePathInited = false;
    // The running extraction, written by its worker thread.
    static inline std::atomic<bool> s_ExtractResBaseCoroutine_bFinished{false};
    static inline std::atomic<bool> s_ExtractResBaseCoroutine_bSuccess{false};
    static inline std::atomic<float> s_ExtractResBaseCoroutine_progress{0.0f};
    // The last version description, which owns the stored resource_update
    // element.
    static inline std::shared_ptr<pugi::xml_document> s_versionDocument;
};
