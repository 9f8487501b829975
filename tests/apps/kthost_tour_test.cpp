// The sample game's tour end to end: kthost updates the game in its run
// folder from resource version 1 to 3 over loopback nginx (told the versions
// by the test directory server), logs it in to the test game server, and the
// tour prints one line for each part of the host it went through, in a few
// seconds of game time, then quits cleanly; the screenshot it wrote is a PNG.
#include "support/GameServer.h"
#include "support/ReadWholeFile.h"
#include "support/RunCommand.h"
#include "support/SampleUpdateServers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

const std::string kHost = std::string(KT_BINARY_DIR) + "/apps/kthost";

// The tour's lines, in the order the steps come, each a pattern of one line.
constexpr const char* kTourLines[] = {
    "started after the update, resources at version 3",
    R"(a head-up text "Tour" floats over walker[^ ])",
    "loaded the bundles arts/hero.rzbext, arts/level.rzbext, arts/tour.rzbext",
    R"(laid out the CJK text "你好，世界！欢迎来到游戏" in WenQuanYiMicroHei at 24 px: [1-9][0-9]*\.[0-9] x [1-9])",
    R"(laid out the rich text "<color=#ffcc00>金币</color> x 3": [1-9][0-9]*\.[0-9] wide, its tags take no room)",
    "a list of 10 rows from the template Row shows rows 0 to 2",
    R"(a spring bone's tip swung from 1\.00, 0\.00 to 1\.00, -0\.08 in 10 steps)",
    R"(a pattern read the command "/give 3 coin": give, 3, coin)",
    R"(a position tween moved the hero to 2\.00, 0\.00, 0\.00)",
    "logged in to the game server at 127.0.0.1",
    "a simulated finger dragged the list 350 px to the left: it shows rows 3 to 6",
    "played the effect arts/spark.rzbext and the sound arts/sound.rzbext, gave them back and took them "
    "again from its pool and from its pool",
    R"(the walker, a world object, walked to [0-9]+\.[0-9], [0-9]+\.[0-9] over Floor)",
    "the hero entered Move, whose blend tree mixes its clips by Speed",
    R"(the hero's blend tree weighs hero_idle 0\.25 and hero_walk 0\.75 at Speed 0\.75)",
    "a screenshot of 64 x 64 written to tour/screenshot.png, a PNG",
    R"(quit cleanly after [0-9]+ frames)",
};

TEST(KthostTour, GoesThroughEveryPartOfTheHostWithALineEach)
{
    namespace fs = std::filesystem;
    const fs::path run = fs::path(::testing::TempDir()) / "kt_kthost_tour_run";
    fs::remove_all(run);
    const std::string inRun = " --run-folder " + run.string();
    // The run folder made from the build's packs, at resource version 1.
    const RunResult made = RunCommand(kHost + inRun + " --frames 12 --fps 0");
    ASSERT_EQ(made.status, 0) << made.output;

    SampleUpdateServers servers("kthost_tour", run);
    ::setenv("KT_TEST_PASSWORD", "tour-pass", 1);
    GameServer game("127.0.0.1");

    const RunResult tour = RunCommand("KT_GAME_SERVER=127.0.0.1 KT_GAME_PORT=" + std::to_string(game.Port()) +
                                      " KT_GAME_PASSWORD=tour-pass " + kHost + inRun +
                                      " --quit-after 4 --fps 100 --frames 5000");
    ::unsetenv("KT_TEST_PASSWORD");
    EXPECT_EQ(tour.status, 0) << tour.output;
    for (const char* line : kTourLines)
        EXPECT_THAT(tour.output, ContainsRegex(std::string("sample game tour: ") + line)) << tour.output;
    EXPECT_THAT(tour.output, Not(HasSubstr("Error:")));
    EXPECT_EQ(ReadWholeFile(run / "tour/screenshot.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    fs::remove_all(run);
}

} // namespace
