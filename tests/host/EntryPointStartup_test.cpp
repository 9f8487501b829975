// The start-up slice of the entry component: the Lua state, the preload
// stepped once per frame, EntryPointConfig, the game-data send filter, Lua
// StartGame, and the failures that leave the game not started.
#include "EntryPointFixture.h"
#include "platform/canvas/Graphic.h"
#include "ui/CoolDownComponet.h"

#include <gmock/gmock.h>

using ::testing::Pair;
using ::testing::UnorderedElementsAre;

namespace
{

class EntryPointStartupTest : public EntryPointFixture
{
};

TEST_F(EntryPointStartupTest, CoolDownOverlaysReadTheGameCoresCoolDownTable)
{
    // No frame is run here, so the link from the overlay to the cool-down table has to exist as
    // soon as the entry component is created.
    CreateEntry();
    KTGame::Instance().TimeMgr.SetCoolDownData(5, 1.0f, 4.0f);
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("CD", Ostrel::TransformKind::RectLayout);
    auto* image = obj->AddComponent<Ostrel::UI::Image>();
    auto* cd = obj->AddComponent<CoolDownComponet>();
    cd->CDIndex = 5;
    cd->Refresh();
    // The fill is the first value over the second: 1.0 / 4.0 gives 0.25 here, and 3.0 / 4.0 gives
    // 0.75 after the update below.
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.25f);
    KTGame::Instance().TimeMgr.SetCoolDownData(5, 3.0f, 4.0f);
    cd->Refresh();
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.75f);
    // The hook is static and would outlive this test, so it is emptied before another test can
    // reach the table through it.
    CoolDownComponet::SetTimeManagerHook({});
}

TEST_F(EntryPointStartupTest, PreloadIsSteppedOncePerFrameThenTheGameStarts)
{
    // The chunk requires main while it is being loaded, then returns the step function. A step
    // that returns true ends the preload, here the third call, and the global counter lets the
    // test see how many steps have run.
    WriteScript("preload.lua", R"(
steps = 0
require 'main'
return function() steps = steps + 1 return steps == 3 end
)");
    WriteScript("main.lua", R"(
function GetGameDataSendFilter() filterRead = true return {} end
function StartGame() started = true end
)");
    EntryPoint* entry = CreateEntry();
    ASSERT_NE(wLua::L, nullptr);
    RunFrames(3); // the start-up routine reaches the post-update routine
    EXPECT_EQ(KTGame::Instance().AFilePackageLayerCount(), 3) << "the development stack is mounted";
    EXPECT_FALSE(LuaStatic::BaseDir()) << "the game core is initialised a frame ahead";
    RunFrames(1);
    EXPECT_EQ(*LuaStatic::BaseDir(), "Lua");
    EXPECT_EQ(Eval("_Vector3Ctor_ ~= nil"), "true"); // the value modules are preloaded

    // What the Lua globals and the entry component show after each frame. Row 0 is checked after
    // the four frames above and each later row runs one more, so the start takes nine frames:
    // steps in frames 5 to 7, the filter read in frame 8 and the game started in frame 9.
    struct Frame
    {
        const char* steps;
        const char* filterRead;
        bool inited;
    };
    // The first step runs in the frame of the require, two frames after the
    // post-update routine began.
    const Frame frames[] = {{"nil", "nil", false}, {"1", "nil", false},  {"2", "nil", false},
                            {"3", "nil", false},   {"3", "true", false}, {"3", "true", true}};
    for (std::size_t i = 0; i < std::size(frames); ++i)
    {
        if (i > 0)
            RunFrames(1);
        EXPECT_EQ(Eval("steps"), frames[i].steps) << "frame " << i;
        EXPECT_EQ(Eval("filterRead"), frames[i].filterRead) << "frame " << i;
        EXPECT_EQ(entry->IsInited(), frames[i].inited) << "frame " << i;
    }
    EXPECT_EQ(Eval("started"), "true");
    EXPECT_FALSE(entry->StartupRoutine().IsRunning());
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, {"After require preload: "}));
    EXPECT_EQ(EntryPoint::Instance(), entry);
}

TEST_F(EntryPointStartupTest, EntryPointConfigIsPublished)
{
    StartGame(std::string(kPrintingGame) + "config = require 'EntryPointConfig'");
    EXPECT_EQ(Eval("config.LuaPath"), "Lua");
    // Lua compares tables by identity, so this holds only if the script received the very table
    // that later requires will return.
    EXPECT_EQ(Eval("package.loaded.EntryPointConfig == config"), "true");
}

TEST_F(EntryPointStartupTest, GameDataSendFilterFillsTheSessionMap)
{
    StartGame(std::string(kPrintingGame) + "function GetGameDataSendFilter() return { 26, 34 } end");
    // Each listed value becomes both key and value. The Lua array index is dropped: 26 is stored
    // as 26 to 26, not as 1 to 26.
    EXPECT_THAT(KTGameSession::GameDataSendFilterList, UnorderedElementsAre(Pair(26, 26), Pair(34, 34)));
}

TEST_F(EntryPointStartupTest, GameDataSendFilterThatIsNoTableFiltersNothing)
{
    // A wrong return type is only a warning and the start goes on, whereas a filter function that
    // raises or is missing ends it, as the failure cases below show.
    WriteGame(std::string(kPrintingGame) + "function GetGameDataSendFilter() return 'abc' end");
    EntryPoint* entry = CreateEntry();
    // Two frames fewer than the three-step preload above needed.
    RunFrames(7);

    EXPECT_TRUE(entry->IsInited());
    EXPECT_TRUE(KTGameSession::GameDataSendFilterList.empty());
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, {"GetGameDataSendFilter returned string, not a table"}));
}

TEST_F(EntryPointStartupTest, FailingStartGameStillStartsTheGame)
{
    WriteGame(std::string(kPrintingGame) + "function StartGame() error('start failed') end");
    EntryPoint* entry = CreateEntry();
    RunFrames(7);

    EXPECT_TRUE(entry->IsInited());
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {"LuaError: ", "start failed", "stack traceback:"}));
    // Emptied so that the trace below holds the ticks of one frame, which prove that the loop
    // treats the game as started despite the error.
    m_logs.clear();
    RunFrames(1);
    EXPECT_THAT(Trace(), ::testing::ElementsAre("EarlyTickGame", "TickGame", "LateTickGame"));
}

struct StartGameValue
{
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* main;  // appended to the printing game
    const char* error; // the logged error; empty: StartGame is called
};

class EntryPointStartGameValueTest : public EntryPointFixture,
                                     public ::testing::WithParamInterface<StartGameValue>
{
};

TEST_P(EntryPointStartGameValueTest, ValueThatCannotBeCalledIsNamedAndTheGameStartsAllTheSame)
{
    const StartGameValue& value = GetParam();
    WriteGame(std::string(kPrintingGame) + value.main);
    EntryPoint* entry = CreateEntry();
    RunFrames(7);

    EXPECT_TRUE(entry->IsInited());
    EXPECT_THAT(StepCodes(), ::testing::Contains("20244"));
    // An empty error text marks the case where the call must succeed: no error at all may be
    // logged, and the printed line shows that the call arrived.
    if (*value.error == '\0')
    {
        EXPECT_THAT(Messages(Ostrel::LogType::Error), ::testing::IsEmpty());
        EXPECT_THAT(Trace(), ::testing::Contains("StartGame"));
    }
    else
    {
        EXPECT_TRUE(Logged(Ostrel::LogType::Error, {value.error, "stack traceback:"}))
            << ::testing::PrintToString(Messages(Ostrel::LogType::Error));
    }
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
}

// The case text runs after the printing game and so replaces any StartGame defined there. The
// callable table is not a function, yet its __call metamethod makes the call valid, so a plain
// type check before the call would break this case.
INSTANTIATE_TEST_SUITE_P(
    Values, EntryPointStartGameValueTest,
    ::testing::Values(
        StartGameValue{"Missing", "StartGame = nil",
                       "LuaError: attempt to call a nil value (global 'StartGame')"},
        StartGameValue{"Number", "StartGame = 42",
                       "LuaError: attempt to call a number value (global 'StartGame')"},
        StartGameValue{"CallableTable",
                       "StartGame = setmetatable({}, { __call = function() print('StartGame') end })", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartupFailure
{
    const char* name;
    const char* preload;  // empty: none written
    const char* main;     // appended to the printing game
    const char* fragment; // of the logged error
    const char* step;     // named in the "not started" error
};

class EntryPointStartupFailureTest : public EntryPointFixture,
                                     public ::testing::WithParamInterface<StartupFailure>
{
};

TEST_P(EntryPointStartupFailureTest, EndsTheStartUpWithTheGameNotStarted)
{
    const StartupFailure& failure = GetParam();
    // The failure's own script comes last, so it can override what the printing game defines. The
    // started global would betray a StartGame call that should not have happened.
    WriteScript("main.lua",
                std::string(kPrintingGame) + "function StartGame() started = true end\n" + failure.main);
    if (*failure.preload != '\0')
        WriteScript("preload.lua", failure.preload);
    // This failure comes from a missing file and not from a script, so it is picked out by the
    // case name. Renaming the case would leave the file in place.
    if (std::string(failure.name) == "MissingValueModule")
        std::filesystem::remove(m_root / "Lua/types/rect.lua");
    EntryPoint* entry = CreateEntry();
    // A good start with a one-step preload is done within seven frames, so twelve leave room for a
    // wrongly continued start to show itself.
    RunFrames(12);

    EXPECT_FALSE(entry->IsInited());
    EXPECT_FALSE(entry->StartupRoutine().IsRunning());
    // The raw read skips metamethods. FilterLookupRaises leaves a globals table that raises on
    // undefined names, and a plain read of started would raise there too.
    EXPECT_EQ(Eval("rawget(_G, 'started')"), "nil");
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {failure.fragment}))
        << ::testing::PrintToString(Messages(Ostrel::LogType::Error));
    // A second error beside the cause above: it names the step at which the start-up gave up.
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {"EntryPoint.StartGame_PostUpdate: ", failure.step,
                                                " failed, the game is not started"}));
    EXPECT_THAT(Trace(), ::testing::Not(::testing::Contains("EarlyTickGame")));
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
}

// A preload of one step: main is loaded inside the step function, not while preload.lua itself is
// being loaded, and the step then reports that it is done.
constexpr const char* kRequireMain = "return function() require 'main' return true end";

// The cases follow the start-up's order: value modules, require of the preload, its steps, then
// the filter. StepRaises returns nothing on its first call, which counts as not done, and raises
// on its second. FilterMissing fails when nil is called, while FilterLookupRaises already fails
// when the global is read, so its error is a LuaException and not a LuaError.
INSTANTIATE_TEST_SUITE_P(
    Failures, EntryPointStartupFailureTest,
    ::testing::Values(
        StartupFailure{"MissingValueModule", kRequireMain, "", "LuaError: ", "LuaState.Preload"},
        StartupFailure{"MissingPreloadModule", "", "",
                       "loader failed to read file with path: Lua/preload.lua", "require preload"},
        StartupFailure{"PreloadRaises", "error('preload broken')", "", "preload broken", "require preload"},
        StartupFailure{"PreloadReturnsNoFunction", "return 42", "", "attempt to call a number value",
                       "the preload step"},
        StartupFailure{"StepRaises",
                       "local n = 0 return function() n = n + 1 if n == 2 then error('step broken') end end",
                       "", "step broken", "the preload step"},
        StartupFailure{"FilterRaises", kRequireMain,
                       "function GetGameDataSendFilter() error('no filter') end", "no filter",
                       "GetGameDataSendFilter"},
        StartupFailure{"FilterMissing", kRequireMain, "GetGameDataSendFilter = nil",
                       "attempt to call a nil value (global 'GetGameDataSendFilter')",
                       "GetGameDataSendFilter"},
        StartupFailure{"FilterLookupRaises", kRequireMain,
                       "GetGameDataSendFilter = nil\n"
                       "setmetatable(_G, { __index = function(_, k) error('undefined global ' .. k) end })",
                       "LuaException: unprotected error in call to Lua API", "GetGameDataSendFilter"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
