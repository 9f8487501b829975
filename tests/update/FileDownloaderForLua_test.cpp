// The scripts' download jobs against nginx on loopback: a download with its
// progress, address lists that fail over to a later address or end with the
// last address's error, the empty list, a cancel halfway that a later job
// continues, a cancel before the job has begun, and a job without a finish
// function.
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "support/LuaText.h"
#include "support/NginxServer.h"
#include "support/ReadWholeFile.h"
#include "update/FileDownloaderForLua.h"
#include "util/MainThreadTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace
{

class FileDownloaderForLuaTest : public ::testing::Test
{
protected:
    // One server serves the whole suite, so its files are written once and its request record
    // carries over from test to test until it is taken.
    static void SetUpTestSuite()
    {
        s_nginx = new NginxServer("lua_download");
        s_nginx->WriteFile("files/a.bin", 5000);
        // The same file twice, once sent slowly, so that a job cancelled on
        // the slow address can be continued from the fast one.
        s_nginx->WriteFile("slow/big.bin", 1 << 20);
        s_nginx->WriteFile("files/big.bin", 1 << 20);
    }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }

    void SetUp() override
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        MainThreadTask::ClearStaticState();
        // The handler captures this fixture, so TearDown must remove it before the fixture is
        // destroyed. Only errors and exceptions are kept; warnings do not count as failures.
        m_logHandler = Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type)
            {
                if (type == Ostrel::LogType::Error || type == Ostrel::LogType::Exception)
                    m_errors.push_back(condition);
            });
        wLua::L = std::make_unique<LuaState>();
        L = wLua::L->L();
        // The reference table is made before the types are registered and before any script can
        // create a job object.
        LuaStatic::MakeObjectReferenceTable(L);
        // Being static, the array can be used in the lambda below without a capture, which keeps
        // the lambda convertible to a plain C function. Registration runs inside a protected call,
        // so a Lua error there does not abort the process.
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<FileDownloaderForLua>()};
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* L)
                         {
                             Lua_Register::Initialize(L, types);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        MainThreadTask::Init();
        // Every finish call adds one entry of the form "ok|text", so a success without a message
        // reads "true|". The entries also count the calls.
        ASSERT_EQ(Run("results = {} function record(ok, text) results[#results + 1] = tostring(ok) .. '|' .. "
                      "text end"),
                  "ok");

        m_dir = fs::path(::testing::TempDir()) /
                ("kt_lua_download_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes what an aborted earlier run may have left, since a partial target file would be
        // continued instead of downloaded anew.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_dest = (m_dir / "target.bin").string();
        // Discards the requests of earlier tests, so a test sees only its own.
        s_nginx->TakeRequests();
    }

    void TearDown() override
    {
        // The Lua state goes first, so objects it still holds are released while the bridge's
        // static tables exist. Those are cleared next, and the log handler is removed only after
        // that.
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        MainThreadTask::ClearStaticState();
        Ostrel::EngineLog::RemoveHandler(m_logHandler);
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(true);
        fs::remove_all(m_dir);
    }

    // "ok" when the chunk runs, else its error text.
    std::string Run(const std::string& chunk) { return LuaRun(L, chunk); }

    // The text of the expression's value.
    std::string Eval(const std::string& expression) { return LuaTostring(L, expression); }

    // Runs frames until done() holds, for at most 30 seconds.
    bool RunFramesUntil(const std::function<bool()>& done)
    {
        // The condition is tested before the first frame, so one that already holds costs nothing.
        // Frames are needed because finish calls reach Lua on the main thread, while yielding
        // gives the pool threads room to work.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Ostrel::Engine::Instance().RunFrame();
            std::this_thread::yield();
        }
        return true;
    }

    int ResultCount() { return std::stoi(Eval("#results")); }

    // Waits for count finish calls; then runs a few frames more to catch a
    // second call.
    void WaitForResults(int count)
    {
        // Waits for at least count entries and then demands exactly count after three more frames.
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(RunFramesUntil([&] { return ResultCount() >= count; }));
        for (int i = 0; i < 3; ++i)
            Ostrel::Engine::Instance().RunFrame();
        ASSERT_EQ(ResultCount(), count);
    }

    // Nothing is escaped, so the text must not contain a quote, a backslash or a line break.
    static std::string Quoted(const std::string& text) { return "'" + text + "'"; }

    static NginxServer* s_nginx;
    // Borrowed from wLua::L and valid until TearDown resets it.
    lua_State* L = nullptr;
    std::vector<std::string> m_errors;
    fs::path m_dir;
    std::string m_dest;

private:
    int m_logHandler = 0;
};

NginxServer* FileDownloaderForLuaTest::s_nginx = nullptr;

TEST_F(FileDownloaderForLuaTest, ADownloadReportsItsProgressAndSuccessOnce)
{
    ASSERT_EQ(Run("job = FileDownloaderForLua.Start(" + Quoted(s_nginx->Url("/files/a.bin")) + ", " +
                  Quoted(m_dest) + ", record)"),
              "ok");
    WaitForResults(1);
    EXPECT_EQ(Eval("results[1]"), "true|");
    // GetProgress returns two values, the bytes done and the total. Concatenation takes just the
    // first value of each select, so the two calls pick one number each.
    EXPECT_EQ(Eval("select(1, job:GetProgress()) .. ',' .. select(2, job:GetProgress())"), "5000,5000");
    EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, 5000));
    EXPECT_EQ(Eval("FileDownloaderForLua.IsFileInProgress(" + Quoted(m_dest) + ")"), "false");
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(FileDownloaderForLuaTest, AddressListsFailOverOrReportTheLastError)
{
    // The port is free, so connecting to it fails. In the second case both addresses fail in
    // different ways, and the expected 404 shows that the last address's error is the one
    // reported.
    const std::string closed = "http://127.0.0.1:" + std::to_string(NginxServer::FreePort()) + "/files/a.bin";
    struct Case
    {
        const char* name;
        std::string urls; // a Lua table
        std::string result;
    };
    const Case cases[] = {
        {"the second address after a closed port",
         "{" + Quoted(closed) + ", " + Quoted(s_nginx->Url("/files/a.bin")) + "}", "true|"},
        {"every address failing",
         "{" + Quoted(closed) + ", " + Quoted(s_nginx->Url("/files/missing.bin")) + "}",
         "false|Downloader::DownloadNetworkError: The remote server returned an error: (404)."},
        {"no address", "{}", "false|ArgumentException: Url list empty."},
    };
    // The Lua state lives through all cases and results keeps growing, so each case checks the
    // entry at its own number.
    int count = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the file from the first case would still be there when the later ones run.
        fs::remove(m_dest);
        ASSERT_EQ(Run("FileDownloaderForLua.StartEx(" + c.urls + ", " + Quoted(m_dest) + ", record)"), "ok");
        WaitForResults(++count);
        EXPECT_EQ(Eval("results[" + std::to_string(count) + "]"), c.result);
    }
    // The last case had no address to fetch from and left no content in the target.
    EXPECT_EQ(ReadWholeFile(m_dest), "");
    // A list with a non-string is rejected in the call itself, so no job starts. The chunk name
    // comes before ":1:", hence only the end of the message is compared.
    EXPECT_THAT(Run("FileDownloaderForLua.StartEx({ 'http://a', 3 }, " + Quoted(m_dest) + ", record)"),
                ::testing::EndsWith(":1: bad argument #1 to 'StartEx' (a table of strings expected)"));
}

TEST_F(FileDownloaderForLuaTest, ACancelledJobReportsSuccessAndALaterJobContinuesTheFile)
{
    ASSERT_EQ(Run("job = FileDownloaderForLua.Start(" + Quoted(s_nginx->Url("/slow/big.bin")) + ", " +
                  Quoted(m_dest) + ", record)"),
              "ok");
    // The inner parentheses cut the two results down to the first, the bytes done. Waiting for it
    // to leave zero makes sure that there is something to continue later.
    ASSERT_TRUE(RunFramesUntil([&] { return Eval("(job:GetProgress())") != "0"; }));
    EXPECT_EQ(Eval("select(2, job:GetProgress())"), std::to_string(1 << 20));
    ASSERT_EQ(Run("job:Cancel()"), "ok");
    WaitForResults(1);
    // A cancel is reported as a success with no text, so the callback alone does not show that the
    // file is complete; IsFileInProgress does.
    EXPECT_EQ(Eval("results[1]"), "true|");
    EXPECT_EQ(Eval("FileDownloaderForLua.IsFileInProgress(" + Quoted(m_dest) + ")"), "true");
    const auto kept = static_cast<std::size_t>(fs::file_size(m_dest));
    ASSERT_GT(kept, 0u);
    // The size must lie strictly between nothing and the full 1048576 bytes. Otherwise the second
    // job would have nothing to continue or nothing left to fetch.
    ASSERT_LT(kept, std::size_t{1} << 20);

    s_nginx->TakeRequests();
    ASSERT_EQ(Run("job = FileDownloaderForLua.StartEx({" + Quoted(s_nginx->Url("/files/big.bin")) + "}, " +
                  Quoted(m_dest) + ", record)"),
              "ok");
    WaitForResults(2);
    EXPECT_EQ(Eval("results[2]"), "true|");
    // Comparing the whole content shows that the two parts meet without a gap or an overlap.
    EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, 1 << 20));
    EXPECT_EQ(Eval("FileDownloaderForLua.IsFileInProgress(" + Quoted(m_dest) + ")"), "false");
    const std::vector<std::string> requests = s_nginx->TakeRequests();
    ASSERT_FALSE(requests.empty());
    // The second job asks only for the rest: with 300000 bytes kept the range would be
    // "bytes=300000-", answered with 206. The address differs from the first job's, so the partial
    // file goes with the target path and not with the address.
    EXPECT_EQ(requests.back(), "/files/big.bin 206 bytes=" + std::to_string(kept) + "-");
}

TEST_F(FileDownloaderForLuaTest, AJobCancelledWhileItWaitsForAThreadMakesNoRequest)
{
    // Every pool thread busy with a slow download, so the last job waits.
    const int busy = FileDownloaderForLua::PoolThreadCount;
    // Each job gets its own target, busy1, busy2 and so on, because Lua appends the loop number to
    // the quoted path.
    ASSERT_EQ(Run("jobs = {} for i = 1, " + std::to_string(busy) +
                  " do jobs[i] = FileDownloaderForLua.Start(" + Quoted(s_nginx->Url("/slow/big.bin")) + ", " +
                  Quoted((m_dir / "busy").string()) + " .. i, record) end"),
              "ok");
    // This job has its own finish function and sets a separate global, so the count in results
    // covers the busy jobs alone.
    ASSERT_EQ(Run("waiting = FileDownloaderForLua.Start(" + Quoted(s_nginx->Url("/files/a.bin")) + ", " +
                  Quoted(m_dest) + ", function(ok, text) waited = tostring(ok) .. '|' .. text end)"),
              "ok");
    // The waiting job is cancelled first. In the other order a freed thread could pick it up
    // before its own cancel arrived.
    ASSERT_EQ(Run("waiting:Cancel() for _, job in ipairs(jobs) do job:Cancel() end"), "ok");
    ASSERT_TRUE(RunFramesUntil([&] { return Eval("waited") != "nil"; }));
    WaitForResults(busy);
    EXPECT_EQ(Eval("waited"), "true|");
    EXPECT_FALSE(fs::exists(m_dest));
    // The slow downloads may have made requests, so only the waiting job's path is forbidden.
    for (const std::string& request : s_nginx->TakeRequests())
        EXPECT_EQ(request.find("/files/a.bin"), std::string::npos) << request;
}

TEST_F(FileDownloaderForLuaTest, AJobWithoutAFinishFunctionCallsNothing)
{
    ASSERT_EQ(Run("job = FileDownloaderForLua.Start(" + Quoted(s_nginx->Url("/files/a.bin")) + ", " +
                  Quoted(m_dest) + ", nil)"),
              "ok");
    LuaDLL::lua_getglobal(L, "job");
    // A weak pointer watches the job without keeping it alive; a shared one would stop it from
    // ever expiring below.
    const std::weak_ptr<FileDownloaderForLua> job = LuaStatic::CheckObj<FileDownloaderForLua>(L, -1);
    LuaDLL::lua_pop(L, 1);
    // Clearing the global is not enough, as Lua gives up its share only when the collector runs.
    ASSERT_EQ(Run("job = nil collectgarbage()"), "ok");
    // Once Lua's handle is gone the pool holds the last share, until the
    // job has handed its end to the main thread.
    ASSERT_TRUE(RunFramesUntil([&] { return job.expired(); }));
    // A few more frames would bring out a late call or an error raised for the missing function.
    for (int i = 0; i < 3; ++i)
        Ostrel::Engine::Instance().RunFrame();
    EXPECT_EQ(ResultCount(), 0);
    EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, 5000));
    // No progress file may stay beside the target once the download is complete.
    EXPECT_FALSE(fs::exists(m_dest + ".fp"));
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
