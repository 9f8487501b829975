// The patcher's stages over the version list, the installed-version record
// and the host's download callbacks.
#include "platform/native/PatcherEngine.h"

#include "platform/base/PathWithin.h"
#include "platform/base/WholeFile.h"
#include "platform/native/NativeLog.h"
#include "platform/native/NativeMd5.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

// Brings a resource folder up to the newest listed version. Packs come from an update server or a
// local folder into a cache, are checked by size and MD5, and are then swapped into place, with
// the outcome recorded in a state file. Each stage passes its body to RunStage, which resets the
// cancel flag and turns exceptions into a failure code; the body takes a StageContext snapshot,
// and the updating stages hand it with a parsed version list to Apply. InitResource settles what
// an interrupted install left behind, judging by the record that Apply writes after its renames.
std::string TextOr(const std::optional<std::string>& text)
{
    return text ? *text : std::string();
}

// Puts in a slash unless folder already ends in one, so "a" and "a/" joined with "b" both give
// "a/b". An empty relative part leaves "a/", which the next Join reuses; that is how an unset
// project drops out of the update URLs.
std::string Join(const std::string& folder, const std::string& relative)
{
    if (folder.empty())
        return relative;
    return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

bool IsWithin(const std::string& root, const std::string& path)
{
    return IsPathStrictlyWithin(root, path);
}

// write may accept fewer bytes than asked, so the loop goes on from the last accepted byte. A
// result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    std::size_t written = 0;
    while (written < size)
    {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes bytes to a new file at path; with `sync` flushed to the disk.
bool WriteFile(const std::string& path, const char* data, std::size_t size, bool sync)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (!WriteAll(fd, data, size))
    {
        ::close(fd);
        return false;
    }
    // The fsync result is held back so that a failed flush still reaches the close below. close
    // can itself report a write error, so it counts towards success too.
    const bool synced = !sync || ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Flushes everything written to the file system of path to the disk.
bool SyncFileSystemOf(const std::string& path)
{
    // syncfs acts on the file system that holds the open descriptor, so path must be an existing
    // folder. Apply calls this once for all staged packs in place of an fsync for each.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

// Copies source to a new file at dest in 64 KiB blocks, unsynced, feeding
// the bytes to digest when one is given; size is what was copied.
bool CopyInBlocks(const std::string& source, const std::string& dest, NativeMd5* digest, std::int64_t& size)
{
    size = 0;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
    {
        ::close(in);
        return false;
    }
    constexpr std::size_t kBlock = 65536;
    const auto buffer = std::make_unique<char[]>(kBlock);
    bool ok = true;
    while (ok)
    {
        const ssize_t n = ::read(in, buffer.get(), kBlock);
        if (n <= 0)
        {
            // read gives 0 at the end of the file and a negative value on an error; only the end
            // leaves the copy successful.
            ok = n == 0;
            break;
        }
        // The digest takes the very bytes that go to WriteAll, so the copy is checked without a
        // second pass over the file.
        if (digest != nullptr)
            digest->Update(buffer.get(), static_cast<std::size_t>(n));
        size += n;
        ok = WriteAll(out, buffer.get(), static_cast<std::size_t>(n));
    }
    ::close(in);
    // close stands first so that && cannot skip it after a failed copy. A partial file at dest is
    // left for the caller to remove.
    return ::close(out) == 0 && ok;
}

// Copies the checked pack at source to the temporary name beside target,
// unsynced; the copy must still be the listed pack.
bool StageReplacement(const std::string& source, const std::string& target, const PatchFile& file,
                      std::string& error)
{
    // The temporary name lies in the target's own folder, so the later rename stays within one
    // file system and replaces the target in a single step.
    const std::string temporary = target + PatcherEngine::kInstallSuffix;
    NativeMd5 digest;
    std::int64_t size = 0;
    if (!CopyInBlocks(source, temporary, &digest, size))
    {
        std::remove(temporary.c_str());
        error = "cannot copy " + source + " to " + temporary;
        return false;
    }
    // Apply has already verified the cached file, but the copy read it anew, so the bytes that are
    // about to be installed are checked once more.
    if (size != file.size || digest.HexDigest() != file.md5)
    {
        std::remove(temporary.c_str());
        error = "the copy of " + file.path + " does not match the version list";
        return false;
    }
    return true;
}

// Keeps the file at target under its kept name until an install is over: a
// hard link where the file system has them, else a copy. existed tells
// whether there was a file to keep.
bool KeepReplaced(const std::string& target, bool& existed, std::string& error)
{
    const std::string kept = target + PatcherEngine::kReplacedSuffix;
    // A kept file from an earlier run would make link fail, because link does not overwrite an
    // existing name.
    std::remove(kept.c_str());
    struct stat status
    {
    };
    // lstat does not follow symbolic links, so a link at target counts as a file to keep even when
    // it points nowhere.
    existed = ::lstat(target.c_str(), &status) == 0;
    if (!existed)
        return true;
    std::int64_t size = 0;
    // A hard link leaves target in place under its own name. The later rename over target changes
    // only that name, while the kept name goes on pointing at the old data.
    if (::link(target.c_str(), kept.c_str()) == 0 || CopyInBlocks(target, kept, nullptr, size))
        return true;
    std::remove(kept.c_str());
    error = "cannot keep " + target + " until the install is over";
    return false;
}

bool MakeParentFolders(const std::string& path, std::string& error)
{
    std::error_code ec;
    // create_directories also returns false when the folders already exist, so success is judged
    // by ec and not by the return value.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec)
    {
        error = "cannot create the folder of " + path + ": " + ec.message();
        return false;
    }
    return true;
}

// When no digest can be had the file counts as not matching, so Apply obtains the pack again and
// FullCheck drops it from the record. The size must agree as well as the MD5.
bool FileMatches(const std::string& path, const PatchFile& file)
{
    std::int64_t size = 0;
    const std::optional<std::string> md5 = NativeFileMd5(path, size);
    return md5 && size == file.size && *md5 == file.md5;
}

// Writes the form that PatchVersionList::Parse reads, because ReadState takes the record back
// through that parser. There is exactly one version line, followed by one file line for each pack
// with path, size and MD5; ReadState refuses a record with any other number of versions.
std::string StateText(int version, const std::map<std::string, PatchFile>& files)
{
    std::ostringstream out;
    out << "ktpatch 1\n# the installed resource version and its packs\nversion " << version << "\n";
    for (const auto& [path, file] : files)
        out << "file " << path << " " << file.size << " " << file.md5 << "\n";
    return out.str();
}

// Handed to the host's forEachFile with the caller's vector as userData. Each path is copied into
// a string, so the host's pointer need not outlive the call.
void CollectListedFile(void* userData, const char* path)
{
    if (path != nullptr)
        static_cast<std::vector<std::string>*>(userData)->emplace_back(path);
}

} // namespace

// One stage's private snapshot of settings and installed state, filled by MakeContext. Since
// config is a copy, an Init or Release during a running stage does not change the paths that stage
// works with.
struct PatcherEngine::StageContext
{
    PatcherNativeConfig config;
    std::string root;
    std::string cache;
    // A local update pack's folder; empty for the update server.
    std::string localSource;
    // The stretch of the total progress that this stage fills. With begin 0.5 and end 1.0, a
    // download that is half done is reported as 0.75.
    double begin = 0.0;
    double end = 1.0;
    // The installed version and packs; version -1 when none is recorded.
    int stateVersion = -1;
    // Keyed by the pack's path relative to root, the same form that the version list and the state
    // file use.
    std::map<std::string, PatchFile> installed;
};

namespace
{

// What one download's callbacks report into.
struct DownloadProgress
{
    // Points at the engine's own flag, so a cancel requested during a download is seen at the next
    // progress report.
    std::atomic<bool>* cancel;
    // Called with the bytes of the file present so far.
    std::function<void(std::int64_t)> onBytes;
    // Each error callback overwrites this, so it holds the latest error. The download loops append
    // it to their own message when it is not empty.
    std::string lastError;
};

void OnFileStart(void* /*param*/, std::int64_t /*totalSize*/) {}
void OnFileDone(void* /*param*/) {}
// Reports the bytes first, then returns false once a cancel has been requested. param must be a
// DownloadProgress that outlives the download call; the fetch loops keep it on their stack.
bool OnProgressChange(void* param, std::int64_t present)
{
    auto* p = static_cast<DownloadProgress*>(param);
    p->onBytes(present);
    return !p->cancel->load();
}
void OnVerifyStart(void* /*param*/) {}
void OnRetError(void* param, std::int32_t errorCode)
{
    static_cast<DownloadProgress*>(param)->lastError = "download error " + std::to_string(errorCode);
}
void OnNetError(void* param, std::int32_t netStatus, std::int32_t httpStatus)
{
    static_cast<DownloadProgress*>(param)->lastError =
        "network status " + std::to_string(netStatus) + ", HTTP status " + std::to_string(httpStatus);
}

// Filled by position, so the order here must follow the members of PatcherDownloadFileCallback.
// One constant table serves all downloads because their state travels through param.
constexpr PatcherDownloadFileCallback kDownloadCallbacks = {&OnFileStart,   &OnFileDone, &OnProgressChange,
                                                            &OnVerifyStart, &OnRetError, &OnNetError};

// Returns false for a record that cannot be read, does not parse or holds other than one version.
// In all three cases version stays -1 and files stays empty, so callers may ignore the result and
// treat the folder as having no record.
bool ReadState(const std::string& root, int& version, std::map<std::string, PatchFile>& files)
{
    version = -1;
    files.clear();
    const std::optional<std::string> text = TryReadWholeFile(Join(root, PatcherEngine::kStateFile));
    PatchVersionList state;
    std::string error;
    if (!text || !state.Parse(*text, error) || state.Versions().size() != 1)
        return false;
    version = state.Versions().front().version;
    for (const PatchFile& file : state.Versions().front().files)
        files.emplace(file.path, file);
    return true;
}

bool WriteState(const std::string& root, int version, const std::map<std::string, PatchFile>& files,
                std::string& error)
{
    const std::string path = Join(root, PatcherEngine::kStateFile);
    if (!MakeParentFolders(path, error))
        return false;
    const std::string text = StateText(version, files);
    const std::string temporary = path + PatcherEngine::kInstallSuffix;
    // The text is flushed under the temporary name before the rename, so the record's own name
    // does not come to point at half-written content. On failure the previous record stays as it
    // was.
    if (!WriteFile(temporary, text.data(), text.size(), true) ||
        std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

PatcherEngine& PatcherEngine::Instance()
{
    // A function-local static is built on the first call, and the language makes that happen once
    // even when several threads arrive together.
    static PatcherEngine s_instance;
    return s_instance;
}

// Replaces the configuration and clears the figures that belonged to the previous one. The stage
// script and the callbacks are left as they are.
void PatcherEngine::Init(PatcherNativeConfig config)
{
    std::lock_guard lock(m_mutex);
    m_config = std::move(config);
    m_serverVersion.store(-1);
    m_totalSize.store(0);
    m_stage.store(static_cast<std::int32_t>(PatcherStage::None));
}

// Goes back to a default configuration, in which no paths are set, so a stage body started
// afterwards ends with its "no resource path" error. A stage already past MakeContext carries on
// with its copy.
void PatcherEngine::Release()
{
    std::lock_guard lock(m_mutex);
    m_config = PatcherNativeConfig();
    m_serverVersion.store(-1);
    m_totalSize.store(0);
}

PatcherNativeConfig PatcherEngine::Config()
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

void PatcherEngine::SetStageScript(StageScript script)
{
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

PatcherEngine::StageContext PatcherEngine::MakeContext()
{
    StageContext context;
    // The lock is held just inside Config, so reading the state file below does not block other
    // users of m_mutex.
    context.config = Config();
    // Preview mode changes the root itself, so the state file, the packs and the leftover cleanup
    // all move to the preview folder together.
    context.root =
        TextOr(context.config.previewMode ? context.config.previewResourcePath : context.config.resourcePath);
    const std::string cache = TextOr(context.config.cachePath);
    // A subfolder is used because Apply has the host delete the whole cache folder after an
    // install, and cachePath itself must survive that. An empty cachePath has to stay empty: Join
    // would turn it into the relative folder "patcher", which would pass the later checks for a
    // missing cache.
    context.cache = cache.empty() ? std::string() : Join(cache, "patcher");
    // With an empty root, Join would give a relative path and the record would be looked up in the
    // working directory.
    if (!context.root.empty())
        ReadState(context.root, context.stateVersion, context.installed);
    return context;
}

// Counts recorded versions alone. With no record and a resBaseVersion of 5 this gives 0, while
// GetLocalVersion gives 5.
std::int32_t PatcherEngine::LoadLocalVersion()
{
    const StageContext context = MakeContext();
    return context.root.empty() ? 0 : std::max(context.stateVersion, 0);
}

std::int32_t PatcherEngine::GetLocalVersion()
{
    const StageContext context = MakeContext();
    // A recorded version wins over the base version even when it is 0. Without a record the base
    // version stands, with its default of -1 raised to 0.
    if (context.stateVersion >= 0)
        return context.stateVersion;
    return std::max(context.config.resBaseVersion, 0);
}

// Looks at the preview folder whether or not preview mode is on, and only asks whether a state
// file exists there, not what it says. The error_code overload turns file system errors into false
// instead of an exception.
bool PatcherEngine::IsPreviewBaseResourceReady()
{
    const std::string preview = TextOr(Config().previewResourcePath);
    std::error_code ec;
    return !preview.empty() && fs::is_regular_file(Join(preview, kStateFile), ec);
}

void PatcherEngine::Status(const std::string& text)
{
    // The pointer is loaded once into a local, so a callback cleared by another thread between the
    // test and the call cannot lead to a null call.
    if (const PatcherTextCallback callback = m_callbacks.setStatusText.load())
        callback(text.c_str());
}

void PatcherEngine::Progress(double total, double current)
{
    if (const PatcherProgressCallback callback = m_callbacks.setTotalProgress.load())
        callback(total);
    if (const PatcherProgressCallback callback = m_callbacks.setCurrentProgress.load())
        callback(current);
}

// Returns the failure code so that a stage can report and return in one statement. Helpers that
// return bool call it just for the report.
std::int32_t PatcherEngine::Failed(const std::string& error)
{
    if (const PatcherTextCallback callback = m_callbacks.setErrorText.load())
        callback(error.c_str());
    return PatcherFail;
}

std::int32_t PatcherEngine::RunStage(const std::string& name, const std::function<std::int32_t()>& body)
{
    // Each stage starts uncancelled, so a cancel requested before this point has no effect on it.
    m_cancel.store(false);
    StageScript script;
    {
        // The script is copied under the lock and run outside it. The bodies call MakeContext,
        // which takes m_mutex again through Config, so holding it here would block them.
        std::lock_guard lock(m_mutex);
        script = m_script;
    }
    std::int32_t result = PatcherFail;
    try
    {
        // A script that is set replaces the whole body and decides the result from the stage name
        // alone.
        result = script ? script(name) : body();
    }
    catch (const std::exception& error)
    {
        result = Failed(name + ": " + error.what());
    }
    catch (...)
    {
        result = Failed(name + ": unknown failure");
    }
    // Reached after success, failure and exceptions alike, so no stage value is left over from a
    // finished run.
    m_stage.store(static_cast<std::int32_t>(PatcherStage::None));
    return result;
}

namespace
{

// A kept pack that an ended install left: the install got as far as its
// record when the pack there is the recorded one, and the kept file goes;
// otherwise the install was cut short and the kept pack is put back.
void KeepOrPutBack(const std::string& root, const std::map<std::string, PatchFile>& installed,
                   const std::string& kept)
{
    // Cuts the suffix off by length without looking at it, so kept must end in kReplacedSuffix;
    // the caller has tested that.
    const std::string target = kept.substr(0, kept.size() - std::strlen(PatcherEngine::kReplacedSuffix));
    // The host may spell a path differently from Join, for example with a doubled slash, so both
    // sides are normalised before they are compared.
    const fs::path normal = fs::path(target).lexically_normal();
    const auto recorded = std::find_if(
        installed.begin(), installed.end(),
        [&](const auto& entry) { return fs::path(Join(root, entry.first)).lexically_normal() == normal; });
    // Suppose an update replaces pack A by B. Stopped after the rename but before the record was
    // written, the record still lists A, B does not match it, and A is renamed back. Stopped after
    // the record was written, B matches and only the kept A is removed.
    if (recorded != installed.end() && FileMatches(target, recorded->second))
        std::remove(kept.c_str());
    else if (std::rename(kept.c_str(), target.c_str()) != 0)
        NativeLogWarning("cannot put back " + target);
}

} // namespace

void PatcherEngine::RemoveLeftoverInstalls(const std::string& root)
{
    const PatcherForEachFileCallback forEachFile = m_callbacks.forEachFile.load();
    if (forEachFile == nullptr)
        return;
    std::set<std::string> folders = {"package", "patcher"};
    int version = -1;
    std::map<std::string, PatchFile> installed;
    ReadState(root, version, installed);
    // The first path segment is the folder to search: "package/ui/a" gives "package". A path
    // without a slash is inserted whole, because substr then runs to the end.
    for (const auto& [path, file] : installed)
        folders.insert(path.substr(0, path.find('/')));
    for (const std::string& folder : folders)
    {
        // The listing is gathered in full before any file is touched, so the removals and renames
        // below do not disturb the host's walk through the folder.
        std::vector<std::string> listed;
        forEachFile(Join(root, folder).c_str(), &listed, &CollectListedFile);
        for (const std::string& path : listed)
        {
            // The paths come from the host, so each is held to the resource folder before it is
            // deleted or renamed.
            if (!IsWithin(root, path))
                continue;
            // Temporary copies can go whatever the record says, since a pack counts as installed
            // only under its final name.
            if (path.ends_with(kInstallSuffix))
                std::remove(path.c_str());
            else if (path.ends_with(kReplacedSuffix))
                KeepOrPutBack(root, installed, path);
        }
    }
}

std::int32_t PatcherEngine::InitResource()
{
    return RunStage("initresource",
                    [this]
                    {
                        m_stage.store(static_cast<std::int32_t>(PatcherStage::CheckLocalVersion));
                        Status("checking local version");
                        StageContext context = MakeContext();
                        if (context.root.empty())
                            return Failed("no resource path is configured");
                        // Runs before the version comparison, so that packs put back under their
                        // own names are there for the removal below to find.
                        RemoveLeftoverInstalls(context.root);
                        // Packs installed over an older base than the one now present
                        // would hide the newer base: they go.
                        if (context.stateVersion >= 0 &&
                            context.stateVersion < context.config.resBaseVersion &&
                            !context.config.emptyBaseRes)
                        {
                            // Taken when, say, the record is at 3 and the base at 5; equal
                            // versions leave the packs alone.
                            for (const auto& [path, file] : context.installed)
                            {
                                const std::string full = Join(context.root, path);
                                if (IsWithin(context.root, full))
                                    std::remove(full.c_str());
                            }
                            // The record goes after the packs. If the run stops in between, the
                            // old record is still there and the next InitResource repeats the
                            // removal.
                            std::remove(Join(context.root, kStateFile).c_str());
                            Status("base resources are newer, installed packs removed");
                        }
                        Progress(1.0, 1.0);
                        return static_cast<std::int32_t>(PatcherOK);
                    });
}

bool PatcherEngine::ObtainRemoteList(StageContext& context, PatchVersionList& list)
{
    std::string error;
    const std::string fromDirInfo = TextOr(context.config.newVersionFromDirInfo);
    if (!fromDirInfo.empty())
    {
        // A list given in the configuration takes the place of the server's. If it does not parse
        // the stage fails, and no address is tried.
        if (list.Parse(fromDirInfo, error))
            return true;
        NativeLogWarning("refused version list: " + error);
        Failed(error);
        return false;
    }
    const PatcherDownloadFileCallbackFunc download = m_callbacks.downloadFile.load();
    if (download == nullptr || context.cache.empty())
    {
        Failed("no version list");
        return false;
    }
    const std::string target = Join(context.cache, kVersionListName);
    if (!MakeParentFolders(target, error))
    {
        Failed(error);
        return false;
    }
    std::string lastError = "no update address";
    // The addresses are tried in order, and only a failed download moves on to the next. A list
    // that arrives but is refused ends the search.
    for (const std::optional<std::string>& address : context.config.addressArray)
    {
        if (!address || address->empty())
            continue;
        DownloadProgress progress{&m_cancel, [](std::int64_t) {}, {}};
        const std::string url = Join(Join(*address, TextOr(context.config.project)), kVersionListName);
        if (download(url.c_str(), target.c_str(), kVersionListTimeoutMs, &progress, kDownloadCallbacks))
        {
            const std::optional<std::string> text = TryReadWholeFile(target);
            if (text && list.Parse(*text, error))
                return true;
            NativeLogWarning("refused version list from " + url + ": " + error);
            Failed(error);
            return false;
        }
        // A cancel returns without an error text; AutoUpdate reads m_cancel afterwards to tell it
        // from a failure.
        if (m_cancel.load())
            return false;
        lastError = "cannot download " + url + (progress.lastError.empty() ? "" : ": " + progress.lastError);
    }
    Failed(lastError);
    return false;
}

bool PatcherEngine::FetchRemote(StageContext& context, const PatchFileOfVersion& file,
                                const std::string& dest, const std::function<void(std::int64_t)>& onBytes)
{
    const PatcherDownloadFileResumableCallbackFunc download = m_callbacks.downloadFileResumable.load();
    if (download == nullptr)
    {
        Failed("no download callback");
        return false;
    }
    std::string lastError = "no update address";
    for (const std::optional<std::string>& address : context.config.addressArray)
    {
        if (!address || address->empty())
            continue;
        // The server keeps packs under address, project, version and path, so version 12 of
        // "package/a" is asked for as "12/package/a" below the project.
        const std::string url =
            Join(Join(Join(*address, TextOr(context.config.project)), std::to_string(file.version)),
                 file.file.path);
        // Built anew for each address, so that an error from one server is not reported against
        // the next.
        DownloadProgress progress{&m_cancel, onBytes, {}};
        if (download(url.c_str(), dest.c_str(), file.file.md5.c_str(), &progress, kDownloadCallbacks))
            return true;
        if (m_cancel.load())
            return false;
        lastError = "cannot download " + url + (progress.lastError.empty() ? "" : ": " + progress.lastError);
    }
    Failed(lastError);
    return false;
}

bool PatcherEngine::ConfirmDownload(std::int64_t totalSize)
{
    const PatcherNeedConfirmCallback needConfirm = m_callbacks.needConfirmWirelessDownloading.load();
    // Starts as true so that a host which returns false without setting it lets the download go
    // ahead.
    bool canDownload = true;
    if (needConfirm == nullptr)
        return true;
    // False: no question to ask, the stored answer (or true) stands.
    if (!needConfirm(&canDownload))
        return canDownload;
    const PatcherPopMessageBoxCallback pop = m_callbacks.popMessageBox.load();
    const std::string message =
        "need download " + std::to_string(totalSize) + " bytes, confirm download via wireless network";
    // Without a message box nobody can agree, so the download counts as declined. The host is told
    // the answer in either case.
    const bool confirmed = pop != nullptr && pop(message.c_str(), kMessageBoxOkCancel) == kMessageBoxResultOk;
    if (const PatcherSetConfirmResultCallback setResult =
            m_callbacks.setConfirmWirelessDownloadingResult.load())
        setResult(confirmed);
    return confirmed;
}

std::int32_t PatcherEngine::Apply(StageContext& context, const PatchVersionList& list, int localVersion)
{
    const int newest = list.NewestVersion();
    m_serverVersion.store(newest);
    // Ends before the cache check, so a folder that is up to date needs no cache path.
    if (newest <= localVersion)
    {
        Status("resources are up to date");
        Progress(context.end, 1.0);
        return PatcherOK;
    }
    if (context.cache.empty())
        return Failed("no cache path is configured");
    const std::vector<PatchFileOfVersion> files = list.FilesAfter(localVersion);
    // Holds pointers into files, which therefore must stay unchanged until the install is over;
    // fetched carries the same pointers on.
    std::vector<const PatchFileOfVersion*> needed;
    std::int64_t totalSize = 0;
    for (const PatchFileOfVersion& file : files)
    {
        // Every path is checked before anything is fetched, so one that leads outside the resource
        // folder fails the update with no pack changed.
        const std::string target = Join(context.root, file.file.path);
        if (!IsWithin(context.root, target))
        {
            NativeLogWarning("refused path outside the resource folder: " + file.file.path);
            return Failed("refused path " + file.file.path);
        }
        // Packs that already match are not fetched, but they stay in files and are recorded with
        // the rest at the end.
        if (!FileMatches(target, file.file))
        {
            needed.push_back(&file);
            totalSize += file.file.size;
        }
    }
    m_totalSize.store(totalSize);
    // No question is asked when nothing has to be fetched or when the packs come from a local
    // folder. With nothing needed, the loops below do no work and just the record is brought
    // forward.
    if (!needed.empty() && context.localSource.empty() && !ConfirmDownload(totalSize))
        return PatcherCancel;

    m_stage.store(static_cast<std::int32_t>(PatcherStage::Update));
    std::vector<std::pair<std::string, const PatchFileOfVersion*>> fetched;
    std::int64_t done = 0;
    for (const PatchFileOfVersion* file : needed)
    {
        if (m_cancel.load())
            return PatcherCancel;
        const std::string dest = Join(Join(context.cache, std::to_string(file->version)), file->file.path);
        std::string error;
        // A refused path stops the test before MakeParentFolders runs, so error is still empty;
        // that is how the two messages are told apart.
        if (!IsWithin(context.cache, dest) || !MakeParentFolders(dest, error))
            return Failed(error.empty() ? "refused path " + file->file.path : error);
        Status("downloading " + file->file.path);
        // With 400 bytes in total, 100 done and 100 of a 200-byte pack present, part is 200 / 400
        // = 0.5 and current is also 0.5. Zero sizes count as complete to avoid dividing by zero,
        // and the caps at 1.0 hold if the host reports more bytes than were listed.
        const auto onBytes = [&, file](std::int64_t present)
        {
            const double part =
                totalSize > 0 ? static_cast<double>(done + present) / static_cast<double>(totalSize) : 1.0;
            const double current = file->file.size > 0
                                       ? static_cast<double>(present) / static_cast<double>(file->file.size)
                                       : 1.0;
            Progress(context.begin + (context.end - context.begin) * std::min(part, 1.0),
                     std::min(current, 1.0));
        };
        if (context.localSource.empty())
        {
            if (!FetchRemote(context, *file, dest, onBytes))
                return m_cancel.load() ? PatcherCancel : PatcherFail;
        }
        else
        {
            const std::string source =
                Join(Join(context.localSource, std::to_string(file->version)), file->file.path);
            std::error_code ec;
            // Overwriting is allowed because an earlier run that did not finish may have left a
            // file at dest.
            fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return Failed("cannot copy " + source + ": " + ec.message());
            onBytes(file->file.size);
        }
        Status("verifying " + file->file.path);
        // Both sources pass this check, so a download callback's success is not enough by itself.
        // The bad file is removed so that the next attempt does not start from it.
        if (!FileMatches(dest, file->file))
        {
            std::remove(dest.c_str());
            return Failed("the size or MD5 of " + file->file.path + " does not match the version list");
        }
        // Advanced after the check, so done counts verified packs and serves as the base for the
        // next pack's progress.
        done += file->file.size;
        fetched.emplace_back(dest, file);
    }
    // The last point at which a cancel is honoured. From here the install runs to its end or is
    // rolled back.
    if (m_cancel.load())
        return PatcherCancel;

    // Every pack is here and checked: each is copied beside its target
    // under a temporary name, all are flushed to the disk at once, then each
    // replaces its target by rename, the file it replaces kept under another
    // name; the new version is recorded last. A failure on the way puts every
    // replaced file back, so the install happens whole or not at all.
    struct Install
    {
        std::string target;
        bool replaced = false; // renamed over the target
        bool existed = false;  // a file was there and is kept
    };
    std::vector<Install> installs;
    // Uses the flags as they stand when it is called. A replaced pack gets its kept file back, or
    // is removed if there was none before; a target not yet replaced still holds its old file, so
    // just the kept name goes. Names that do not exist merely make remove fail.
    const auto rollBack = [&installs]
    {
        for (const Install& install : installs)
        {
            const std::string kept = install.target + kReplacedSuffix;
            std::remove((install.target + kInstallSuffix).c_str());
            if (install.replaced && install.existed)
            {
                if (std::rename(kept.c_str(), install.target.c_str()) != 0)
                    NativeLogWarning("cannot put back " + install.target);
            }
            else if (install.replaced)
                std::remove(install.target.c_str());
            else
                std::remove(kept.c_str());
        }
    };
    for (const auto& [dest, file] : fetched)
    {
        Status("installing " + file->file.path);
        const std::string target = Join(context.root, file->file.path);
        std::string error;
        if (!MakeParentFolders(target, error) || !StageReplacement(dest, target, file->file, error))
        {
            rollBack();
            return Failed(error);
        }
        // Added once staging has succeeded; on failure StageReplacement clears away its own
        // temporary file, so rollBack needs no entry for it.
        installs.push_back({target});
    }
    // The flush comes before the first rename. Otherwise a power loss could leave a target's name
    // on a pack whose data had not reached the disk.
    if (!installs.empty() && !SyncFileSystemOf(context.root))
    {
        rollBack();
        return Failed("cannot flush the packs of " + context.root + " to the disk");
    }
    for (Install& install : installs)
    {
        std::string error;
        if (!KeepReplaced(install.target, install.existed, error))
        {
            rollBack();
            return Failed(error);
        }
        if (std::rename((install.target + kInstallSuffix).c_str(), install.target.c_str()) != 0)
        {
            rollBack();
            return Failed("cannot replace " + install.target);
        }
        // Set after the rename has worked, because rollBack puts back or deletes the target only
        // where this is true.
        install.replaced = true;
    }
    std::map<std::string, PatchFile> installed = context.installed;
    // Takes all listed files, not just the fetched ones, and lays them over the earlier record, so
    // packs that this update does not mention stay recorded.
    for (const PatchFileOfVersion& file : files)
        installed[file.file.path] = file.file;
    std::string error;
    // The record decides the outcome: until it is written, the kept files are what rollBack or the
    // next InitResource restores from.
    if (!WriteState(context.root, newest, installed, error))
    {
        rollBack();
        return Failed(error);
    }
    context.installed = std::move(installed);
    // The kept files go after the record is in place. Any that a sudden stop leaves here are
    // removed by KeepOrPutBack, since the targets then match the record.
    for (const Install& install : installs)
        std::remove((install.target + kReplacedSuffix).c_str());
    if (const PatcherDeleteDirectoryCallback deleteDirectory = m_callbacks.deleteDirectory.load())
        deleteDirectory(context.cache.c_str());
    Progress(context.end, 1.0);
    Status("update finished");
    return PatcherOK;
}

std::int32_t PatcherEngine::AutoUpdate()
{
    return RunStage("autoupdate",
                    [this]
                    {
                        m_stage.store(static_cast<std::int32_t>(PatcherStage::CheckServerVersion));
                        Status("checking server version");
                        StageContext context = MakeContext();
                        if (context.root.empty())
                            return Failed("no resource path is configured");
                        PatchVersionList list;
                        // ObtainRemoteList has already reported any failure, so only the result
                        // code is chosen here.
                        if (!ObtainRemoteList(context, list))
                            return m_cancel.load() ? static_cast<std::int32_t>(PatcherCancel)
                                                   : static_cast<std::int32_t>(PatcherFail);
                        // The same rule as GetLocalVersion, but taken from the context already
                        // read, so that Apply compares against the record it is going to extend.
                        const int local = context.stateVersion >= 0
                                              ? context.stateVersion
                                              : std::max(context.config.resBaseVersion, 0);
                        return Apply(context, list, local);
                    });
}

std::int32_t PatcherEngine::LocalUpdate(const std::string& packPath, double progressBegin, double progressEnd)
{
    return LocalPackUpdate("localupdate", packPath, progressBegin, progressEnd);
}

// Differs from LocalUpdate in the stage name alone, which a stage script receives and which
// prefixes the text of a caught exception.
std::int32_t PatcherEngine::LocalSceneUpdate(const std::string& packPath, double progressBegin,
                                             double progressEnd)
{
    return LocalPackUpdate("localsceneupdate", packPath, progressBegin, progressEnd);
}

std::int32_t PatcherEngine::LocalPackUpdate(const char* stageName, const std::string& packPath,
                                            double progressBegin, double progressEnd)
{
    // Capturing by reference holds good because RunStage calls the body before it returns.
    return RunStage(stageName,
                    [&]
                    {
                        m_stage.store(static_cast<std::int32_t>(PatcherStage::Update));
                        StageContext context = MakeContext();
                        if (context.root.empty())
                            return Failed("no resource path is configured");
                        // Setting this makes Apply copy packs instead of downloading them and skip
                        // the wireless question. The folder mirrors the server: the version list
                        // at the top, and packs below a folder named after their version.
                        context.localSource = packPath;
                        context.begin = progressBegin;
                        context.end = progressEnd;
                        const std::optional<std::string> text =
                            TryReadWholeFile(Join(packPath, kVersionListName));
                        if (!text)
                            return Failed("cannot read " + Join(packPath, kVersionListName));
                        PatchVersionList list;
                        std::string error;
                        if (!list.Parse(*text, error))
                        {
                            NativeLogWarning("refused version list: " + error);
                            return Failed(error);
                        }
                        const int local = context.stateVersion >= 0
                                              ? context.stateVersion
                                              : std::max(context.config.resBaseVersion, 0);
                        return Apply(context, list, local);
                    });
}

std::int32_t PatcherEngine::FullCheck()
{
    return RunStage("fullcheck",
                    [this]
                    {
                        m_stage.store(static_cast<std::int32_t>(PatcherStage::CheckLocalVersion));
                        Status("checking installed packs");
                        StageContext context = MakeContext();
                        if (context.root.empty())
                            return Failed("no resource path is configured");
                        // Without a record there is nothing to compare against, so the check
                        // passes.
                        if (context.stateVersion < 0)
                            return static_cast<std::int32_t>(PatcherOK);
                        bool broken = false;
                        for (auto it = context.installed.begin(); it != context.installed.end();)
                        {
                            const std::string full = Join(context.root, it->first);
                            if (IsWithin(context.root, full) && FileMatches(full, it->second))
                            {
                                ++it;
                                continue;
                            }
                            // An entry that points outside the resource folder is dropped from the
                            // record, but the file it names is not touched.
                            if (IsWithin(context.root, full))
                                std::remove(full.c_str());
                            // erase returns the next entry, which is why the loop header has no
                            // increment and only the matching branch steps forward.
                            it = context.installed.erase(it);
                            broken = true;
                        }
                        if (!broken)
                            return static_cast<std::int32_t>(PatcherOK);
                        // The next update fetches again what went missing;
                        // the packs that still match are kept.
                        std::string error;
                        // The version is lowered on purpose. With the record at 9 and the base at
                        // 5, keeping 9 would let Apply call a list ending at 9 up to date; at 5 it
                        // goes through the later packs again and fetches those that do not match.
                        if (!WriteState(context.root, std::max(context.config.resBaseVersion, 0),
                                        context.installed, error))
                            return Failed(error);
                        return static_cast<std::int32_t>(PatcherOK);
                    });
}
