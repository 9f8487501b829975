// The log file: set-up, line writing, the engine log handler and the
// per-type entry formats.
#include "host/KTLogFile.h"

#include "host/EntryPoint.h"
#include "host/KTDebug.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "util/KTOstrelHelper.h"
#include "util/PathCombine.h"
#include "util/StringOridnalExtensions.h"

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace
{

// Builds a new copy of the settings at each call, so a switch changed on the entry component
// applies from the next message on. No entry component gives nullopt, for which LogCallback writes
// nothing.
std::optional<KTLogFile::EntrySettings> DefaultEntrySettings()
{
    const EntryPoint* entry = EntryPoint::Instance();
    if (entry == nullptr)
        return std::nullopt;
    return KTLogFile::EntrySettings{entry->AssetsPath(), entry->m_WriteLogFile,
                                    static_cast<KTLogLevel>(entry->m_WriteLogLevel)};
}

KTLogFile::EntrySettingsSource& SettingsSource()
{
    // A function-local static is made on first use, so the source is ready even if it is needed
    // while other statics are still being set up. The reference lets the setter replace it.
    static KTLogFile::EntrySettingsSource s_source = DefaultEntrySettings;
    return s_source;
}

std::string LocalTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own struct, where localtime would use a shared static one.
    localtime_r(&now, &local);
    char text[32];
    // The format gives 19 characters for a four-digit year, well within the buffer.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

KTLogFile::TimeStampSource& TimeStamp()
{
    static KTLogFile::TimeStampSource s_source = LocalTimeStamp;
    return s_source;
}

} // namespace

KTLogFile* KTLogFile::Instance()
{
    if (KTLogFile* file = m_instance.Get())
        return file;
    // The component gets a scene object of its own, so the log file does not depend on an entry
    // component being there.
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("KTLogFile");
    m_instance = obj->AddComponent<KTLogFile>();
    return m_instance.Get();
}

void KTLogFile::Touch()
{
    if (Instance() == nullptr)
        throw std::runtime_error("failed to initialize");
}

void KTLogFile::SetEntrySettingsSource(EntrySettingsSource source)
{
    // An empty source restores the default, so the places that call the stored function never meet
    // an empty one.
    SettingsSource() = source ? std::move(source) : EntrySettingsSource(DefaultEntrySettings);
}

void KTLogFile::SetTimeStampSource(TimeStampSource source)
{
    TimeStamp() = source ? std::move(source) : TimeStampSource(LocalTimeStamp);
}

void KTLogFile::Awake()
{
    m_instance = this;
    SetUpLogFile();
}

void KTLogFile::SetUpLogFile()
{
    Ostrel::Scenes::DontDestroyOnLoad(GetSceneObject());
    const std::optional<EntrySettings> settings = SettingsSource()();
    LogDir = PathCombine(settings ? settings->AssetsPath : std::string(), "logs");
    FilePath = PathCombine(LogDir, "gamelog.txt");
    ErrorFlagFile = PathCombine(LogDir, "has-error");
    // A writer left from an earlier component points at the file that is
    // about to be replaced; the new log starts with a fresh one.
    LogFileStreamWriter.reset();
    LogFileFailed = false;

    // Must come before the removals below, or the previous run's log would be gone before it is
    // copied.
    Backup();
    // A missing file is no error for fs::remove, but other failures throw and end the set-up.
    // Removing the flag means that its presence later tells of an error in this run.
    fs::remove(ErrorFlagFile);
    fs::remove(FilePath);
    {
        // Creating the file now shows at once whether the path is writable. The stream closes with
        // this block, before the path message below can reach LogCallback and open the file
        // through WriteLog.
        std::ofstream created(FilePath, std::ios::binary | std::ios::trunc);
        if (!created)
            throw std::runtime_error("failed to create the log file " + FilePath);
        Ostrel::Handle<KTLogFile> self(this);
        KTOstrelHelper::RegisterLogCallback(
            [self](const std::string& condition, const std::string& stackTrace, Ostrel::LogType type)
            {
                if (KTLogFile* file = self.Get())
                    file->LogCallback(condition, stackTrace, type);
            });
    }
    Ostrel::EngineLog::Log("GameLog path: " + FilePath);
}

void KTLogFile::Backup()
{
    const std::string backupDir = PathCombine(LogDir, "backup");
    std::error_code ignored;
    // create_directories returns false both for a folder that already exists and for a failure;
    // only the second sets the error code and ends the backup.
    if (!fs::create_directories(backupDir, ignored) && ignored)
        return;
    // A single backup is kept, each run replacing the last. When there is no log yet the copy
    // fails quietly through the error code.
    fs::copy_file(FilePath, PathCombine(backupDir, "gamelog.txt"), fs::copy_options::overwrite_existing,
                  ignored);
}

void KTLogFile::Log(const std::string& message, const std::string& type)
{
    // "disk full" with the type "net" is written as "[net] disk full".
    WriteLog(type.empty() ? message : "[" + type + "] " + message);
}

void KTLogFile::WriteLog(const std::string& message)
{
    // After a failed open, messages are dropped without another attempt until SetUpLogFile clears
    // the flag.
    if (LogFileFailed)
        return;
    // The file is opened at the first line and truncated once; later lines follow through the same
    // stream.
    if (LogFileStreamWriter == nullptr)
    {
        auto writer = std::make_unique<std::ofstream>(FilePath, std::ios::binary | std::ios::trunc);
        if (!*writer)
        {
            LogFileFailed = true;
            return;
        }
        // Stored only after a successful open, so a non-null writer is one that could be opened.
        LogFileStreamWriter = std::move(writer);
    }
    *LogFileStreamWriter << TimeStamp()() << ": " << message << '\n';
    // Flushing each line hands it to the system at once, so lines already written survive a crash
    // of the program.
    LogFileStreamWriter->flush();
}

void KTLogFile::LogCallback(const std::string& condition, const std::string& stackTrace, Ostrel::LogType type)
{
    const std::optional<EntrySettings> settings = SettingsSource()();
    if (!settings || !settings->WriteLogFile)
        return;
    if (KTOstrelHelper::IsIgnored(condition, type))
        return;
    // Plain messages starting with "[info]" pass whatever the log level, but not the WriteLogFile
    // switch or the ignore filter. The first-character test spares other messages the prefix
    // comparison.
    const bool info = type == Ostrel::LogType::Log && !condition.empty() && condition[0] == '[' &&
                      StringOridnalExtensions::StartsWithOrdinal(condition, "[info]");
    if (!info && !KTLogLevelExtension::IsIncluded(settings->WriteLogLevel, type))
        return;
    LogFileReport(condition, stackTrace, type);
}

void KTLogFile::LogFileReport(const std::string& condition, const std::string& stackTrace,
                              Ostrel::LogType type)
{
    const std::string text = KTDebug::WithLuaTraceIfEnabled(condition);
    switch (type)
    {
    case Ostrel::LogType::Error:
        WriteLog("[error] " + text + ":\n" + stackTrace);
        CreateErrorFlagFile();
        return;
    case Ostrel::LogType::Exception:
        WriteLog("[exception] " + text + ":\n" + stackTrace);
        CreateErrorFlagFile();
        return;
    case Ostrel::LogType::Warning:
        WriteLog("[warning] " + text);
        return;
    case Ostrel::LogType::Log:
        WriteLog("[log] " + text);
        return;
    case Ostrel::LogType::Assert:
        // Asserts leave the switch and are written as "[unknownerror]", without a stack trace and
        // without the error flag file.
        break;
    }
    WriteLog("[unknownerror] " + text);
}

void KTLogFile::CreateErrorFlagFile()
{
    std::error_code ignored;
    // The file stays empty, since its existence is the whole signal. The first error creates it
    // and later ones leave it alone.
    if (!fs::exists(ErrorFlagFile, ignored))
        std::ofstream flag(ErrorFlagFile, std::ios::binary);
}
