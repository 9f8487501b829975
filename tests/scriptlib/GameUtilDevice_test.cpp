// The device functions of "GameUtil": screen-sleep controllers, the soft
// keyboard and notifications as recorded calls, the movie's argument
// errors, the game assistant's inactive cursor, and the shake parameters.
#include "host/ShakeDetector.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/MobileNotifications.h"
#include "platform/services/ServiceRecorder.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/GameUtilState.h"
#include "support/LuaText.h"
#include "util/SleepTimeoutManager.h"

#include <gmock/gmock.h>

#include <chrono>
#include <limits>

using ::testing::ElementsAre;

namespace
{

// The fixture opens a Lua state with the GameUtil functions, and each test calls them as script
// code through the short name G. The effects land in the static device, notification and recorder
// classes, where the test reads them back. Because that state is shared by all tests, it is
// cleared before each one.
class GameUtilDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Controller ids are handed out from this static state; without the reset the first id
        // might not be the 1 that the test expects.
        SleepTimeoutManager::ClearStaticState();
        DeviceServices::Reset();
        MobileNotifications::Reset();
        ServiceRecorder::Clear();
        m_L = NewGameUtilState();
        Run("G = GameUtil");
    }
    void TearDown() override
    {
        LuaDLL::lua_close(m_L);
        SleepTimeoutManager::ClearStaticState();
        MobileNotifications::Reset();
        // The shake parameters are static and one test changes them, so fixed values are put back
        // for whatever runs next.
        ShakeDetector::SetParam(1.0f, 0.1f, 0.18f);
    }

    // For chunks that must succeed. A failure is recorded but does not stop the test, and the
    // message is popped so that the stack keeps its height.
    void Run(const std::string& chunk)
    {
        if (LuaDLL::luaL_dostring(m_L, chunk) != LUA_OK)
        {
            ADD_FAILURE() << *LuaDLL::lua_tostring(m_L, -1);
            LuaDLL::lua_pop(m_L, 1);
        }
    }
    // The results of an expression as text, joined by ",".
    std::string Eval(const std::string& expression) { return EvalGameUtilExpression(m_L, expression); }
    // For chunks that are expected to fail: gives the error text, or "<no error>" when the chunk
    // runs through.
    std::string Error(const std::string& chunk) { return LuaError(m_L, chunk); }

    lua_State* m_L = nullptr;
};

TEST_F(GameUtilDeviceTest, SleepControllersDecideTheScreenSetting)
{
    // 77 is a value neither controller asks for, so it shows whether anything has touched the
    // setting.
    DeviceServices::SetSleepTimeout(77);
    EXPECT_EQ(Eval("G.AddSleepTimeoutController()"), "1");
    EXPECT_EQ(DeviceServices::SleepTimeout(), 77) << "adding alone changes nothing";
    // The controller with the larger second argument decides: 20000 with -1 wins over 10000 with
    // 60. Once controller 1 is removed, the 60 takes effect.
    Run("G.SetSleepTimeoutController(1, 20000, -1) id2 = G.AddSleepTimeoutController()"
        "G.SetSleepTimeoutController(id2, 10000, 60)");
    EXPECT_EQ(DeviceServices::SleepTimeout(), -1);
    Run("G.RemoveSleepTimeoutController(1)");
    EXPECT_EQ(DeviceServices::SleepTimeout(), 60);
    // 30000 is above both earlier values, so id 99 would win if setting it created a controller.
    Run("G.SetSleepTimeoutController(99, 30000, -1) G.RemoveSleepTimeoutController(99)");
    EXPECT_EQ(DeviceServices::SleepTimeout(), 60) << "unknown ids change nothing";
}

TEST_F(GameUtilDeviceTest, SoftKeyboardAndVibrationAreRecordedCalls)
{
    Run("G.ShowSoftInput(3) G.HideSoftInput(1) G.ToggleSoftInput(2, 4) G.Vibrate()");
    std::vector<std::string> calls;
    // Each call becomes one line, "service:name arg arg", so one comparison covers the order, the
    // names and the arguments.
    for (const ServiceCall& call : ServiceRecorder::Calls())
    {
        std::string line = call.service + ":" + call.name;
        for (const std::string& arg : call.args)
            line += " " + arg;
        calls.push_back(line);
    }
    EXPECT_THAT(calls, ElementsAre("AndroidJava:com.korvat.KVUtility.KVUtility.showSoftInput 3",
                                   "AndroidJava:com.korvat.KVUtility.KVUtility.hideSoftInput 1",
                                   "AndroidJava:com.korvat.KVUtility.KVUtility.toggleSoftInput 2 4",
                                   "Device:Vibrate"));
    // A missing argument and one of the wrong type raise Lua errors. They come after the list was
    // taken, so they cannot disturb it.
    EXPECT_THAT(Error("G.ShowSoftInput()"), ::testing::HasSubstr("number expected, got no value"));
    EXPECT_THAT(Error("G.ToggleSoftInput(1, 'x')"), ::testing::HasSubstr("bad argument #2"));
}

TEST_F(GameUtilDeviceTest, MovieArgumentsAreCheckedInOrder)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    // The first three rows have one wrong argument each, in first, second and third place. The
    // last passes the scaling mode as the string '1', which is accepted as a number.
    const Case cases[] = {
        {"G.PlayFullScreenMovie({}, true, 0)", "PlayFullScreenMovie: #1 param must be string"},
        {"G.PlayFullScreenMovie('logo.mp4', 1, 0)", "PlayFullScreenMovie: #2 param must be boolean"},
        {"G.PlayFullScreenMovie('logo.mp4', false, 'fit')",
         "PlayFullScreenMovie: #3 param must be FullScreenMovieScalingMode"},
        {"G.PlayFullScreenMovie('logo.mp4', true, '1')", "<no error>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Error(c.call), c.error) << c.call;
    const std::vector<ServiceCall> movies = ServiceRecorder::Calls("Movie");
    // The one valid row reaches the player; the calls with bad arguments are stopped before
    // anything is recorded.
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(movies[0].args.at(0), "logo.mp4");
}

TEST_F(GameUtilDeviceTest, AssistantWindowLanguageAndShakeParameters)
{
    EXPECT_EQ(Eval("G.GetCursorPos()"), "false,0,0");
    EXPECT_EQ(Eval("G.SetCursorPos(10, 20)"), "false");
    EXPECT_EQ(Eval("G.ShowCursor(true)"), "0");
    EXPECT_EQ(Eval("G.SetWindowResizability(true)"), "false");
    DeviceServices::SetSystemLanguage(SystemLanguage::ChineseSimplified);
    EXPECT_EQ(Eval("G.GetSystemLanguage()"), "ChineseSimplified");
    // The three values are a number, a string that reads as a number, and a string that does not.
    Run("G.SetShakeDetectorParam(2, '0.5', 'x')");
    EXPECT_EQ(ShakeDetector::m_shakeAccelerationThreshold, 2.0f);
    EXPECT_EQ(ShakeDetector::m_shakeTimeThreshold, 0.5f);
    EXPECT_EQ(ShakeDetector::m_shakeInterval, 0.0f) << "a value that is not a number reads as 0";
}

TEST_F(GameUtilDeviceTest, NotificationsAreScheduledReplacedAndCancelled)
{
    // Taken before the notifications are sent, in whole seconds since the epoch. The checks allow
    // 5 seconds for the time that passes in between.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The fourth argument of Send is a delay in seconds, so 3600 is due at now + 3600. The last
    // one is optional: nil leaves the intent data unset.
    Run("G.MobileNotification_RegisterChannel('news', 'News', 3, 'daily')"
        "G.MobileNotification_Send(7, 'Title', 'Text', 0, 'news', nil)"
        "G.MobileNotification_Send(8, 'Later', 'Soon', 3600, 'news', 'open=shop')");
    const auto& scheduled = MobileNotifications::Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    const MobileNotification& first = scheduled.at(7);
    EXPECT_EQ(first.title, "Title");
    EXPECT_EQ(first.smallIcon, "talmek_notification_smallicon_white");
    EXPECT_EQ(first.largeIcon, "talmek_notification_largeicon");
    EXPECT_FALSE(first.intentData.has_value());
    EXPECT_NEAR(static_cast<double>(first.fireTime), static_cast<double>(now), 5.0);
    EXPECT_NEAR(static_cast<double>(scheduled.at(8).fireTime), static_cast<double>(now + 3600), 5.0);
    EXPECT_EQ(scheduled.at(8).intentData, "open=shop");

    // A delay beyond the integer range is held at its bound.
    Run("G.MobileNotification_Send(9, 'Never', 'Text', 1e300, 'news')"
        "G.MobileNotification_Send(10, 'Now', 'Text', 0/0, 'news')");
    // now + 1e300 does not fit in 64 bits, so the time stops at the largest value. 0/0 is not a
    // number in Lua and counts as no delay.
    EXPECT_EQ(MobileNotifications::Scheduled().at(9).fireTime, std::numeric_limits<std::int64_t>::max());
    EXPECT_NEAR(static_cast<double>(MobileNotifications::Scheduled().at(10).fireTime),
                static_cast<double>(now), 5.0);

    Run("G.MobileNotification_Send(7, 'Again', 'Text', 0, 'news')");
    EXPECT_EQ(MobileNotifications::Scheduled().at(7).title, "Again") << "the same id replaces";
    Run("G.MobileNotification_CancelNotification(7)");
    EXPECT_EQ(MobileNotifications::Scheduled().count(7), 0u);
    Run("G.MobileNotification_CancelAll()");
    EXPECT_TRUE(MobileNotifications::Scheduled().empty());

    // nil, not 0, stands for "no notification opened the app", so a script can tell it from a real
    // id.
    EXPECT_EQ(Eval("G.MobileNotification_GetLastNotificationIntent()"), "nil");
    MobileNotifications::SetLastNotificationIntentId(12);
    EXPECT_EQ(Eval("G.MobileNotification_GetLastNotificationIntent()"), "12");
    // Registering the channel was the first notification call, so it is entry 0; its number 3 is
    // recorded as text.
    const std::vector<ServiceCall> channels = ServiceRecorder::Calls("MobileNotification");
    ASSERT_FALSE(channels.empty());
    EXPECT_THAT(channels[0].args, ElementsAre("news", "News", "3", "daily"));
}

} // namespace
