// KTLogFile: the log of the current run in "gamelog.txt" under the "logs"
// folder of the assets folder. At creation it keeps the previous run's log as
// "logs/backup/gamelog.txt", removes the error flag file "logs/has-error" and
// starts an empty log; then it writes every engine message that passes the
// ignore filter and the entry settings' level (WriteLogLevel), one line each,
// stamped with the local date and time and flushed at once. An error or
// exception creates the flag file. All state is static; main thread only.
#pragma once

#include "host/KTLogLevel.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class KTLogFile : public Ostrel::Behaviour
{
public:
    // What the log file reads of the entry component: the assets folder at
    // set-up, the two settings on every message.
    struct EntrySettings
    {
        std::string AssetsPath;
        bool WriteLogFile = true;
        KTLogLevel WriteLogLevel = KTLogLevel::Warning;
    };
    // Gives the entry settings, or none while there is no entry component.
    using EntrySettingsSource = std::function<std::optional<EntrySettings>()>;
    // Gives the date and time text at the start of each line.
    using TimeStampSource = std::function<std::string()>;

    // The component; on first use creates the persistent scene object
    // "KTLogFile" with it, which sets the log up.
    static KTLogFile* Instance();
    // Instance, or throws std::runtime_error("failed to initialize").
    static void Touch();

    // Writes one line: message alone when type is empty, else
    // "[type] message". No filter applies.
    void Log(const std::string& message, const std::string& type);
    // Writes "<date and time>: message" and a line end, opening the log
    // anew when no writer is open; does nothing once opening failed.
    static void WriteLog(const std::string& message);
    // The engine log handler: entry settings, ignore filter, level.
    void LogCallback(const std::string& condition, const std::string& stackTrace, Ostrel::LogType type);
    // Formats one engine message by type and writes it; errors and
    // exceptions also create the flag file.
    void LogFileReport(const std::string& condition, const std::string& stackTrace, Ostrel::LogType type);
    // Copies the previous log to "logs/backup/gamelog.txt"; I/O failures are
    // ignored.
    void Backup();

    // Settled by the set-up.
    static inline std::string LogDir;
    static inline std::string FilePath;
    static inline std::string ErrorFlagFile;
    // Open writer on FilePath; null until the first line is written.
    static inline std::unique_ptr<std::ofstream> LogFileStreamWriter;
    // Opening the writer failed; nothing more is written in this run.
    static inline bool LogFileFailed = false;

    // Replaces where the entry settings come from (tests); empty restores
    // the entry component's own.
    static void SetEntrySettingsSource(EntrySettingsSource source);
    // Replaces the time stamp (tests); empty restores the local date and
    // time as "YYYY-MM-DD hh:mm:ss".
    static void SetTimeStampSource(TimeStampSource source);

protected:
    void Awake() override;

private:
    // The set-up run at creation.
    void SetUpLogFile();
    void CreateErrorFlagFile();

    static inline Ostrel::Handle<KTLogFile> m_instance;
};
