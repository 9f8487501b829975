// kthost end to end: the built executable runs the sample game headless, from
// the packs the build laid out or from its loose scripts, and exits with the
// documented statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

struct RunResult
{
    int status = -1;
    std::string output; // stdout and stderr
};

RunResult RunHost(const std::string& arguments)
{
    const std::string command = std::string(KT_BINARY_DIR) + "/apps/kthost " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), read);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The sample game from the build's packs (the default), and its loose
// scripts.
const std::string kSampleGame = std::string(" --assets ") + KT_BINARY_DIR + "/game/assets";
const std::string kLooseSampleGame = std::string(" --loose --game ") + KT_SOURCE_DIR + "/samples/game";

TEST(Kthost, RunsTheSampleGameForAFrameCount)
{
    for (const std::string& game : {std::string(), kSampleGame, kLooseSampleGame})
    {
        const RunResult run = RunHost(game + " --frames 12 --fps 0");
        EXPECT_EQ(run.status, 0) << game << run.output;
        EXPECT_THAT(run.output, HasSubstr("sample game started")) << game;
        EXPECT_THAT(run.output, HasSubstr("sample game: quit after")) << game; // quit at the frame limit
        EXPECT_THAT(run.output, Not(HasSubstr("Error:"))) << game;
    }
}

TEST(Kthost, SampleGameQuitsByItself)
{
    // The frame limit is only a bound: at 200 fps it lies far beyond 0.2 s.
    const RunResult run = RunHost(kSampleGame + " --quit-after 0.2 --fps 200 --frames 5000");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("asking the host to quit"));
    EXPECT_THAT(run.output, HasSubstr("sample game: quit after"));
}

TEST(Kthost, ShowsTheStartUpStepsAndRestartsOnce)
{
    const RunResult run =
        RunHost(kSampleGame + " --restart-after 0.2 --quit-after 0.4 --fps 200 --frames 5000");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* step :
         {"VmLogStepLogReport(20210", "VmLogStepLogReport(20240", "VmLogStepLogReport(20244"})
        EXPECT_THAT(run.output, HasSubstr(step));
    EXPECT_THAT(run.output, HasSubstr("kthost: restarting the game"));
    EXPECT_THAT(run.output, HasSubstr("sample game: released after"));
    EXPECT_THAT(run.output, HasSubstr("kthost: the game has restarted"));
    // The new Lua state has the host table again: the game quits by itself.
    EXPECT_THAT(run.output, HasSubstr("asking the host to quit"));
    EXPECT_THAT(run.output, Not(HasSubstr("Error:")));
    const std::size_t restart = run.output.find("kthost: restarting the game");
    EXPECT_NE(run.output.find("VmLogStepLogReport(20244", restart), std::string::npos)
        << "the start-up ran again";
    EXPECT_EQ(run.output.find("VmLogStepLogReport(20210", restart), std::string::npos)
        << "the creation step runs once per process";
}

TEST(Kthost, HelpListsTheOptions)
{
    const RunResult run = RunHost("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option :
         {"--assets", "--loose", "--game", "--fps", "--frames", "--quit-after", "--restart-after", "--help"})
        EXPECT_THAT(run.output, HasSubstr(option));
}

TEST(Kthost, UsageErrorsExitWithTwo)
{
    for (const char* arguments :
         {"--bogus", "--fps", "--fps fast", "--frames -3", "--quit-after nan", "--restart-after -1"})
    {
        const RunResult run = RunHost(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_THAT(run.output, HasSubstr("kthost: ")) << arguments;
    }
    EXPECT_THAT(RunHost("--bogus").output, HasSubstr("unknown option '--bogus'"));
}

TEST(Kthost, GameThatCannotStartExitsWithOne)
{
    const std::filesystem::path game = std::filesystem::path(::testing::TempDir()) / "kt_kthost_broken_game";
    std::filesystem::remove_all(game);
    std::filesystem::create_directories(game / "Lua");
    std::ofstream(game / "Lua/preload.lua") << "error('broken')";

    const RunResult broken = RunHost("--loose --game " + game.string() + " --fps 0 --frames 20");
    EXPECT_EQ(broken.status, 1) << broken.output;
    EXPECT_THAT(broken.output, HasSubstr("the game did not start"));

    for (const char* option : {"--loose --game ", "--assets "})
    {
        const RunResult missing = RunHost(std::string(option) + (game / "nothing").string());
        EXPECT_EQ(missing.status, 1) << missing.output;
        EXPECT_THAT(missing.output, HasSubstr("no game scripts in")) << option;
    }
    std::filesystem::remove_all(game);
}

} // namespace
