// kthost end to end: the built executable runs the sample game headless, from
// a copy of the packs the build laid out (its run folder) or from its loose
// scripts, from any working folder, runs a named game folder's own scripts,
// quits on SIGINT and SIGTERM, tells what it could not find and which
// settings it read, holds the types reached by reflection only, and exits
// with the documented statuses; in its run folder it updates the sample
// game's resources from version 1 to 3 over loopback nginx, told the versions
// by the test directory server, while the build's packs stay as they were;
// its logs against the test game server stay readable (a missing handler, a
// refused connect); and it prints and logs every dialog, answers it as told
// and ends a run whose update has stopped with status 1.
#include "support/GameServer.h"
#include "support/NginxServer.h"
#include "support/ReadWholeFile.h"
#include "support/RunCommand.h"
#include "support/SampleUpdateServers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace
{

const std::string kHost = std::string(KT_BINARY_DIR) + "/apps/kthost";

RunResult RunHost(const std::string& arguments)
{
    return RunCommand(kHost + " " + arguments);
}

// kthost running while the test talks to it: its output (stdout and stderr)
// comes through a pipe, read with a deadline. Killed if still running at the
// end.
class SpawnedHost
{
public:
    explicit SpawnedHost(const std::string& arguments)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        // The shell replaces itself with kthost, which so gets the signals.
        std::string shell = "/bin/sh", option = "-c", command = "exec " + kHost + " " + arguments;
        char* argv[] = {shell.data(), option.data(), command.data(), nullptr};
        if (posix_spawn(&m_pid, shell.c_str(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_fd = fds[0];
    }

    ~SpawnedHost()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            close(m_fd);
    }

    SpawnedHost(const SpawnedHost&) = delete;
    SpawnedHost& operator=(const SpawnedHost&) = delete;

    // Reads until the output holds text; false at the end of the output or
    // when the time is up first.
    bool WaitFor(std::string_view text, std::chrono::seconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_output.find(text) == std::string::npos)
        {
            if (!ReadSome(deadline))
                return false;
        }
        return true;
    }

    // Sends the signal, reads the rest of the output and waits for the exit
    // (killing kthost when it has not ended within the time).
    RunResult Stop(int signal, std::chrono::seconds timeout)
    {
        kill(m_pid, signal);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (ReadSome(deadline))
        {
        }
        if (std::chrono::steady_clock::now() >= deadline)
            kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, m_output};
    }

    const std::string& Output() const { return m_output; }

private:
    // Appends what is there to read before the deadline; false at the end of
    // the output or when the time is up.
    bool ReadSome(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready = {m_fd, POLLIN, 0};
        if (m_fd < 0 || left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        std::array<char, 4096> buffer{};
        const ssize_t count = read(m_fd, buffer.data(), buffer.size());
        if (count <= 0)
            return false;
        m_output.append(buffer.data(), static_cast<std::size_t>(count));
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_output;
};

// A copy of the sample game under the test folder, fresh for each call.
std::filesystem::path CopySampleGame(const std::string& name)
{
    const std::filesystem::path game = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(game);
    std::filesystem::copy(std::filesystem::path(KT_SOURCE_DIR) / "samples/game", game,
                          std::filesystem::copy_options::recursive);
    return game;
}

// A copy of the packs the build laid out for the sample game under the test
// folder, fresh for each call.
std::filesystem::path CopyBuildPacks(const std::string& name)
{
    const std::filesystem::path assets = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(assets);
    std::filesystem::create_directories(assets);
    std::filesystem::copy(std::filesystem::path(KT_BINARY_DIR) / "game/assets/package", assets / "package",
                          std::filesystem::copy_options::recursive);
    return assets;
}

// The sample game from the build's packs in kthost's own run folder (the
// default), and its loose scripts.
const std::string kSampleGame;
const std::string kLooseSampleGame = std::string(" --loose --game ") + KT_SOURCE_DIR + "/samples/game";

TEST(Kthost, RunsTheSampleGameForAFrameCount)
{
    const std::string packs = " --assets " + CopyBuildPacks("kt_kthost_frame_count_assets").string();
    for (const std::string& game : {kSampleGame, packs, kLooseSampleGame})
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
    // The frame limit is only a bound: at 200 fps it lies far beyond 1.5 s,
    // which leaves a slow (sanitizer) build the frames that the hero's chain
    // of three bundles takes to load.
    const RunResult run = RunHost(kSampleGame + " --quit-after 1.5 --fps 200 --frames 5000");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("asking the host to quit"));
    EXPECT_THAT(run.output, HasSubstr("sample game: quit after"));
    // Its hero came from the pack of bundles through GameUtil.AsyncLoad.
    EXPECT_THAT(run.output, HasSubstr("sample game: loaded arts/hero.rzbext, the hero template \"hero\""));
    // Its hero's animator entered the state of the trigger the script set.
    EXPECT_THAT(run.output, HasSubstr("sample game: the hero entered Jump"));
    // The jump clip's event reached the script's onTrigger listener.
    EXPECT_THAT(run.output, HasSubstr("sample game: the hero's clip says take-off"));
    // A position tween moved it and called its completion function.
    EXPECT_THAT(run.output,
                HasSubstr("sample game: the hero moved to 2.00, 0.00, 0.00 by its position tween"));
    // Its level's floor and wall came from a template of box colliders.
    EXPECT_THAT(run.output, HasSubstr("sample game: the ray down hit Floor at 1.00, 0.00, 1.00 after 5.00"));
    // The floor is ground: its layer keeps its name after the start-up named
    // the UI models' layer.
    EXPECT_THAT(run.output, HasSubstr("sample game: the floor is on the layer \"Terrain\""));
    EXPECT_THAT(run.output, HasSubstr("sample game: the ray ahead hit Wall after 2.50"));
    EXPECT_THAT(run.output, HasSubstr("sample game: playing the effect arts/spark.rzbext as \"fx\""));
}

TEST(Kthost, SampleGameFliesAnOrbFromItsHostLinkedByABeam)
{
    const RunResult run = RunHost(kSampleGame + " --quit-after 2 --fps 200 --frames 5000");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("sample game: the orb flies along an arc from the host"));
    EXPECT_THAT(run.output, HasSubstr("sample game: a beam links the host and the orb"));
    EXPECT_THAT(run.output, HasSubstr("sample game: the orb landed"));
    EXPECT_THAT(run.output, Not(HasSubstr("template beam:")));
    EXPECT_THAT(run.output, Not(HasSubstr("Error:")));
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
         {"--assets", "--loose", "--game", "--run-folder", "--reset-run", "--fps", "--frames", "--quit-after",
          "--restart-after", "--dialog-answer", "--dialog-answer-after", "--help"})
        EXPECT_THAT(run.output, HasSubstr(option));
    // The sample's game server settings and where the update's addresses
    // come from.
    for (const char* setting : {"KT_GAME_SERVER", "KT_GAME_PORT", "KT_GAME_USER", "KT_GAME_PASSWORD",
                                "config/update_entry.xml", "resource_update"})
        EXPECT_THAT(run.output, HasSubstr(setting));
}

TEST(Kthost, UsageErrorsExitWithTwo)
{
    for (const char* arguments :
         {"--bogus", "--fps", "--fps fast", "--frames -3", "--quit-after nan", "--restart-after -1",
          "--dialog-answer", "--dialog-answer ''", "--dialog-answer-after -1", "--reset-run --loose",
          "--run-folder /tmp --assets /tmp"})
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

    std::filesystem::remove_all(game);
}

TEST(Kthost, GameNotFoundNamesThePlacesSearchedAndSuggestsGame)
{
    namespace fs = std::filesystem;
    const fs::path nothing = fs::path(::testing::TempDir()) / "kt_kthost_nothing";
    fs::remove_all(nothing);
    // A game folder with streaming assets but no scripts holds no game.
    const fs::path noScripts = fs::path(::testing::TempDir()) / "kt_kthost_no_scripts";
    fs::remove_all(noScripts);
    fs::create_directories(noScripts / "StreamingAssets/config");
    const struct
    {
        std::string option;
        std::vector<fs::path> searched;
        const char* missing;
    } cases[] = {{"--loose --game " + nothing.string(), {nothing / "Lua"}, "no game scripts in"},
                 {"--assets " + nothing.string(), {nothing / "package/lua.png"}, "no game scripts in"},
                 {"--game " + nothing.string(), {nothing}, "no game folder at"},
                 {"--game " + noScripts.string(),
                  {noScripts / "package/lua.png", noScripts / "Lua"},
                  "holds no game"}};
    for (const auto& c : cases)
    {
        const RunResult missing = RunHost(c.option + " --frames 3 --fps 0");
        EXPECT_EQ(missing.status, 1) << c.option << missing.output;
        EXPECT_THAT(missing.output, HasSubstr(c.missing)) << c.option;
        for (const fs::path& searched : c.searched)
            EXPECT_THAT(missing.output, HasSubstr("  " + searched.string() + "\n"))
                << c.option << missing.output;
        EXPECT_THAT(missing.output, HasSubstr("--game DIR")) << c.option;
        EXPECT_THAT(missing.output, Not(HasSubstr("sample game started"))) << c.option;
    }
    fs::remove_all(noScripts);
}

TEST(Kthost, RunsTheNamedGameFoldersOwnScripts)
{
    namespace fs = std::filesystem;
    // A game folder with its own pack (the scripts of resource version 2,
    // which the build packs for the update server), and one with loose
    // scripts only.
    const fs::path packed = CopyBuildPacks("kt_kthost_packed_game");
    fs::copy_file(fs::path(KT_BINARY_DIR) / "game/update-stage/2/package/lua.png", packed / "package/lua.png",
                  fs::copy_options::overwrite_existing);
    const fs::path loose = CopySampleGame("kt_kthost_loose_game");
    std::ofstream(loose / "Lua/game/resource_version.lua", std::ios::trunc) << "return 7\n";
    const struct
    {
        fs::path game;
        const char* shown;
    } cases[] = {{packed, "sample game: resource version 2"}, {loose, "sample game: resource version 7"}};
    for (const auto& c : cases)
    {
        const RunResult run = RunHost("--game " + c.game.string() + " --frames 12 --fps 0");
        EXPECT_EQ(run.status, 0) << c.game << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.shown)) << c.game << run.output;
        EXPECT_THAT(run.output, Not(HasSubstr("kthost: run folder"))) << c.game;
        // The game's own folder has no use for the run folder.
        EXPECT_EQ(RunHost("--game " + c.game.string() + " --reset-run --frames 12 --fps 0").status, 2)
            << c.game;
    }
    fs::remove_all(packed);
    fs::remove_all(loose);
}

TEST(Kthost, FindsTheSampleGameFromAnyFolder)
{
    // kthost as if built in a folder outside the source tree, run from a
    // working folder without a game.
    const std::filesystem::path elsewhere =
        std::filesystem::path(::testing::TempDir()) / "kt_kthost_elsewhere";
    std::filesystem::remove_all(elsewhere);
    std::filesystem::create_directories(elsewhere / "apps");
    std::error_code error;
    std::filesystem::create_hard_link(kHost, elsewhere / "apps/kthost", error);
    if (error)
        std::filesystem::copy_file(kHost, elsewhere / "apps/kthost");
    for (const char* mode : {"", " --loose"})
    {
        const RunResult run =
            RunCommand("cd " + elsewhere.string() + " && apps/kthost --frames 12 --fps 0" + mode);
        EXPECT_EQ(run.status, 0) << mode << run.output;
        EXPECT_THAT(run.output, HasSubstr("sample game started")) << mode;
    }
    std::filesystem::remove_all(elsewhere);
}

TEST(Kthost, QuitsTheGameOnSigintAndSigterm)
{
    for (const int signal : {SIGINT, SIGTERM})
    {
        SpawnedHost host(kSampleGame + " --quit-after 0 --fps 100");
        ASSERT_TRUE(host.WaitFor("sample game started", std::chrono::seconds(30))) << host.Output();
        const RunResult run = host.Stop(signal, std::chrono::seconds(30));
        EXPECT_EQ(run.status, 0) << signal << run.output;
        EXPECT_THAT(run.output, HasSubstr(signal == SIGINT ? "kthost: SIGINT" : "kthost: SIGTERM"));
        EXPECT_THAT(run.output, HasSubstr("sample game: quit after")) << signal; // Lua OnApplicationQuit
    }
}

TEST(Kthost, FrameLimitBeforeTheGameStartedExitsWithOne)
{
    // The sample game's preload takes a frame for each of its modules.
    const RunResult run = RunHost(kSampleGame + " --frames 1 --fps 0");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("before the game started"));
    EXPECT_THAT(run.output, Not(HasSubstr("sample game started")));
}

TEST(Kthost, ShowsTheSettingsFileAndTheAssetsFolder)
{
    const std::string assets = CopyBuildPacks("kt_kthost_settings_assets").string();
    const std::filesystem::path game = CopySampleGame("kt_kthost_settings_game");
    const std::filesystem::path settings = game / "StreamingAssets/entrypoint/standard.xml";
    const struct
    {
        const char* name;
        bool folder; // a folder where the settings file belongs, else the file
        std::string shown;
    } cases[] = {
        {"a folder for the file", true, "kthost: settings: no entrypoint/standard.xml read from "},
        {"the file", false, "kthost: settings read from " + settings.string() + "\n"},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove_all(settings);
        std::filesystem::create_directories(c.folder ? settings : settings.parent_path());
        if (!c.folder)
            std::ofstream(settings) << "<config RelativeAssetsPath=\"" << assets
                                    << "\" SkipMovie=\"True\" SkipPrologue=\"True\" WriteLogFile=\"True\"/>";
        const RunResult run =
            RunHost(" --assets " + assets + " --game " + game.string() + " --frames 12 --fps 0");
        EXPECT_EQ(run.status, 0) << c.name << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.shown)) << c.name;
        EXPECT_THAT(run.output, HasSubstr("kthost: assets folder " + assets + "\n")) << c.name;
        EXPECT_THAT(run.output, HasSubstr("sample game started")) << c.name;
    }
    std::filesystem::remove_all(game);
    std::filesystem::remove_all(assets);
}

TEST(Kthost, EndsTheRunWhenTheGameDestroysTheEntryObject)
{
    const std::filesystem::path game = CopySampleGame("kt_kthost_entry_destroying_game");
    std::ofstream(game / "Lua/main.lua", std::ios::app) << R"(
local startGame = StartGame
function StartGame()
    startGame()
    package.loaded["Ostrel.Object"].Destroy(SceneObject.Find("EntryPoint"))
end
)";
    const RunResult run = RunHost("--loose --game " + game.string() + " --frames 30 --fps 0");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("kthost: the entry object was destroyed"));
    std::filesystem::remove_all(game);
}

// The application's types reached by the reflection path only are in the
// executable, found by their full name with or without the module.
TEST(Kthost, ReflectionFindsTheApplicationsOwnTypes)
{
    const std::filesystem::path game = CopySampleGame("kt_kthost_reflection_game");
    std::ofstream(game / "Lua/main.lua", std::ios::app) << R"(
local startGame = StartGame
function StartGame()
    startGame()
    for _, name in ipairs({'TestNamespace.TestClass', 'TestNamespace.TestClass , App'}) do
        local ok, result = pcall(function()
            return ReflectionUtils.GetMethodInfo(name, 'StaticEcho'):Invoke('x')
        end)
        print('reflection ' .. name .. ': ' .. tostring(result))
    end
end
)";
    const RunResult run = RunHost("--loose --game " + game.string() + " --frames 30 --fps 0");
    EXPECT_THAT(run.output, HasSubstr("reflection TestNamespace.TestClass: TestClass.StaticEcho x"));
    EXPECT_THAT(run.output, HasSubstr("reflection TestNamespace.TestClass , App: TestClass.StaticEcho x"));
    std::filesystem::remove_all(game);
}

// The sample game told its versions by the tests' directory server: a copy
// of the game whose update entry names the server, with base resources of
// version 1, and a writable copy of the build's assets folder (version 1's
// packs). Both are removed at the end.
class DirServedRun
{
public:
    DirServedRun(const std::string& name, const std::string& versionXml,
                 const std::vector<std::string>& serverOptions = {})
        : m_game(CopySampleGame("kt_kthost_" + name + "_game")),
          m_assets(CopyBuildPacks("kt_kthost_" + name + "_assets"))
    {
        std::ofstream(m_game / "StreamingAssets/res_base/res_base_version.xml", std::ios::trunc)
            << R"(<res_base_version value="1"/>)";
        std::vector<std::string> options{"--mode", "dir", "--version-text", versionXml};
        options.insert(options.end(), serverOptions.begin(), serverOptions.end());
        m_dir = std::make_unique<GameServer>("127.0.0.1", options);
        std::ofstream(m_game / "StreamingAssets/config/update_entry.xml", std::ios::trunc)
            << R"(<update_entry><dir_server><address host="127.0.0.1" port=")" << m_dir->Port()
            << R"("/></dir_server></update_entry>)";
    }
    ~DirServedRun()
    {
        std::filesystem::remove_all(m_game);
        std::filesystem::remove_all(m_assets);
    }
    DirServedRun(const DirServedRun&) = delete;
    DirServedRun& operator=(const DirServedRun&) = delete;

    // kthost's options for the game and its assets, and more.
    std::string Arguments(const std::string& more) const
    {
        return " --assets " + m_assets.string() + " --game " + m_game.string() + " " + more;
    }
    const std::filesystem::path& Assets() const { return m_assets; }
    std::string GameLog() const { return ReadWholeFile(m_assets / "logs/gamelog.txt"); }

private:
    std::filesystem::path m_game;
    std::filesystem::path m_assets;
    std::unique_ptr<GameServer> m_dir;
};

TEST(Kthost, AnAssetsFolderThatCannotBeWrittenEndsTheRunWithOne)
{
    namespace fs = std::filesystem;
    // The build's packs in an assets folder whose expansion folder is a
    // plain file, so the start-up's write probe fails.
    const fs::path assets = CopyBuildPacks("kt_kthost_unwritable_assets");
    std::ofstream(assets / "obb") << "a plain file where the folder belongs";
    const RunResult run = RunHost(" --assets " + assets.string() + " --frames 200 --fps 0");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("The folder " + (assets / "obb").string() + " cannot be written"));
    EXPECT_THAT(run.output, Not(HasSubstr("frame limit"))) << "the run ended at once";
    fs::remove_all(assets);
}

TEST(Kthost, UpdatesTheSampleGameInItsRunFolderFromResourceVersionOneToThree)
{
    namespace fs = std::filesystem;
    const fs::path buildPacks = fs::path(KT_BINARY_DIR) / "game/assets/package";
    const std::string buildScripts = ReadWholeFile(buildPacks / "lua.png");
    ASSERT_FALSE(buildScripts.empty());
    const fs::path run = fs::path(::testing::TempDir()) / "kt_kthost_run_folder";
    fs::remove_all(run);
    const std::string inRun = " --run-folder " + run.string();

    // Made on first use, from the build's packs.
    const RunResult made = RunHost(inRun + " --frames 12 --fps 0");
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_THAT(made.output, HasSubstr("kthost: made the run folder " + run.string()));
    EXPECT_THAT(made.output, HasSubstr("kthost: assets folder " + run.string() + "\n"));
    EXPECT_EQ(ReadWholeFile(run / "package/lua.png"), buildScripts);

    // The build's update server tree on nginx, and the directory server.
    SampleUpdateServers servers("kthost_update", run);
    NginxServer& nginx = servers.Nginx();
    const std::string arguments = inRun + " --quit-after 0.2 --fps 200 --frames 5000";

    const RunResult updated = RunHost(arguments);
    EXPECT_EQ(updated.status, 0) << updated.output;
    EXPECT_THAT(updated.output, HasSubstr("sample game: resource version 3")) << updated.output;
    EXPECT_THAT(updated.output, Not(HasSubstr("Error:")));
    // Only what changed after version 1 was fetched, into the run folder.
    std::vector<std::string> requests = nginx.TakeRequests();
    EXPECT_THAT(requests, Contains(StartsWith("/sample/3/package/lua.png 200")));
    EXPECT_THAT(requests, Contains(StartsWith("/sample/3/package/configs.png 200")));
    EXPECT_THAT(requests, Not(Contains(HasSubstr("/sample/1/"))));
    EXPECT_THAT(requests, Not(Contains(HasSubstr("/sample/2/"))));
    EXPECT_TRUE(fs::is_regular_file(run / "package/configs.png"));
    EXPECT_NE(ReadWholeFile(run / "package/lua.png"), buildScripts);
    // The build's packs are as the build made them.
    EXPECT_EQ(ReadWholeFile(buildPacks / "lua.png"), buildScripts);
    EXPECT_FALSE(fs::exists(buildPacks / "configs.png"));

    // A restart reads the new scripts from the installed packs and fetches
    // nothing again.
    const RunResult restarted = RunHost(arguments);
    EXPECT_EQ(restarted.status, 0) << restarted.output;
    EXPECT_THAT(restarted.output, HasSubstr("sample game: resource version 3")) << restarted.output;
    EXPECT_THAT(restarted.output, Not(HasSubstr("kthost: made the run folder")));
    EXPECT_THAT(nginx.TakeRequests(), Not(Contains(HasSubstr("/package/"))));
    // A reset goes back to the build's packs (and drops the directory
    // server with the rest of the run folder).
    const RunResult reset = RunHost(inRun + " --reset-run --frames 12 --fps 0");
    EXPECT_EQ(reset.status, 0) << reset.output;
    EXPECT_THAT(reset.output, HasSubstr("kthost: made the run folder " + run.string()));
    EXPECT_THAT(reset.output, HasSubstr("sample game: resource version 1")) << reset.output;
    EXPECT_EQ(ReadWholeFile(run / "package/lua.png"), buildScripts);
    EXPECT_FALSE(fs::exists(run / "package/configs.png"));

    fs::remove_all(run);
}

TEST(Kthost, RunsStartingTogetherShareOneNewRunFolder)
{
    namespace fs = std::filesystem;
    const fs::path run = fs::path(::testing::TempDir()) / "kt_kthost_shared_run_folder";
    fs::remove_all(run);
    constexpr int kRuns = 6;
    const RunResult runs =
        RunCommand("for i in $(seq " + std::to_string(kRuns) + "); do (" + kHost + " --run-folder " +
                   run.string() + " --frames 12 --fps 0 >/dev/null 2>&1; echo status $?) & done; wait");
    std::string allSucceeded;
    for (int i = 0; i < kRuns; ++i)
        allSucceeded += "status 0\n";
    EXPECT_EQ(runs.output, allSucceeded);
    EXPECT_EQ(ReadWholeFile(run / "package/lua.png"),
              ReadWholeFile(fs::path(KT_BINARY_DIR) / "game/assets/package/lua.png"));
    // No copy of a run that lost the race is left beside it.
    for (const fs::directory_entry& entry : fs::directory_iterator(run.parent_path()))
        EXPECT_THAT(entry.path().filename().string(), Not(StartsWith(run.filename().string() + ".")));
    fs::remove_all(run);
}

TEST(Kthost, NeverRemovesAFolderItDidNotMakeAsItsRunFolder)
{
    namespace fs = std::filesystem;
    const fs::path foreign = fs::path(::testing::TempDir()) / "kt_kthost_foreign_run_folder";
    fs::remove_all(foreign);
    fs::create_directories(foreign);
    std::ofstream(foreign / "keep.txt") << "mine";
    for (const char* reset : {"", " --reset-run"})
    {
        const RunResult run = RunHost("--run-folder " + foreign.string() + reset + " --frames 12 --fps 0");
        EXPECT_EQ(run.status, 1) << reset << run.output;
        EXPECT_THAT(run.output, HasSubstr("is not a run folder that kthost made")) << reset;
        EXPECT_EQ(ReadWholeFile(foreign / "keep.txt"), "mine") << reset;
    }
    fs::remove_all(foreign);
}

// A newer program than the sample's own (version 100) that may be skipped,
// updated by a message (method "msg"); no resource update is named.
const std::string kNewerProgram =
    R"(<version value="200" compatible_version="100" minimum_resource_version="1">)"
    R"(<update method="msg" url="get the new client"/><description name="0.2.0" content="a newer client"/>)"
    R"(</version>)";

TEST(Kthost, ADialogIsPrintedLoggedAndWaitsUntilTheAnswerGivenIsTaken)
{
    const std::string shown = R"("The newest version is 0.2.0": "a newer client" (buttons: Confirm Cancel))";
    {
        const DirServedRun waiting("dialog_waits", kNewerProgram);
        const RunResult run = RunHost(waiting.Arguments("--fps 200 --frames 200"));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_THAT(run.output, HasSubstr("kthost: dialog " + shown + "\n"));
        EXPECT_THAT(run.output, HasSubstr("kthost: the dialog waits for an answer (--dialog-answer BUTTON"));
        EXPECT_THAT(run.output, Not(HasSubstr("sample game started")));
        EXPECT_THAT(waiting.GameLog(), HasSubstr("[dialog] " + shown));
    }
    {
        const DirServedRun answered("dialog_answered", kNewerProgram);
        const RunResult run =
            RunHost(answered.Arguments("--dialog-answer Later --dialog-answer cancel --dialog-answer-after "
                                       "0.2 --quit-after 0.2 --fps 200 "
                                       "--frames 5000"));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("kthost: dialog " + shown + "\n"));
        EXPECT_THAT(run.output,
                    HasSubstr(R"(kthost: answering the dialog "The newest version is 0.2.0" with Cancel)"));
        EXPECT_THAT(run.output, HasSubstr("sample game started")) << "the update was skipped";
        EXPECT_THAT(run.output, Not(HasSubstr("Exception:"))) << "no resource update named is no error";
    }
}

TEST(Kthost, AStoppedUpdateIsPrintedLoggedAndEndsTheRunWithOne)
{
    const struct
    {
        const char* name;
        std::string versionXml;
        const char* arguments;
        const char* stop; // the stop's text
    } cases[] = {
        {"refused_description", "<broken", "", "The update server reported an error"},
        {"program_update_outside", kNewerProgram, "--dialog-answer Confirm", "get the new client"},
    };
    for (const auto& c : cases)
    {
        const DirServedRun stopping(std::string("stop_") + c.name, c.versionXml);
        const RunResult run =
            RunHost(stopping.Arguments(std::string(c.arguments) + " --fps 200 --frames 5000"));
        const std::string stop = std::string(R"("update": ")") + c.stop + R"(" (no buttons))";
        EXPECT_EQ(run.status, 1) << c.name << run.output;
        EXPECT_THAT(run.output, HasSubstr("kthost: the update has stopped: " + stop + "\n")) << c.name;
        EXPECT_THAT(run.output, HasSubstr("kthost: exit status 1: the update has stopped")) << c.name;
        EXPECT_THAT(run.output, Not(HasSubstr("sample game started"))) << c.name;
        EXPECT_THAT(stopping.GameLog(), HasSubstr("[dialog] the update has stopped: " + stop)) << c.name;
    }
}

TEST(Kthost, ASignalWhileAStoppedUpdateWaitsExitsWithOne)
{
    const DirServedRun stopping("stop_signal", "<broken");
    SpawnedHost host(stopping.Arguments("--dialog-answer-after 60 --fps 100"));
    ASSERT_TRUE(host.WaitFor("kthost: the update has stopped", std::chrono::seconds(30))) << host.Output();
    const RunResult run = host.Stop(SIGINT, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("kthost: SIGINT"));
    EXPECT_THAT(run.output, HasSubstr("kthost: exit status 1: the update has stopped"));
}

// The game log's lines that hold text, without their time stamps.
std::vector<std::string> LogLinesWith(const std::filesystem::path& log, const std::string& text)
{
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        const std::size_t type = line.find(": [");
        if (line.find(text) != std::string::npos)
            lines.push_back(type == std::string::npos ? line : line.substr(type + 2));
    }
    return lines;
}

// Logged in to the test game server, the sample gets a command it ignores
// (101) and one whose handler it does not define (a turn, 27): one warning
// names the missing handler, no error is logged. A refused connect is one
// warning. The network library writes nothing to standard output. The
// walker's steps reach the server as movement commands.
TEST(Kthost, KeepsItsLogsReadableAgainstTheGameServer)
{
    namespace fs = std::filesystem;
    const fs::path assets = CopyBuildPacks("kt_kthost_quiet_assets");
    const fs::path stderrFile = assets / "stderr.txt";
    const fs::path log = assets / "logs/gamelog.txt";
    ::setenv("KT_TEST_PASSWORD", "quiet-pass", 1);
    GameServer server("127.0.0.1", {"--game-data", "6500", "--game-data", "1b000500000001000200",
                                    "--game-data", "1b000600000001000200"});
    // Standard output alone comes through the pipe; stderr goes to a file.
    const auto run = [&](int port)
    {
        return RunCommand("{ KT_GAME_SERVER=127.0.0.1 KT_GAME_PORT=" + std::to_string(port) +
                          " KT_GAME_PASSWORD=quiet-pass " + kHost + " --assets " + assets.string() +
                          " --quit-after 1 --fps 100 2>" + stderrFile.string() + "; }");
    };

    const RunResult online = run(server.Port());
    EXPECT_EQ(online.status, 0) << online.output;
    const std::string shown = ReadWholeFile(stderrFile);
    EXPECT_THAT(shown, HasSubstr("net: logged in"));
    EXPECT_THAT(shown, HasSubstr("sample game: ignores game command 101"));
    // The walker's steps: game data holding a player_move (type 1) that
    // walks (flags 0x80, after the start-of-move command's 0x81).
    EXPECT_EQ(server.WaitLine("RECV 34 1b0100").substr(0, 14), "RECV 34 1b0100");
    EXPECT_THAT(online.output, Not(HasSubstr("Start thread")));
    EXPECT_EQ(
        LogLinesWith(log, "OnObjectTurn"),
        std::vector<std::string>{"[warning] GameUtil: no Lua function OnObjectTurn for game command 27; "
                                 "such commands are dropped"});
    EXPECT_FALSE(fs::exists(assets / "logs/has-error")) << ReadWholeFile(log);

    const RunResult refused = run(NginxServer::FreePort());
    EXPECT_EQ(refused.status, 0) << refused.output;
    EXPECT_THAT(refused.output, Not(HasSubstr("Connect failed")));
    const std::vector<std::string> failed = LogLinesWith(log, "Connect failed");
    ASSERT_EQ(failed.size(), 1u) << ReadWholeFile(log);
    EXPECT_THAT(failed[0],
                HasSubstr("[warning] Connect failed, error code 111 (Connection refused) to 127.0.0.1:"));
    EXPECT_FALSE(fs::exists(assets / "logs/has-error")) << ReadWholeFile(log);
    ::unsetenv("KT_TEST_PASSWORD");
    fs::remove_all(assets);
}

} // namespace
