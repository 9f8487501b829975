// The resource functions of "GameUtil" that run as routines of the entry
// component: the unload of unused assets with its one-shot callback, and the
// skill-effect check over its configuration file, with the log file it
// writes, its malformed inputs, and the game stop that ends both.
#include "host/EntryPointFixture.h"

#include "host/EntryPointParam.h"
#include "luabridge/LuaDLL.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace
{

using ::testing::HasSubstr;

// Runs the two routines from Lua chunks in a started game and checks what they leave behind. SetUp
// starts the game; a test then writes its bundle and configuration files below m_root before Run
// starts a routine, because the routine reads them from disk. Frames move the routine on, either a
// fixed number or through RunUntil, which stops at a condition. Results are read from Lua globals
// with Eval, from the log messages, from the printed trace and from the text file at CheckLog.
class GameUtilResourceRoutines : public EntryPointFixture
{
protected:
    static constexpr const char* kGame = R"(
function GetGameDataSendFilter() return {} end
function StartGame() GameUtil.SetLoadTimeLimit(1) end
function EarlyTickGame() end
function TickGame() end
function LateTickGame() end
)";

    void SetUp() override
    {
        EntryPointFixture::SetUp();
        m_entry = StartGame(kGame);
    }

    void Run(const std::string& chunk) const { ASSERT_TRUE(wLua::L->DoString(chunk, true)) << chunk; }

    // Runs frames until done() (at most about two seconds: the file-open
    // worker answers on its own thread).
    bool RunUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each frame, so one that already holds runs no frame. The
        // sleep gives the worker thread real time; frames alone could all pass before it answers.
        for (int frame = 0; frame < 2000; ++frame)
        {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RunFrames(1);
        }
        // Counts a condition that only the last frame fulfilled.
        return done();
    }
    // Only the text "true" ends the wait: a global that is still nil or false keeps the frames
    // running. The lambda selects the std::function overload, so this is no recursion.
    bool RunUntil(const std::string& expression)
    {
        return RunUntil([&] { return Eval(expression) == "true"; });
    }

    void WriteGameFile(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the next chunk runs. An existing file is replaced, and binary mode keeps bundle bytes
        // unchanged.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // The bundle file the build wrote from tests/resources/bundles.
    static std::string BuiltBundleBytes(const std::string& name)
    {
        return ReadFile(std::filesystem::path(KT_BINARY_DIR) / "fixtures/bundles" / (name + ".rzbext"));
    }

    // A file that cannot be opened reads as empty text, without an error.
    static std::string ReadFile(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path CheckLog() const
    {
        return std::filesystem::path(EntryPointParam::AssetsPath()) / "checkskillgfx.txt";
    }

    EntryPoint* m_entry = nullptr;
};

TEST_F(GameUtilResourceRoutines, TheUnloadCallsTheLastArgumentOnceWhenTheEngineHasUnloaded)
{
    // Only the last argument counts as the callback: in the third case f stands before a 1 and is
    // not called.
    const struct
    {
        const char* call;
        const char* calls; // of the function f
    } kCases[] = {
        {"GameUtil.UnloadUnusedAssets(f)", "1"},
        {"GameUtil.UnloadUnusedAssets(1, 'x', f)", "1"},
        {"GameUtil.UnloadUnusedAssets(f, 1)", "0"},
        {"GameUtil.UnloadUnusedAssets()", "0"},
    };
    for (const auto& c : kCases)
    {
        // Each call adds 1 plus its argument count, so "1" means one call without arguments; a
        // single call with one argument would already give 2.
        Run("calls = 0 function f(...) calls = calls + 1 + select('#', ...) end");
        Run(c.call);
        // The second unload marks the time by which f must have been called. done is cleared after
        // the request, so a callback made inside the call itself would be overwritten and the wait
        // would fail.
        Run("GameUtil.UnloadUnusedAssets(function() done = true end) done = false");
        ASSERT_TRUE(RunUntil("done")) << c.call;
        // Further frames in which a repeated call of f would show.
        RunFrames(3);
        EXPECT_EQ(Eval("calls"), c.calls) << c.call;
    }
    EXPECT_TRUE(Messages(Ostrel::LogType::Error).empty()) << LogText();
}

TEST_F(GameUtilResourceRoutines, TheSkillEffectCheckLoadsEachListedEffectInTurn)
{
    WriteGameFile("arts/c.rzbext", BuiltBundleBytes("c"));
    // Two entries count: the empty FilePath, the element of another name and the comment are
    // passed over.
    WriteGameFile("Configs/SkillGfxData.xml", R"(<SkillGfxData>
  <SkillGfx FilePath="arts/c.rzbext"/>
  <SkillGfx FilePath=""/>
  <Other FilePath="arts/other.rzbext"/>
  <!-- a comment -->
  <SkillGfx FilePath="arts/missing.rzbext"/>
</SkillGfxData>)");
    Run("GameUtil.CheckSkillGfx()");
    // The first load has started before the call returned, the second waits.
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, {"gfx load: arts/c.rzbext"}));
    EXPECT_FALSE(Logged(Ostrel::LogType::Warning, {"gfx load: arts/missing.rzbext"}));
    EXPECT_TRUE(RunUntil([&] { return Logged(Ostrel::LogType::Warning, {"Check skill gfx finished"}); }));
    EXPECT_THAT(Messages(Ostrel::LogType::Warning),
                ::testing::IsSupersetOf({"gfx load: arts/c.rzbext", "gfx load: arts/missing.rzbext",
                                         "load failed", "Check skill gfx finished, count = 2"}));
    // The count includes the effect that failed to load, and the last line has no line break.
    EXPECT_EQ(ReadFile(CheckLog()),
              "arts/c.rzbext\narts/missing.rzbext\nCheck skill gfx finished, count = 2");
    // The superset match above would accept repeated failures, so they are counted: one, for the
    // missing bundle.
    int failures = 0;
    for (const std::string& line : Messages(Ostrel::LogType::Warning))
        failures += line == "load failed";
    EXPECT_EQ(failures, 1);
}

TEST_F(GameUtilResourceRoutines, ABadConfigurationEndsTheCheckWithTheFailureLogged)
{
    // An absent FilePath ends the check, unlike the empty one that is skipped in the test above.
    // The valid entry after it is not written to the log file either.
    const struct
    {
        const char* config; // null: no file
        const char* logged;
        const char* logFile;
    } kCases[] = {
        {nullptr, "Configs/SkillGfxData.xml", ""},
        {"<SkillGfxData><SkillGfx FilePath='arts/a.rzbext'", "malformed", ""},
        {"<SkillGfxData><SkillGfx/><SkillGfx FilePath='arts/b.rzbext'/></SkillGfxData>", "has no FilePath",
         ""},
    };
    for (const auto& c : kCases)
    {
        std::filesystem::remove(m_root / "Configs/SkillGfxData.xml");
        if (c.config != nullptr)
            WriteGameFile("Configs/SkillGfxData.xml", c.config);
        // The old text must be gone afterwards even though the configuration fails.
        WriteGameFile("checkskillgfx.txt", "old text");
        m_logs.clear();
        Run("GameUtil.CheckSkillGfx()");
        RunFrames(2);
        EXPECT_TRUE(Logged(Ostrel::LogType::Exception, {c.logged})) << LogText();
        EXPECT_FALSE(Logged(Ostrel::LogType::Warning, {"Check skill gfx finished"}));
        EXPECT_EQ(ReadFile(CheckLog()), c.logFile);
    }
}

TEST_F(GameUtilResourceRoutines, TheGameStopEndsTheRoutinesWithoutTheirCallbacks)
{
    WriteGameFile("arts/c.rzbext", BuiltBundleBytes("c"));
    WriteGameFile("Configs/SkillGfxData.xml",
                  R"(<SkillGfxData><SkillGfx FilePath="arts/c.rzbext"/><SkillGfx FilePath="arts/c.rzbext"/>)"
                  R"(</SkillGfxData>)");
    Run("GameUtil.SetSceneUnloadedAction(false, function() print('scene hook') end)");
    Run("GameUtil.CheckSkillGfx() GameUtil.UnloadUnusedAssets(function() print('unloaded') end)");
    // The stop comes before any frame has run since the chunk, so both routines are still under
    // way.
    m_entry->StopGame();
    RunFrames(30);
    // Changing the scene would fire the unload hook if it had outlived the stop.
    Ostrel::Scenes::LoadScene("Next");
    RunFrames(2);
    EXPECT_THAT(Trace(), ::testing::Not(::testing::Contains(HasSubstr("unloaded"))));
    EXPECT_THAT(Trace(), ::testing::Not(::testing::Contains(HasSubstr("scene hook"))));
    EXPECT_FALSE(Logged(Ostrel::LogType::Warning, {"Check skill gfx finished"}));
}

} // namespace
