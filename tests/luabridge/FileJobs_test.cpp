// The scripts' background file jobs: zip extraction and file digests started
// from Lua, their callbacks on the main thread with the results and error
// texts, a raising callback that does not stop the next, and a result that
// arrives after a game stop dropped without a call.
#include "BridgeFixture.h"
#include "luabridge/ByteArray.h"
#include "resources/ExtractZipFileForLua.h"
#include "resources/FileJobPool.h"
#include "resources/FileMd5ForLua.h"
#include "resources/SHA1Util.h"
#include "tests/support/PackTree.h"
#include "tests/support/ZipWriter.h"
#include "util/MainThreadTask.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

class FileJobs : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<ExtractZipFileForLua>(),
                                                &TypeOf<FileMd5ForLua>(), &TypeOf<SHA1Util>(),
                                                &TypeOf<ByteArray>()};
        return types;
    }

    void SetUp() override
    {
        BridgeFixture::SetUp();
        MainThreadTask::Init();
        ASSERT_EQ(
            Run("results = {} function record(a, b) results[#results + 1] = tostring(a) .. '|' .. b end"),
            "ok");
    }

    // Runs frames until the Lua global results has count entries (or ten
    // seconds pass); then one more frame, to catch extra calls.
    void RunUntilResults(int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ResultCount() < count && std::chrono::steady_clock::now() < deadline)
        {
            Ostrel::Engine::Instance().RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Ostrel::Engine::Instance().RunFrame();
    }

    int ResultCount()
    {
        Eval("#results");
        const int count = static_cast<int>(LuaDLL::lua_tointeger(L, -1));
        LuaDLL::lua_pop(L, 1);
        return count;
    }

    std::string Result(int index)
    {
        Eval("results[" + std::to_string(index) + "]");
        const KTString text = LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        return text != nullptr ? *text : "<nil>";
    }

    PackTree m_tree;
};

TEST_F(FileJobs, DigestsReportTheDigestOrTheError)
{
    m_tree.Write("abc.txt", "abc");
    ASSERT_EQ(
        Run("local job = FileMd5ForLua.Start('" + m_tree.Path("abc.txt") + "', record) assert(job ~= nil)"),
        "ok");
    ASSERT_EQ(Run("FileMd5ForLua.Start('" + m_tree.Path("missing.txt") + "', record)"), "ok");
    RunUntilResults(2);
    ASSERT_EQ(ResultCount(), 2);
    // The pool may finish them in either order.
    std::vector<std::string> results = {Result(1), Result(2)};
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results[0], "900150983cd24fb0d6963f7d28e17f72|");
    EXPECT_EQ(results[1].substr(0, 1), "|");
    EXPECT_GT(results[1].size(), 1u);
}

TEST_F(FileJobs, ExtractionsReportSuccessOrTheNativeFailure)
{
    WriteZip(m_tree.Path("good.zip"), {{"dir/a.txt", "alpha"}});
    WriteZip(m_tree.Path("slip.zip"), {{"../evil.txt", "outside"}});
    ASSERT_EQ(Run("ExtractZipFileForLua.Start('" + m_tree.Path("good.zip") + "', '" + m_tree.Path("out") +
                  "', record)"),
              "ok");
    RunUntilResults(1);
    ASSERT_EQ(Run("ExtractZipFileForLua.Start('" + m_tree.Path("slip.zip") + "', '" + m_tree.Path("out2") +
                  "', record)"),
              "ok");
    RunUntilResults(2);
    ASSERT_EQ(ResultCount(), 2);
    EXPECT_EQ(Result(1), "true|");
    EXPECT_EQ(Result(2), "false|exp_extractZipFile failed");
    EXPECT_TRUE(std::filesystem::is_regular_file(m_tree.Path("out/dir/a.txt")));
    EXPECT_FALSE(std::filesystem::exists(m_tree.Path("evil.txt")));
}

TEST_F(FileJobs, ARaisingCallbackIsLoggedAndTheNextStillRuns)
{
    m_tree.Write("abc.txt", "abc");
    ASSERT_EQ(Run("FileMd5ForLua.Start('" + m_tree.Path("abc.txt") + "', function() error('boom') end)"),
              "ok");
    RunUntilResults(0);
    for (int i = 0; i < 200 && !Logged(Ostrel::LogType::Error, "boom"); ++i)
    {
        Ostrel::Engine::Instance().RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: "));
    ASSERT_EQ(Run("FileMd5ForLua.Start('" + m_tree.Path("abc.txt") + "', record)"), "ok");
    RunUntilResults(1);
    EXPECT_EQ(Result(1), "900150983cd24fb0d6963f7d28e17f72|");
}

TEST_F(FileJobs, AResultArrivingAfterAStopIsDropped)
{
    // Both pool threads held, so the digest finishes only after the stop.
    // Shared with the holding jobs, which may still read it after the test.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    for (int i = 0; i < FileJobPool::ThreadCount; ++i)
        FileJobPool::Post(
            [release]
            {
                while (!release->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
    m_tree.Write("abc.txt", "abc");
    ASSERT_EQ(Run("FileMd5ForLua.Start('" + m_tree.Path("abc.txt") + "', function() called = true end)"),
              "ok");
    // The stop: the queued hand-overs dropped, the state replaced.
    MainThreadTask::ClearStaticState();
    wLua::L.reset();
    LuaStatic::Clear();
    LuaStringToTypeMapper::Clear();
    CreateState();
    m_logs.clear();
    release->store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 5; ++i)
        Ostrel::Engine::Instance().RunFrame();
    Eval("called");
    EXPECT_TRUE(LuaDLL::lua_isnil(L, -1));
    LuaDLL::lua_pop(L, 1);
    EXPECT_EQ(CountLogs(Ostrel::LogType::Error), 0) << (m_logs.empty() ? "" : m_logs.back().second);
}

// The keyed form takes its bytes as the byte reader does: a Lua string (or
// number) or a ByteArray.
TEST_F(FileJobs, SHA1FromLua)
{
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<ByteArray>(LuaDLL::Bytes{'a', 'b'}));
    LuaDLL::lua_setglobal(L, "ab");
    constexpr const char* kAbc = "a9993e364706816aba3e25717850c26c9cd0d89d";
    const struct
    {
        const char* call;
        const char* digest;
    } cases[] = {
        {"SHA1Util.SHA1_Hash('abc')", kAbc},
        {"SHA1Util.SHA1_Hash_2('ab', 'c')", kAbc},
        {"SHA1Util.SHA1_Hash_2(ab, 'c')", kAbc},
        {"SHA1Util.SHA1_Hash_2('abc', '')", kAbc},
        {"SHA1Util.SHA1_Hash_2('', 'abc')", kAbc},
        {"SHA1Util.SHA1_Hash_2(12, '3')", "40bd001563085fc35165329ea1ff5c5ecbdbbeef"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(std::string("assert(") + c.call + " == '" + c.digest + "')"), "ok") << c.call;
    EXPECT_THAT(Run("SHA1Util.SHA1_Hash_2({}, 'c')"),
                ::testing::HasSubstr("bad argument #1 to 'SHA1_Hash_2'"));
}

} // namespace
