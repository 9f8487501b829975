// The log file: set-up with backup and flag removal, the level table over
// every message type, the entry formats, the "[info]" bypass, direct lines
// and a writer that cannot be opened.
#include "host/KTLogFile.h"

#include "platform/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace
{

// A missing file and a folder of that name both read as empty text, so callers can compare
// contents without checking first. Binary mode keeps the line breaks exactly as they were written.
std::string ReadFile(const fs::path& file)
{
    if (!fs::is_regular_file(file))
        return {};
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, since opening a stream does not. The temporary stream closes
// at the end of its statement, so the text is in the file when the function returns.
void WriteFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class KTLogFileTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder carries the test's name, so tests do not share log files, and it is emptied
        // first in case an earlier run left something behind.
        m_root = fs::path(::testing::TempDir()) / (std::string("kt_logfile_") + test->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        m_settings->AssetsPath = m_root.string();
        // The lambda reads m_settings through `this` at each call, so a test can change the level,
        // or empty the optional, after the log file has been set up and still affect the next
        // message.
        KTLogFile::SetEntrySettingsSource([this] { return m_settings; });
        // A constant stamp lets the tests compare whole entries as exact text.
        KTLogFile::SetTimeStampSource([] { return std::string("T"); });
    }

    // The writer is closed before the folder is deleted, because Windows refuses to remove a file
    // that is still open. The settings source must be unset as well, since its lambda points to
    // this fixture, which is destroyed after the test.
    void TearDown() override
    {
        EngineFixture::TearDown();
        KTLogFile::LogFileStreamWriter.reset();
        KTLogFile::SetEntrySettingsSource(nullptr);
        KTLogFile::SetTimeStampSource(nullptr);
        fs::remove_all(m_root);
    }

    // Needs m_settings to hold a value, so it must not be called after a test has reset the
    // optional.
    void SetLevel(KTLogLevel level) { m_settings->WriteLogLevel = level; }

    // What the log file gained while one message was written.
    std::string Written(Ostrel::LogType type, const std::string& condition,
                        const std::string& stackTrace = "c-s")
    {
        // The result is whatever follows the old length of the file. This relies on the log only
        // being appended to and on an entry having reached the file when Write() returns. An empty
        // result means that the message was dropped.
        const std::string before = ReadFile(Log());
        Ostrel::EngineLog::Write(type, condition, stackTrace);
        return ReadFile(Log()).substr(before.size());
    }

    fs::path Log() const { return m_root / "logs" / "gamelog.txt"; }
    fs::path Flag() const { return m_root / "logs" / "has-error"; }

    fs::path m_root;
    // An empty optional stands for a game without an entry component.
    std::optional<KTLogFile::EntrySettings> m_settings = KTLogFile::EntrySettings{};
};

// One past the highest named type, so it takes the path for unknown types.
constexpr Ostrel::LogType kOtherType = static_cast<Ostrel::LogType>(5);

TEST_F(KTLogFileTest, SetUpKeepsThePreviousLogAndClearsTheErrorFlag)
{
    // Both files have to exist before Touch(), because the set-up is what moves the old log aside
    // and deletes the flag.
    WriteFile(Log(), "previous run\n");
    WriteFile(Flag(), "");
    SetLevel(KTLogLevel::Log);

    KTLogFile::Touch();

    EXPECT_EQ(ReadFile(m_root / "logs" / "backup" / "gamelog.txt"), "previous run\n");
    EXPECT_FALSE(fs::exists(Flag()));
    EXPECT_EQ(KTLogFile::FilePath, (m_root / "logs" / "gamelog.txt").string());
    // The old text is gone from the new log, whose one line is the path message. It is there
    // because the level was set to Log before the set-up.
    EXPECT_EQ(ReadFile(Log()), "T: [log] GameLog path: " + KTLogFile::FilePath + "\n");
    EXPECT_TRUE(Ostrel::SceneObject::Find("KTLogFile") != nullptr);
}

TEST_F(KTLogFileTest, FirstRunWithoutAnOldLogStartsEmpty)
{
    KTLogFile::Touch();

    EXPECT_TRUE(fs::is_directory(m_root / "logs" / "backup"));
    EXPECT_FALSE(fs::exists(m_root / "logs" / "backup" / "gamelog.txt"));
    // No level is chosen in this test, and with the default settings the path line seen in the
    // test above does not appear.
    EXPECT_EQ(ReadFile(Log()), "");
}

// Columns: error, assert, warning, log, exception, a type above 4.
TEST_F(KTLogFileTest, LevelTableOverEveryMessageType)
{
    // Each string is indexed by the numeric message type. "111010" at level Warning, for example,
    // lets types 0, 1, 2 and 4 through and stops 3, the plain log. Exceptions have a higher number
    // than errors yet already pass at the stricter level. A level outside the enum, such as 9,
    // behaves like All.
    const struct
    {
        KTLogLevel level;
        const char* written;
    } rows[] = {
        {KTLogLevel::None, "000000"},
        {KTLogLevel::Exception, "000010"},
        {KTLogLevel::Error, "110010"},
        {KTLogLevel::Warning, "111010"},
        {KTLogLevel::Log, "111110"},
        {KTLogLevel::All, "111111"},
        {static_cast<KTLogLevel>(9), "111111"},
    };
    KTLogFile::Touch();
    for (const auto& row : rows)
    {
        // The level changes between messages without a new Touch(), so it has to be looked up for
        // each message and not kept from the set-up.
        SetLevel(row.level);
        for (int type = 0; type < 6; ++type)
        {
            const bool written = !Written(static_cast<Ostrel::LogType>(type), "message").empty();
            EXPECT_EQ(written, row.written[type] == '1')
                << "level " << static_cast<int>(row.level) << ", type " << type;
        }
        // "[info]" plain messages pass every level, None included.
        EXPECT_EQ(Written(Ostrel::LogType::Log, "[info] started"), "T: [log] [info] started\n");
        // The bypass needs "[info]" at the very start. With a space before it the text is an
        // ordinary log message, and column 3 of the row decides.
        EXPECT_EQ(Written(Ostrel::LogType::Log, " [info] late"),
                  row.written[3] == '1' ? "T: [log]  [info] late\n" : "");
    }
}

TEST_F(KTLogFileTest, EntryFormatsAndErrorFlag)
{
    // Errors and exceptions add a colon and the stack trace on new lines, and they create the flag
    // file. The other types give a single line without the trace. An empty trace still gets its
    // line break, hence the two at the end of the second row. Assert has no label of its own and
    // shares "unknownerror" with types out of range.
    const struct
    {
        Ostrel::LogType type;
        const char* stackTrace;
        const char* line;
        bool flag;
    } rows[] = {
        {Ostrel::LogType::Error, "at a\nat b", "T: [error] c:\nat a\nat b\n", true},
        {Ostrel::LogType::Error, "", "T: [error] c:\n\n", true},
        {Ostrel::LogType::Assert, "at a", "T: [unknownerror] c\n", false},
        {Ostrel::LogType::Warning, "at a", "T: [warning] c\n", false},
        {Ostrel::LogType::Log, "at a", "T: [log] c\n", false},
        {Ostrel::LogType::Exception, "at a", "T: [exception] c:\nat a\n", true},
        {kOtherType, "at a", "T: [unknownerror] c\n", false},
    };
    SetLevel(KTLogLevel::All);
    KTLogFile::Touch();
    for (const auto& row : rows)
    {
        // Clears the flag left by the row before, which would otherwise make a row that should not
        // raise it fail. Removing a file that does not exist is no error.
        fs::remove(Flag());
        EXPECT_EQ(Written(row.type, "c", row.stackTrace), row.line) << static_cast<int>(row.type);
        EXPECT_EQ(fs::exists(Flag()), row.flag) << static_cast<int>(row.type);
    }
}

TEST_F(KTLogFileTest, EntrySettingsAndIgnoreFilterGateEveryMessage)
{
    KTLogFile::Touch();
    m_settings->WriteLogFile = false;
    EXPECT_EQ(Written(Ostrel::LogType::Error, "off"), "");
    m_settings->WriteLogFile = true;
    EXPECT_EQ(Written(Ostrel::LogType::Warning, "on"), "T: [warning] on\n");
    m_settings.reset(); // no entry component
    EXPECT_EQ(Written(Ostrel::LogType::Error, "gone"), "");
    // Level All rules out the level as a reason for dropping the next warning, which leaves the
    // ignore filter. The same text as a plain log message passes, because that filter acts on
    // errors and warnings only.
    m_settings = KTLogFile::EntrySettings{m_root.string(), true, KTLogLevel::All};
    EXPECT_EQ(Written(Ostrel::LogType::Warning, "Failed to get pixels of splat texture"), "");
    EXPECT_EQ(Written(Ostrel::LogType::Log, "Failed to get pixels of splat texture"),
              "T: [log] Failed to get pixels of splat texture\n");
}

TEST_F(KTLogFileTest, DirectLinesIgnoreTheLevel)
{
    SetLevel(KTLogLevel::None);
    // No Touch() comes before this: asking for the instance is enough to have the file set up.
    KTLogFile* file = KTLogFile::Instance();
    // The second argument becomes the bracketed tag, and an empty one leaves the brackets out
    // altogether. Level None would stop an ordinary message, but not these lines.
    file->Log("get dir info time out", "DIR");
    file->Log("plain text", "");
    EXPECT_EQ(ReadFile(Log()), "T: [DIR] get dir info time out\nT: plain text\n");
}

TEST_F(KTLogFileTest, DefaultTimeStampIsLocalDateAndTime)
{
    // Takes away the constant "T" installed by SetUp(), which brings back the built-in stamp.
    KTLogFile::SetTimeStampSource(nullptr);
    KTLogFile::Touch();
    KTLogFile::WriteLog("stamped");
    // regex_match has to cover the whole text, so the file may hold this one line and nothing
    // else.
    EXPECT_TRUE(std::regex_match(ReadFile(Log()), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: stamped\n)")))
        << ReadFile(Log());
}

TEST_F(KTLogFileTest, WriterThatCannotBeOpenedDisablesTheFile)
{
    KTLogFile::Touch();
    // With the open writer gone, the next WriteLog() has to open the file again, and that fails
    // because a folder now has its name.
    KTLogFile::LogFileStreamWriter.reset();
    fs::remove(Log());
    fs::create_directory(Log()); // the log's name is taken by a folder
    KTLogFile::WriteLog("lost");
    EXPECT_TRUE(KTLogFile::LogFileFailed);

    fs::remove(Log());
    // The path is free again, so opening it would now work. The failure is remembered, however,
    // and no new attempt is made, which is why the file does not appear.
    KTLogFile::WriteLog("still lost");
    EXPECT_FALSE(fs::exists(Log()));
}

TEST_F(KTLogFileTest, FailedSetUpDoesNotStopTheGameAndRegistersNoHandler)
{
    // Writing "blocker" below the log's path turns gamelog.txt into a folder with something in it,
    // so the set-up cannot put its file there.
    WriteFile(Log() / "blocker", "");
    KTLogFile::Touch();
    EXPECT_EQ(Written(Ostrel::LogType::Error, "not written"), "");
    bool reported = false;
    // The failed set-up shows up as a message of type Exception. The error written just above is
    // also in m_logs, but its type keeps it from counting.
    for (const EngineTesting::LoggedMessage& m : m_logs)
        reported = reported || m.type == Ostrel::LogType::Exception;
    EXPECT_TRUE(reported);
}

} // namespace
