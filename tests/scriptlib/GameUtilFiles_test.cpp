// The device file-system functions of "GameUtil" on a scratch folder: their
// argument errors, numbers as paths, listings, clearing, the copy and move
// rules with their warnings, deletion, whole-file reads and access times.
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/GameUtilState.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace
{

// Runs the file functions of "GameUtil" from Lua on a folder made for the running test and checks
// the outcome with the C++ file library. SetUp hooks the engine log before the Lua state is built,
// so that everything logged from then on lands in m_log. Chunks build their paths from the Lua
// global root, and Write and Read reach the same files from C++. Several functions report a
// failure by returning false with a warning, so tests check the return value first and then empty
// the log through Warnings.
class GameUtilFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(false);
        // The handler stores into this fixture's m_log, so it must not be called once the fixture
        // is gone.
        Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type) {
                m_log.push_back({type, condition});
            });
        wLua::L = std::make_unique<LuaState>();
        L = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(L);
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* state)
                         {
                             Lua_Register::Initialize(state);
                             GameLuaInterface::Register(state);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        // One folder per test: ctest runs the tests of a file at once.
        m_root = fs::path(::testing::TempDir()) /
                 (std::string("kt_gameutil_files_") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted earlier run may have left files behind. remove_all accepts a folder that does
        // not exist.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // root ends in a slash, so chunks just append a relative name. The path stands inside a
        // single-quoted Lua string and must not contain a quote or a backslash.
        Run("G = GameUtil root = '" + m_root.string() + "/'");
    }
    void TearDown() override
    {
        // The Lua state goes first, then the binding's tables, and the scratch folder last, when
        // no script can touch it any more.
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        Ostrel::Engine::Instance().Reset();
        fs::remove_all(m_root);
    }

    // "ok", or the error text of the chunk.
    std::string Run(const std::string& chunk) { return LuaRun(L, chunk); }
    // The results of an expression as text, joined by ",".
    std::string Eval(const std::string& expression) { return EvalGameUtilExpression(L, expression); }

    // Creates the parent folders first because ofstream does not. The stream is a temporary, so it
    // is closed at the end of its statement and the bytes are in the file before the next call. An
    // existing file is replaced.
    void Write(const std::string& relative, const std::string& bytes)
    {
        fs::create_directories((m_root / relative).parent_path());
        std::ofstream(m_root / relative, std::ios::binary) << bytes;
    }
    // A missing file reads as the empty string, so whether a file exists has to be checked with
    // fs::exists.
    std::string Read(const std::string& relative)
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The warnings logged since the last call, and forgets them.
    std::vector<std::string> Warnings()
    {
        std::vector<std::string> warnings;
        for (const auto& [type, text] : m_log)
        {
            if (type == Ostrel::LogType::Warning)
                warnings.push_back(text);
        }
        // Entries of other log types are dropped here too, so each call covers only what was
        // logged since the one before.
        m_log.clear();
        return warnings;
    }

    struct Logged
    {
        Ostrel::LogType type;
        std::string text;
    };
    lua_State* L = nullptr;
    fs::path m_root;
    std::vector<Logged> m_log;
};

TEST_F(GameUtilFiles, ArgumentErrorsNameTheFunction)
{
    // The full message is compared, with the function's name and the position of the bad argument.
    // In the rows for param 2 the first argument is a proper string, so the second check is the
    // one that fails.
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"G.CheckFileExist({})", "CheckFileExist: param 1 must be string"},
        {"G.CheckDirExist(nil)", "CheckDirExist: param 1 must be string"},
        {"G.ListDir(true)", "ListDir: param 1 must be string"},
        {"G.CreateDirectoryForFile()", "CreateDirectoryForFile: param 1 must be string"},
        {"G.ClearFilesInDir({})", "ClearFilesInDir: param 1 must be string"},
        {"G.CopyFile(root .. 'a', {})", "CopyFile: param 2 must be string"},
        {"G.MoveFile({}, 'b')", "MoveFile: param 1 must be string"},
        {"G.MoveDir('a', nil)", "MoveDir: param 2 must be string"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.call), c.error) << c.call;
    // The functions for system files report a bad argument in the usual Lua style instead of
    // naming themselves.
    EXPECT_THAT(Run("G.ReadSystemFileAllContent({})"), HasSubstr("bad argument #1"));
    EXPECT_THAT(Run("G.IsSystemFileExsit()"), HasSubstr("bad argument #1"));
    // The lenient readers cannot go on without a path.
    for (const char* call : {"G.DeleteFile(nil)", "G.DeleteDirectory()", "G.GetFileLastAccessTime({})"})
        EXPECT_THAT(Run(call), HasSubstr("ArgumentNullException")) << call;
}

TEST_F(GameUtilFiles, NumbersAreThePathsOfTheirDecimalText)
{
    Write("123", "x");
    fs::create_directories(m_root / "45");
    const fs::path saved = fs::current_path();
    // A number cannot carry a folder, so its path is relative and the test has to change the
    // working directory. That setting belongs to the whole process and is put back at the end.
    fs::current_path(m_root);
    // The name 123 is a file and 45 a folder, so each check is asked once for the right kind and
    // once for the wrong one.
    EXPECT_EQ(Eval("G.CheckFileExist(123), G.CheckDirExist(45), G.CheckFileExist(45), G.CheckDirExist(123)"),
              "true,true,false,false");
    EXPECT_EQ(Eval("G.IsSystemFileExsit(123), G.ReadSystemFileAllContent(123)"), "true,x");
    fs::current_path(saved);
}

TEST_F(GameUtilFiles, ListDirGivesFolderAndFileNames)
{
    fs::create_directories(m_root / "only_dirs" / "a");
    fs::create_directories(m_root / "only_dirs" / "b");
    fs::create_directories(m_root / "mixed" / "sub");
    Write("mixed/f.txt", "");
    // ListDir returns folders first and files second, as bare names. Both are sorted because the
    // order in which a folder is read is not fixed.
    const char* show = "local d, f = G.ListDir(root .. '%s') table.sort(d) table.sort(f) "
                       "result = table.concat(d, ' ') .. '|' .. table.concat(f, ' ')";
    // A missing folder and a path that names a file both give two empty lists and no error, hence
    // the lone "|".
    const struct
    {
        const char* dir;
        const char* listing;
    } cases[] = {{"missing", "|"}, {"only_dirs", "a b|"}, {"mixed", "sub|f.txt"}, {"mixed/f.txt", "|"}};
    for (const auto& c : cases)
    {
        char chunk[512];
        std::snprintf(chunk, sizeof chunk, show, c.dir);
        ASSERT_EQ(Run(chunk), "ok");
        LuaDLL::lua_getglobal(L, "result");
        EXPECT_EQ(*LuaDLL::lua_tostring(L, -1), c.listing) << c.dir;
        LuaDLL::lua_pop(L, 1);
    }
    // The length operator works on the first value that select passes on, so the two parts measure
    // the folder table and the file table. Each must be an empty table and not nil.
    EXPECT_EQ(Eval("#select(1, G.ListDir(root .. 'missing')), #select(2, G.ListDir(root .. 'missing'))"),
              "0,0");
}

TEST_F(GameUtilFiles, ClearFilesInDirKeepsSubfolders)
{
    Write("d/a.txt", "a");
    Write("d/b.bin", "b");
    // The file in the subfolder shows that clearing does not go deeper than the named folder.
    Write("d/sub/kept.txt", "k");
    EXPECT_EQ(Run("G.ClearFilesInDir(root .. 'd')"), "ok");
    EXPECT_FALSE(fs::exists(m_root / "d/a.txt"));
    EXPECT_FALSE(fs::exists(m_root / "d/b.bin"));
    EXPECT_EQ(Read("d/sub/kept.txt"), "k");
    EXPECT_TRUE(Warnings().empty());

    // A missing folder is no Lua error: the call succeeds and leaves a warning with the path as it
    // was given.
    EXPECT_EQ(Run("G.ClearFilesInDir(root .. 'none')"), "ok");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre("ClearFilesInDir failed, directory not exist. Dir is: " +
                                                   m_root.string() + "/none"));
}

TEST_F(GameUtilFiles, CreateDirectoryForFileMakesTheFolderPart)
{
    // Only the part before the last slash is created; the file name itself is not touched.
    EXPECT_EQ(Run("G.CreateDirectoryForFile(root .. 'x/y/z.txt')"), "ok");
    EXPECT_TRUE(fs::is_directory(m_root / "x/y"));
    EXPECT_FALSE(fs::exists(m_root / "x/y/z.txt"));
    // A file where a folder belongs: the failure is ignored.
    Write("plain", "");
    EXPECT_EQ(Run("G.CreateDirectoryForFile(root .. 'plain/sub/f.txt')"), "ok");
    // A bare file name is refused with an error, unlike the failure to create a folder just above.
    EXPECT_THAT(Run("G.CreateDirectoryForFile('z.txt')"), HasSubstr("no folder part"));
}

TEST_F(GameUtilFiles, CopyFileCreatesTheFolderAndReplacesTheDestination)
{
    // The length 3 is given because a string built from the literal alone would end at the zero
    // byte. Finding all three bytes in the copy shows that it is binary.
    Write("src.bin", std::string("a\0b", 3));
    // The old content is 14 bytes long and the new one 3, so any bytes left over from the old file
    // would show in the comparison.
    Write("old.bin", "old and longer");
    EXPECT_EQ(Eval("G.CopyFile(root .. 'src.bin', root .. 'new/deeper/dst.bin')"), "true");
    EXPECT_EQ(Read("new/deeper/dst.bin"), std::string("a\0b", 3));
    EXPECT_EQ(Eval("G.CopyFile(root .. 'src.bin', root .. 'old.bin')"), "true");
    EXPECT_EQ(Read("old.bin"), std::string("a\0b", 3));
    EXPECT_EQ(Eval("G.CopyFile(root .. 'src.bin', root .. 'src.bin')"), "true");
    EXPECT_EQ(Read("src.bin"), std::string("a\0b", 3)) << "a copy onto itself keeps the bytes";
    EXPECT_TRUE(Warnings().empty());

    EXPECT_EQ(Eval("G.CopyFile(root .. 'missing', root .. 'x')"), "false");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre("source file is not exist when CopyFile."));
    // A folder cannot be replaced by a file. The exception is caught inside the function and
    // turned into a warning and false.
    fs::create_directories(m_root / "adir");
    EXPECT_EQ(Eval("G.CopyFile(root .. 'src.bin', root .. 'adir')"), "false");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre(HasSubstr("Copy File Exception: ")));
}

TEST_F(GameUtilFiles, MoveFileReplacesOnlyWhenAsked)
{
    Write("a", "A");
    Write("b", "B");
    // Without the third argument an existing destination is a refusal, and the source has to stay
    // where it was.
    EXPECT_EQ(Eval("G.MoveFile(root .. 'a', root .. 'b')"), "false");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre("destination file already exists."));
    EXPECT_EQ(Read("a"), "A");
    EXPECT_EQ(Eval("G.MoveFile(root .. 'a', root .. 'b', nil)"), "false") << "nil is no overwrite";
    // Drops the warning of the refused call so that the later check for an empty log covers only
    // the successful moves.
    Warnings();
    EXPECT_EQ(Eval("G.MoveFile(root .. 'a', root .. 'b', true)"), "true");
    EXPECT_EQ(Read("b"), "A");
    EXPECT_FALSE(fs::exists(m_root / "a"));
    // The missing folders of the destination are created, in contrast to MoveDir below.
    EXPECT_EQ(Eval("G.MoveFile(root .. 'b', root .. 'to/new/c')"), "true");
    EXPECT_EQ(Read("to/new/c"), "A");
    EXPECT_TRUE(Warnings().empty());

    EXPECT_EQ(Eval("G.MoveFile(root .. 'missing', root .. 'd')"), "false");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre("source file is not exist when MoveFile."));
    // Replacing a file by itself would delete it: refused, the file kept.
    EXPECT_EQ(Eval("G.MoveFile(root .. 'to/new/c', root .. 'to/./new/c', true)"), "false");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre(HasSubstr("Move File Exception: ")));
    EXPECT_EQ(Read("to/new/c"), "A");
}

TEST_F(GameUtilFiles, MoveDirReplacesOnlyWhenAsked)
{
    Write("a/f", "1");
    Write("b/g", "2");
    EXPECT_EQ(Eval("G.MoveDir(root .. 'missing', root .. 'c')"), "false");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre("source directory not exist."));
    EXPECT_EQ(Eval("G.MoveDir(root .. 'a', root .. 'b')"), "false");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre("destination directory already exists."));
    // Overwriting replaces the folder and does not merge it: afterwards b holds f from the source,
    // and its own g is gone.
    EXPECT_EQ(Eval("G.MoveDir(root .. 'a', root .. 'b', true)"), "true");
    EXPECT_EQ(Read("b/f"), "1");
    EXPECT_FALSE(fs::exists(m_root / "b/g"));
    EXPECT_FALSE(fs::exists(m_root / "a"));
    EXPECT_EQ(Eval("G.MoveDir(root .. 'b', root .. 'no/parent')"), "false")
        << "no destination folder is made";
    EXPECT_THAT(Warnings(), ::testing::ElementsAre(HasSubstr("Move Directory Exception: ")));

    // Deleting a destination that holds the source would delete the source.
    Write("outer/inner/keep", "k");
    // The overwrite flag is set, yet the call is still refused, and the file inside shows that
    // nothing was deleted before the refusal.
    EXPECT_EQ(Eval("G.MoveDir(root .. 'outer/inner', root .. 'outer', true)"), "false");
    EXPECT_THAT(Warnings(), ::testing::ElementsAre(HasSubstr("Move Directory Exception: ")));
    EXPECT_EQ(Read("outer/inner/keep"), "k");
}

TEST_F(GameUtilFiles, DeleteFileAndDeleteDirectory)
{
    Write("f", "");
    Write("full/x", "");
    fs::create_directories(m_root / "empty");
    EXPECT_EQ(Run("G.DeleteFile(root .. 'f') G.DeleteFile(root .. 'f')"), "ok")
        << "a missing file is no error";
    EXPECT_FALSE(fs::exists(m_root / "f"));
    // DeleteFile raises an error for a folder instead of removing it.
    EXPECT_THAT(Run("G.DeleteFile(root .. 'full')"), HasSubstr("is a directory"));
    // A missing folder is an error here, while DeleteFile accepts a missing file.
    EXPECT_THAT(Run("G.DeleteDirectory(root .. 'missing', true)"),
                HasSubstr("Could not find a part of the path"));
    // With the flag false a folder that still has content raises an error and keeps it.
    EXPECT_THAT(Run("G.DeleteDirectory(root .. 'full', false)"), HasSubstr("filesystem_error"));
    EXPECT_TRUE(fs::exists(m_root / "full/x"));
    // Leaving the flag out is enough for an empty folder; the full one needs true.
    EXPECT_EQ(Run("G.DeleteDirectory(root .. 'empty') G.DeleteDirectory(root .. 'full', true)"), "ok");
    EXPECT_FALSE(fs::exists(m_root / "empty"));
    EXPECT_FALSE(fs::exists(m_root / "full"));
}

TEST_F(GameUtilFiles, WholeFileReadsGiveTheExactBytesOrNil)
{
    // The three bytes are a zero, one that is not valid UTF-8 and a control character, so a read
    // that handled them as text would change or cut them. Lua writes the same bytes with the
    // decimal escapes \0, \255 and \1.
    Write("bin", std::string("\0\xFF\x01", 3));
    EXPECT_EQ(Run("assert(G.ReadSystemFileAllContent(root .. 'bin') == '\\0\\255\\1')"
                  "assert(G.ReadSystemFileAllContent(root .. 'missing') == nil)"
                  "assert(G.ReadSystemFileAllContent(root) == nil)"
                  "local b = G.ReadSystemFileAllContentBytes(root .. 'bin')"
                  "assert(b.string == '\\0\\255\\1' and #b.bytes == 3)"
                  "assert(G.ReadSystemFileAllContentBytes(root .. 'missing') == nil)"
                  "assert(G.IsSystemFileExsit(root .. 'bin') and not G.IsSystemFileExsit(root))"),
              "ok");
    // A C file call would stop at the zero byte and open the existing file bin. The path has to be
    // refused before that.
    EXPECT_THAT(Run("G.ReadSystemFileAllContent(root .. 'bin\\0x')"),
                HasSubstr("Illegal characters in path"));
}

TEST_F(GameUtilFiles, AccessTimesInSecondsAndLocalTicks)
{
    Write("t", "");
    EXPECT_EQ(Run("G.SetFileLastAccessTime(root .. 't', 0)"), "ok");
    // The keyword struct is needed because stat is also the name of the function called below. The
    // braces set all fields to zero.
    struct stat info
    {
    };
    ASSERT_EQ(stat((m_root / "t").c_str(), &info), 0);
    EXPECT_EQ(info.st_atim.tv_sec, 0);
    std::time_t zero = 0;
    // The local offset is taken for the moment zero itself, since a zone's offset may have been
    // different then from what it is today.
    std::tm local{};
    localtime_r(&zero, &local);
    // Ticks count 100 ns steps from the start of year 1, so a second is 1e7 of them and the
    // constant is their number at the Unix epoch. In a zone one hour ahead of UTC, 3600 * 1e7 =
    // 3.6e10 is added.
    const double ticks = 621355968000000000.0 + static_cast<double>(local.tm_gmtoff) * 1e7;
    // The expected number goes through Eval too, so both sides are formatted by Lua in the same
    // way before they are compared as text.
    EXPECT_EQ(Eval("G.GetFileLastAccessTime(root .. 't')"), Eval(std::to_string(ticks)));

    EXPECT_EQ(Run("G.SetFileLastAccessTime(root .. 't', 86400 * 365)"), "ok");
    ASSERT_EQ(stat((m_root / "t").c_str(), &info), 0);
    // 86400 * 365 = 31536000 seconds, read back from the file system and not through the Lua
    // getter.
    EXPECT_EQ(info.st_atim.tv_sec, 86400 * 365);

    // Setting the time of a missing file does nothing: no error, no warning and no new file.
    EXPECT_EQ(Run("G.SetFileLastAccessTime(root .. 'missing', 0)"), "ok");
    EXPECT_FALSE(fs::exists(m_root / "missing"));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(GameUtilFiles, DiskFreeSpaceOfTheVolume)
{
    // Only the sign is checked, because the free space depends on the machine and changes while
    // the tests run.
    EXPECT_EQ(Run("assert(G.GetDiskFreeSpace(root) > 0)"), "ok");
    EXPECT_EQ(Run("assert(G.GetDiskFreeSpace(nil, root) > 0)"), "ok") << "the value on top is the path";
}

} // namespace
