// GameUtil.StartResourceUpdate and the scripts' update view: the resource
// stage runs again with the same view while it asks for a retry, the view
// calls the scripts' functions (init, refresh, the message box's step and
// finish functions, all finished; the scripts' box reported while it is
// open), and misuse: a non-function argument, a
// failing callback, a step function with a wrong result, a message-box
// function that returns no functions.
#include "host/EntryPointFixture.h"

#include "luabridge/LuaDLL.h"
#include "update/GameUpdateManager.h"
#include "update/UpdateDialogs.h"
#include "util/DialogReport.h"

#include <gmock/gmock.h>

#include <deque>
#include <limits>

namespace
{

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Event = GameUpdateManager::UpdateViewEventType;
using View = GameUpdateManager::IUpdateView;

// Checks the scripts' update view against a replaced resource stage. SetUp installs Stage in
// GameUpdateManager and defines Lua functions that append a line to the table log.
// StartResourceUpdate then leads to Stage, which refreshes the view, waits for its message box,
// records view, skip flag and answer, and reports the next code from m_results. Tests queue those
// codes before the start, run frames, and compare the recorded members with the order of lines
// from Log.
class GameUtilResourceUpdate : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        m_entry = StartGame(kPrintingGame);
        // The resource stage runs only outside development mode.
        m_entry->m_DevMode = false;
        GameUpdateManager::Stages stages = GameUpdateManager::Stages::Default();
        // The lambda only forwards and is no coroutine itself, so the suspended routine depends on
        // the fixture and its own parameters, not on the lambda's captures.
        stages.resourceUpdate = [this](std::shared_ptr<View> view, bool skip,
                                       std::shared_ptr<GameUpdateManager::ResourceResult> result)
        { return Stage(std::move(view), skip, std::move(result)); };
        GameUpdateManager::Instance().SetStages(std::move(stages));
        // The step function answers 0 on its first two calls and nothing on the third, which
        // closes the box, so finish reports "after 3". Its 2.9 shows how a fraction reaches the
        // stage.
        Run(R"(
            log = {}
            function add(line) log[#log + 1] = line end
            function init() add("init") end
            function refresh(updating, status, progress, total)
                add(string.format("refresh %s '%s' %s %s", tostring(updating), status, progress, total))
            end
            function allFinish() add("all finished") end
            -- A box that stays open for two more frames and answers YES (2).
            function box(message, type)
                add("box " .. message .. " " .. type)
                local steps = 0
                return function()
                    steps = steps + 1
                    if steps < 3 then return 0 end
                end, function(ok)
                    add("finish " .. tostring(ok) .. " after " .. steps)
                    return 2.9
                end
            end
        )");
        // The reports are kept, so a test can ask the same one whether its box is open both before
        // and after it closes.
        DialogReport::Install([this](const std::shared_ptr<const DialogReport::Dialog>& dialog)
                              { m_reported.push_back(dialog); });
    }

    void TearDown() override
    {
        // The installed function captures this fixture, so it is taken out before the fixture goes
        // away.
        DialogReport::Install({});
        EntryPointFixture::TearDown();
    }

    // The stand-in resource stage: one refresh, one YES/NO box, then the
    // next queued result (Success when none is left).
    Ostrel::Routine Stage(std::shared_ptr<View> view, bool skip,
                          std::shared_ptr<GameUpdateManager::ResourceResult> result)
    {
        // Kept only to compare identities between runs; the raw pointer does not keep the view
        // alive.
        m_views.push_back(view.get());
        m_skips.push_back(skip);
        view->OnUIEvent(Event::Refresh);
        const auto answer = std::make_shared<UpdateDialogs::MessageBoxAnswer>();
        // The routine is suspended here until the box has ended; answer is shared with the box and
        // read only afterwards.
        co_yield view->PopMessageBox("go on?", UpdateDialogs::MessageBoxType::YES_NO, answer);
        m_answers.push_back(static_cast<int>(answer->value_0));
        // Success is the default, so tests with a single run need not queue anything.
        result->value_0 = ResourceUpdateRetcode::Success;
        if (!m_results.empty())
        {
            result->value_0 = m_results.front();
            m_results.pop_front();
        }
    }

    void Run(const std::string& chunk) const { ASSERT_TRUE(wLua::L->DoString(chunk, true)) << chunk; }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        const int count = std::stoi(Eval("#log"));
        // Lua arrays start at 1, so the last index is the count itself.
        for (int i = 1; i <= count; ++i)
            lines.push_back(Eval("log[" + std::to_string(i) + "]"));
        return lines;
    }

    bool HasError(const std::string& part) const
    {
        for (const std::string& line : Messages(Ostrel::LogType::Error))
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    EntryPoint* m_entry = nullptr;
    std::vector<View*> m_views;
    std::vector<bool> m_skips;
    std::vector<int> m_answers;
    std::deque<ResourceUpdateRetcode> m_results;
    std::vector<std::shared_ptr<const DialogReport::Dialog>> m_reported;
};

TEST_F(GameUtilResourceUpdate, TheScriptsBoxIsReportedWhileItIsOpen)
{
    Run("GameUtil.StartResourceUpdate(init, refresh, box, allFinish, true)");
    // Few enough frames that the box is still waiting for its third step.
    RunFrames(2);
    ASSERT_EQ(m_reported.size(), 1U) << LogText();
    const DialogReport::Dialog& box = *m_reported.front();
    EXPECT_EQ(box.title, "scripts' message box");
    EXPECT_EQ(box.text, "go on?");
    EXPECT_TRUE(box.buttons.empty()) << "the scripts take the answer";
    EXPECT_FALSE(box.stop);
    EXPECT_TRUE(box.isOpen());
    RunFrames(20);
    EXPECT_THAT(Log(), ::testing::Contains("finish true after 3"));
    EXPECT_FALSE(box.isOpen());
}

// Two codes are queued, one taken by each run. Stage never raises init itself, so the second
// "init" line shows that the view is initialised again before the retry.
TEST_F(GameUtilResourceUpdate, ARetryRunsTheStageAgainWithTheSameView)
{
    m_results = {ResourceUpdateRetcode::Retry, ResourceUpdateRetcode::Success};
    Run("GameUtil.StartResourceUpdate(init, refresh, box, allFinish, true)");
    RunFrames(20);
    ASSERT_EQ(m_views.size(), 2U) << LogText();
    EXPECT_EQ(m_views[0], m_views[1]);
    // The fifth argument reaches the stage as its skip flag, in the retried run too.
    EXPECT_THAT(m_skips, ElementsAre(true, true));
    EXPECT_THAT(m_answers, ElementsAre(2, 2)) << "the finish function's number, truncated";
    // No "all finished" after the retried run.
    EXPECT_THAT(Log(), ElementsAre("init", "refresh false '' 0.0 0.0", "box go on? 2", "finish true after 3",
                                   "init", "refresh false '' 0.0 0.0", "box go on? 2", "finish true after 3",
                                   "all finished"));
}

// A plain cast of a double outside the int range is undefined in C++, hence the bounds: 1e300
// becomes the largest int, -1e300 the lowest, and not-a-number 0. Values in range are cut toward
// zero, so -2.5 gives -2.
TEST_F(GameUtilResourceUpdate, AFinishNumberBeyondTheIntegerRangeIsHeldAtItsBound)
{
    const struct
    {
        const char* number;
        int answer;
    } cases[] = {{"1e300", std::numeric_limits<int>::max()},
                 {"-1e300", std::numeric_limits<int>::lowest()},
                 {"0/0", 0},
                 {"-2.5", -2}};
    for (const auto& [number, answer] : cases)
    {
        m_answers.clear();
        // This step function returns nothing at once, so the box closes at its first step and only
        // the finish number matters.
        Run(std::string("log = {} function box() return function() end, function() return ") + number +
            " end end GameUtil.StartResourceUpdate(init, refresh, box, allFinish)");
        RunFrames(20);
        EXPECT_THAT(m_answers, ElementsAre(answer)) << number;
    }
}

TEST_F(GameUtilResourceUpdate, CancelOrFailEndTheRoutine)
{
    for (const ResourceUpdateRetcode code : {ResourceUpdateRetcode::Cancel, ResourceUpdateRetcode::Fail})
    {
        m_views.clear();
        // One code is queued: a wrongly repeated run would find the queue empty, take Success and
        // show up as a second view.
        m_results = {code};
        Run("log = {} GameUtil.StartResourceUpdate(init, refresh, box, allFinish)");
        RunFrames(20);
        EXPECT_EQ(m_views.size(), 1U) << static_cast<int>(code);
        // The scripts are told of the end even when the update was cancelled or failed.
        EXPECT_EQ(Log().back(), "all finished");
    }
}

TEST_F(GameUtilResourceUpdate, ANonFunctionArgumentStartsNothing)
{
    // A wrong value and a missing one are both refused, each with its own argument position in the
    // message.
    const struct
    {
        const char* call;
        const char* position;
    } cases[] = {{"GameUtil.StartResourceUpdate(init, 1, box, allFinish)", "#2"},
                 {"GameUtil.StartResourceUpdate(init, refresh, box)", "#4"}};
    for (const auto& [call, position] : cases)
    {
        // The chunk is run directly because Run asserts success. The failure leaves its message on
        // the Lua stack, where it is copied and then popped to leave the stack balanced for the
        // next case.
        lua_State* L = wLua::L->L();
        ASSERT_NE(LuaDLL::luaL_dostring(L, call), LUA_OK) << call;
        const std::string error = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        EXPECT_THAT(error, HasSubstr("function expected")) << call;
        EXPECT_THAT(error, HasSubstr(position)) << call;
    }
    // Frames in which a routine started despite the error would have reached the stage.
    RunFrames(5);
    EXPECT_TRUE(m_views.empty());
}

// The wrong step result passes false to the finish function, yet the 3 it returns still becomes
// the answer. The broken init and refresh do not keep the stage from reaching its box.
TEST_F(GameUtilResourceUpdate, FailingCallbacksAreLoggedOrDroppedAndTheStageGoesOn)
{
    Run(R"(
        function init() error("init broke") end
        function refresh() error("refresh broke") end
        -- A step function that answers a text: the box ends as failed.
        function box()
            return function() return "later" end, function(ok) add("finish " .. tostring(ok)) return 3 end
        end
        GameUtil.StartResourceUpdate(init, refresh, box, allFinish)
    )");
    RunFrames(20);
    ASSERT_EQ(m_views.size(), 1U);
    EXPECT_TRUE(HasError("LuaError: ")) << LogText();
    EXPECT_TRUE(HasError("init broke"));
    EXPECT_FALSE(HasError("refresh broke")) << "a failing refresh is dropped silently";
    EXPECT_TRUE(HasError("PopMessageBoxLuaCoroutine: coroutine function return value has wrong type"));
    EXPECT_THAT(m_answers, ElementsAre(3));
    // init and refresh raise before adding a line, so only the box and the end are logged.
    EXPECT_THAT(Log(), ElementsAre("finish false", "all finished"));
}

// With no finish function to ask, the answer stays 0. Both a wrong pair of results and a raised
// error are logged, and the stage still runs to its end.
TEST_F(GameUtilResourceUpdate, AMessageBoxFunctionWithoutTwoFunctionsEndsTheBoxUnanswered)
{
    for (const char* box : {"function box() return 1, 2 end", "function box() error('no box') end"})
    {
        m_views.clear();
        m_answers.clear();
        // Cleared for each case, or the first case's error would satisfy the check of the second.
        m_logs.clear();
        Run(std::string("log = {} ") + box + " GameUtil.StartResourceUpdate(init, refresh, box, allFinish)");
        RunFrames(20);
        ASSERT_EQ(m_views.size(), 1U) << box;
        EXPECT_THAT(m_answers, ElementsAre(0)) << box;
        EXPECT_FALSE(Messages(Ostrel::LogType::Error).empty()) << box;
        EXPECT_EQ(Log().back(), "all finished") << box;
    }
}

} // namespace
