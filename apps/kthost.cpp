// kthost: runs the host headless on a game. By default it runs the sample
// game from the packs its build laid out (<build>/game/assets/package/*.png),
// mounted by the game core's standard layer stack; kthost never writes into
// that folder but runs on a copy of it, the run folder (<build>/game/run,
// made on first use and made anew when the build's packs change or
// --reset-run asks), which takes the logs and the resource updates. --game
// DIR runs DIR's own game: its packs under DIR/package/ in place, else its
// loose scripts under DIR/Lua/; --assets DIR runs the packs of DIR in place;
// with --loose the game folder's loose scripts are served, for script
// development. The entry component starts the scripts and ticks them every
// frame until the game quits or the frame limit is reached.
//
// The entry component comes up through the whole start-up sequence; the
// platform services it calls (telemetry step codes, the native runtime, the
// screen, the movie player) are echoed to stderr as "[service] call(...)".
// The player's built-in resources (the update's dialogs and texts) are the
// sample game's bundle "launcher" of the build, mounted before the entry
// component comes up. The streaming assets (config/local_version.xml,
// config/update_entry.xml, an optional entrypoint/standard.xml) come from
// the game folder's "StreamingAssets". With --restart-after the game is restarted once in the
// process: a new Lua state and the start-up again, without movies.
//
// For the game, kthost publishes the Lua table KTHost into every Lua state:
// KTHost.Quit() asks the host to quit at the end of the frame, and
// KTHost.QuitAfter holds the seconds given with --quit-after (nil without
// it). SIGINT and SIGTERM ask for the same quit.
//
// Nobody sits at the screen of a headless run: kthost prints every dialog
// that opens (DialogReport) and answers it with the first --dialog-answer
// that names one of its buttons, --dialog-answer-after seconds after it
// opened. A stopped update (a dialog nothing but quitting leads on from)
// ends the run with status 1.
//
// Without --game and --assets kthost runs the sample game of the source tree
// it was built from, with the packs its build laid out, from any working
// folder.
#include "host/EntryPoint.h"
#include "host/KTGame.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/services/ServiceRecorder.h"
#include "registration/LuaStateWiring.h"
#include "resources/BuiltinResources.h"
#include "util/DialogReport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char* kDefaultGame = "samples/game";
constexpr const char* kPackFolder = "package";
constexpr const char* kLuaPack = "package/lua.png";
constexpr const char* kLooseScripts = "Lua";
constexpr const char* kStreamingAssets = "StreamingAssets";
// The run folder's record of the packs it was copied from.
constexpr const char* kRunStamp = "kthost-run.txt";

constexpr const char* Usage = R"(usage: kthost [options]
  --game DIR        the game folder: its StreamingAssets, and its scripts:
                    the packs under DIR/package/ (lua.png, ...) run in
                    place, else the loose scripts under DIR/Lua/; a folder
                    with neither is refused (default: the sample game,
                    samples/game of the working folder, else the one of the
                    source tree the executable was built from, with the
                    packs its build laid out)
  --assets DIR      run the packs of DIR (DIR/package/lua.png) in place; the
                    game folder then gives only its StreamingAssets
  --loose           run the game folder's loose scripts instead of packs
  --run-folder DIR  where the sample game runs (default: game/run of the
                    build folder): a copy of the build's packs, made on first
                    use and anew when the build's packs change; the logs and
                    the resource updates go there, never into the build's
                    own game/assets
  --reset-run       make the run folder anew before the run (back to the
                    build's packs: resource version 1)
  --fps N           target frame rate; 0 runs frames as fast as possible
                    (default: 30)
  --frames N        stop after N frames (default: until the game quits)
  --quit-after S    tell the game to quit after S seconds of game time
                    (KTHost.QuitAfter; the sample game's own default is 5 s,
                    0 keeps it running)
  --restart-after S restart the game once, S seconds of game time after it
                    started: the game is stopped (Lua ReleaseGame), a new Lua
                    state is made and the start-up runs again without movies
  --dialog-answer BUTTON
                    the button to press on a dialog that has it (names as
                    printed, e.g. OK, Cancel, Yes, No, Confirm; any case);
                    give it again for more answers, the first that fits is
                    taken. Without one a dialog with buttons waits.
  --dialog-answer-after S
                    seconds of real time to wait at a dialog before its
                    answer is pressed, or before a stopped update ends the
                    run (default: 0)
  --help            print this text
Every dialog is printed ("kthost: dialog ...") with its title, text and
buttons, and logged. An update that has stopped (a failed stage, a refused
version description) offers nothing but quitting: the run ends with status 1.
The update's addresses: the directory servers are the <address host port>
entries of config/update_entry.xml in the game's StreamingAssets (the
sample's has none: the update stays offline); a file of the same name under
streamingassets/ of the assets or run folder takes its place. The directory
server's version description names the update servers (resource_update
address url) and its version list the resource versions. The base resource
version is StreamingAssets/res_base/res_base_version.xml.
The sample game's scripts read the game server from the environment:
KT_GAME_SERVER (address) and KT_GAME_PORT (port) log it in, as KT_GAME_USER
(default player-one) with the password of KT_GAME_PASSWORD, which is read
from nowhere else; without them it plays offline.
SIGINT (Ctrl-C) and SIGTERM quit the game as KTHost.Quit() does.
Exit status: 0 when the game quits (also on SIGINT or SIGTERM) or the frame
limit is reached after the game started; 1 when the game cannot be found or
started, when its assets folder cannot be written, when the frame limit is
reached before it started, when the entry object is destroyed, or when the
update has stopped (also if the run is then ended by a signal or the frame
limit); 2 for a usage error.
)";

struct Options
{
    fs::path game;   // empty: the first of DefaultGameFolders that holds a game
    fs::path assets; // empty: the game folder's packs, or the run folder
    fs::path runFolder;
    bool resetRun = false;
    bool loose = false;
    int fps = 30;
    std::optional<std::int64_t> frames;
    std::optional<double> quitAfter;
    std::optional<double> restartAfter;
    std::vector<std::string> dialogAnswers;
    double dialogAnswerAfter = 0.0;
    bool help = false;
};

struct UsageError
{
    std::string message;
};

template <class Number> Number ParseNumber(std::string_view option, std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        (std::is_floating_point_v<Number> && !std::isfinite(static_cast<double>(value))))
        throw UsageError{"invalid value '" + std::string(text) + "' for " + std::string(option) +
                         " (expected a number >= 0)"};
    return value;
}

// The folders searched for the game without --game: samples/game of the
// working folder, then the sample game of the source tree this executable
// was built from.
std::vector<fs::path> DefaultGameFolders()
{
    return {fs::absolute(kDefaultGame), fs::path(KT_SAMPLE_GAME_DIR)};
}

// Where a game folder keeps what the run needs: its loose scripts with
// --loose, else the folder itself (its streaming assets).
fs::path GameContent(const fs::path& game, bool loose)
{
    return loose ? game / "Lua" : game;
}

// The game folder: the one given, else the first default that holds a game;
// empty when none does. searched receives every place looked at.
fs::path FindGameFolder(const Options& options, std::vector<fs::path>& searched)
{
    const std::vector<fs::path> candidates =
        options.game.empty() ? DefaultGameFolders() : std::vector<fs::path>{options.game};
    for (const fs::path& game : candidates)
    {
        searched.push_back(GameContent(game, options.loose));
        if (fs::is_directory(searched.back()))
            return game;
    }
    return {};
}

// Says that no game was found: what is missing, every place searched, and
// how to name the game.
void ReportNotFound(std::string_view what, const std::vector<fs::path>& searched, std::string_view hint)
{
    std::cerr << "kthost: " << what << ":\n";
    for (const fs::path& place : searched)
        std::cerr << "  " << fs::absolute(place).string() << "\n";
    std::cerr << "kthost: " << hint << "\n";
}

// The record of the packs a run folder is a copy of: the folder they came
// from and, for each file under its package folder, the path, size and time
// of the last change. A run folder with another record is out of date.
std::string PackStamp(const fs::path& source)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / kPackFolder))
    {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), source).generic_string() + " " +
                            std::to_string(entry.file_size()) + " " +
                            std::to_string(entry.last_write_time().time_since_epoch().count()));
    }
    std::sort(files.begin(), files.end());
    std::string stamp = "a copy of the packs of " + source.string() + "\n";
    for (const std::string& file : files)
        stamp += file + "\n";
    return stamp;
}

// The record a run folder holds; none when it holds none.
std::optional<std::string> ReadRunStamp(const fs::path& run)
{
    std::ifstream file(run / kRunStamp, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A name beside path that only this process uses.
fs::path BesideForThisProcess(const fs::path& path, std::string_view what)
{
    return path.parent_path() /
           (path.filename().string() + "." + std::string(what) + "-" + std::to_string(getpid()));
}

// Makes run a fresh copy of the packs of source, with its record. The copy
// is written beside it and renamed into place, so that runs starting
// together never see half of one; a run that lost the race uses the copy of
// the one that won it.
void MakeRunFolder(const fs::path& source, const fs::path& run, const std::string& stamp)
{
    const fs::path fresh = BesideForThisProcess(run, "new");
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    fs::copy(source / kPackFolder, fresh / kPackFolder, fs::copy_options::recursive);
    std::ofstream record(fresh / kRunStamp, std::ios::binary);
    record << stamp;
    record.close();
    if (!record)
        throw fs::filesystem_error("cannot write", fresh / kRunStamp,
                                   std::make_error_code(std::errc::io_error));
    std::error_code error;
    fs::rename(fresh, run, error);
    if (error)
    {
        fs::remove_all(fresh);
        if (ReadRunStamp(run) != stamp)
            throw fs::filesystem_error("cannot make the run folder", run, error);
    }
}

// Readies the run folder for a run of the packs of source: kept while its
// record matches them, else (and with reset) made anew. A folder that kthost
// did not make is never removed. False (and why, printed) when it cannot.
bool PrepareRunFolder(const fs::path& source, const fs::path& run, bool reset)
{
    try
    {
        const std::string stamp = PackStamp(source);
        // The record is read after the look for the folder: a folder that
        // another run has just put in place is found with its record.
        const bool present = fs::exists(run);
        const std::optional<std::string> held = ReadRunStamp(run);
        if (held == stamp && !reset)
        {
            std::cerr << "kthost: run folder " << run.string() << " (a copy of the packs of "
                      << source.string() << "; --reset-run makes it anew)\n";
            return true;
        }
        if (present)
        {
            if (!held && !(fs::is_directory(run) && fs::is_empty(run)))
            {
                std::cerr << "kthost: " << run.string()
                          << " is not a run folder that kthost made (it holds no " << kRunStamp
                          << "); name another with --run-folder DIR\n";
                return false;
            }
            // Set aside first: of runs starting together, one removes it.
            const fs::path old = BesideForThisProcess(run, "old");
            std::error_code error;
            fs::rename(run, old, error);
            fs::remove_all(old);
        }
        MakeRunFolder(source, run, stamp);
        std::cerr << "kthost: made the run folder " << run.string() << ", a copy of the packs of "
                  << source.string() << " ("
                  << (reset  ? "--reset-run"
                      : held ? "the build's packs have changed"
                             : "first use")
                  << ")\n";
        return true;
    }
    catch (const fs::filesystem_error& error)
    {
        std::cerr << "kthost: cannot make the run folder " << run.string() << ": " << error.what() << "\n";
        return false;
    }
}

// The signal that asked for a quit (SIGINT, SIGTERM), 0 while none has. The
// handler only stores it; the frame loop acts on it.
std::atomic<int> g_quitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "stored from a signal handler");

void StoreQuitSignal(int signal)
{
    g_quitSignal.store(signal, std::memory_order_relaxed);
}

void InstallQuitSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = StoreQuitSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The dialogs of the run: each one printed as it opens, answered with the
// first given answer that names one of its buttons once it has been open
// for the answer time; a stop ends the run after that time.
class HeadlessDialogs
{
public:
    using Clock = std::chrono::steady_clock;

    HeadlessDialogs(std::vector<std::string> answers, double answerAfter)
        : m_answers(std::move(answers)), m_answerAfter(std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(answerAfter)))
    {
        DialogReport::Install([this](const std::shared_ptr<const DialogReport::Dialog>& dialog)
                              { Opened(dialog); });
    }
    ~HeadlessDialogs() { DialogReport::Install({}); }
    HeadlessDialogs(const HeadlessDialogs&) = delete;
    HeadlessDialogs& operator=(const HeadlessDialogs&) = delete;

    // Answers what is due; true when a stop has waited its time and the run
    // is to end.
    bool Step()
    {
        const Clock::time_point now = Clock::now();
        for (auto it = m_open.begin(); it != m_open.end();)
        {
            const DialogReport::Dialog& dialog = *it->dialog;
            const bool due = now - it->openedAt >= m_answerAfter;
            if (!dialog.isOpen())
            {
                it = m_open.erase(it);
                continue;
            }
            if (dialog.stop)
            {
                if (due)
                {
                    std::cerr
                        << "kthost: nothing but quitting leads on from the stopped update; ending the run\n";
                    return true;
                }
                ++it;
                continue;
            }
            const std::string* answer = AnswerFor(dialog);
            if (answer == nullptr)
            {
                // A box without buttons is ended by what raised it.
                if (!it->toldWaiting && !dialog.buttons.empty())
                    std::cerr
                        << (m_answers.empty()
                                ? "kthost: the dialog waits for an answer (--dialog-answer BUTTON gives "
                                  "one)\n"
                                : "kthost: no --dialog-answer names a button of the dialog; it waits\n");
                it->toldWaiting = true;
                ++it;
                continue;
            }
            if (!due)
            {
                ++it;
                continue;
            }
            std::cerr << "kthost: answering the dialog \"" << dialog.title << "\" with " << *answer << "\n";
            dialog.press(*answer);
            it = m_open.erase(it);
        }
        return false;
    }

    // The run's exit status: 1 once the update has stopped (said on
    // stderr), else status.
    int ExitStatus(int status) const
    {
        if (!m_updateStopped)
            return status;
        std::cerr << "kthost: exit status 1: the update has stopped\n";
        return 1;
    }

private:
    struct Open
    {
        std::shared_ptr<const DialogReport::Dialog> dialog;
        Clock::time_point openedAt;
        bool toldWaiting = false;
    };

    void Opened(const std::shared_ptr<const DialogReport::Dialog>& dialog)
    {
        if (dialog->stop)
        {
            m_updateStopped = true;
            std::cerr << "kthost: the update has stopped: " << DialogReport::Describe(*dialog) << "\n";
        }
        else
        {
            std::cerr << "kthost: dialog " << DialogReport::Describe(*dialog) << "\n";
        }
        m_open.push_back({dialog, Clock::now()});
    }

    // The dialog's own name of the first answer that names one of its
    // buttons, or null.
    const std::string* AnswerFor(const DialogReport::Dialog& dialog) const
    {
        for (const std::string& answer : m_answers)
        {
            for (const std::string& button : dialog.buttons)
            {
                if (SameName(answer, button))
                    return &button;
            }
        }
        return nullptr;
    }

    std::vector<std::string> m_answers;
    Clock::duration m_answerAfter;
    std::vector<Open> m_open;
    bool m_updateStopped = false;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "--loose" || arg == "--reset-run")
        {
            (arg == "--help" ? options.help : arg == "--loose" ? options.loose : options.resetRun) = true;
            continue;
        }
        if (arg != "--game" && arg != "--assets" && arg != "--run-folder" && arg != "--fps" &&
            arg != "--frames" && arg != "--quit-after" && arg != "--restart-after" &&
            arg != "--dialog-answer" && arg != "--dialog-answer-after")
            throw UsageError{"unknown option '" + std::string(arg) + "'"};
        if (i + 1 >= argc)
            throw UsageError{"missing value for " + std::string(arg)};
        const std::string_view value = argv[++i];
        if (arg == "--game")
            options.game = std::string(value);
        else if (arg == "--assets")
            options.assets = std::string(value);
        else if (arg == "--run-folder")
            options.runFolder = std::string(value);
        else if (arg == "--fps")
            options.fps = ParseNumber<int>(arg, value);
        else if (arg == "--frames")
            options.frames = ParseNumber<std::int64_t>(arg, value);
        else if (arg == "--quit-after")
            options.quitAfter = ParseNumber<double>(arg, value);
        else if (arg == "--restart-after")
            options.restartAfter = ParseNumber<double>(arg, value);
        else if (arg == "--dialog-answer-after")
            options.dialogAnswerAfter = ParseNumber<double>(arg, value);
        else if (value.empty())
            throw UsageError{"empty value for --dialog-answer"};
        else
            options.dialogAnswers.emplace_back(value);
    }
    if ((options.resetRun || !options.runFolder.empty()) && (options.loose || !options.assets.empty()))
        throw UsageError{
            "the run folder (--run-folder, --reset-run) holds the sample game's packs; it has no use "
            "with --loose or --assets"};
    return options;
}

int QuitBody(lua_State*)
{
    Ostrel::Application::Quit();
    return 0;
}

void PublishHostTable(const Options& options)
{
    LuaProtectedCall(wLua::L->L(), 0, 0,
                     [&options](lua_State* L)
                     {
                         LuaDLL::lua_newtable(L);
                         LuaDLL::lua_pushcfunction(L, LuaCFunction<&QuitBody>);
                         LuaDLL::lua_setfield(L, -2, "Quit");
                         if (options.quitAfter)
                         {
                             LuaDLL::lua_pushnumber(L, *options.quitAfter);
                             LuaDLL::lua_setfield(L, -2, "QuitAfter");
                         }
                         LuaDLL::lua_setglobal(L, "KTHost");
                         return 0;
                     });
}

// Whether the state's globals hold the KTHost table (read raw: no
// metamethod of the globals runs).
bool HasHostTable(lua_State* L)
{
    LuaDLL::lua_pushglobaltable(L);
    LuaDLL::lua_pushstring(L, "KTHost");
    LuaDLL::lua_rawget(L, -2);
    const bool has = LuaDLL::lua_type(L, -1) == LUA_TTABLE;
    LuaDLL::lua_pop(L, 2);
    return has;
}

// The built-in resources of the player, as the engine holds them before
// any game file is read.
bool MountBuiltinResources()
{
    std::ifstream file(KT_BUILTIN_BUNDLE, std::ios::binary);
    if (!file)
        return false;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    return BuiltinResources::MountBundleBytes(bytes, KT_BUILTIN_BUNDLE);
}

// The game folder's streaming assets, else the sample game's.
fs::path StreamingAssetsFolder(const fs::path& game)
{
    std::vector<fs::path> folders = DefaultGameFolders();
    folders.insert(folders.begin(), game);
    for (const fs::path& folder : folders)
    {
        if (fs::is_directory(folder / kStreamingAssets))
            return folder / kStreamingAssets;
    }
    return game / kStreamingAssets;
}

// Tells which settings file the entry component read and which assets
// folder it uses.
void ReportSettings(const EntryPoint& entry)
{
    if (entry.ConfigFilesRead().empty())
        std::cerr << "kthost: settings: no " << entry.ConfigFilePath() << " read from "
                  << Ostrel::Application::StreamingAssetsPath() << ", kthost's own settings hold\n";
    for (const std::string& file : entry.ConfigFilesRead())
        std::cerr << "kthost: settings read from " << file << "\n";
    std::cerr << "kthost: assets folder " << entry.AssetsPath() << "\n";
}

// Makes the entry component on an inactive object, points its settings at
// the assets folder (the game folder with --loose, whose loose files the
// development stack serves) and activates it, which starts the game.
Ostrel::Handle<EntryPoint> CreateEntry(const Options& options)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("EntryPoint");
    object->SetActive(false);
    EntryPoint* entry = object->AddComponent<EntryPoint>();
    entry->m_DevMode = options.loose;
    entry->m_RelativeAssetsPath = fs::absolute(options.loose ? options.game : options.assets).string();
    entry->DetermineRuntimeConfig();
    object->SetActive(true);
    return Ostrel::Handle<EntryPoint>(entry);
}

// Closes the game's Lua state and clears the game core's state; status.
int EndRun(int status)
{
    wLua::L.reset();
    KTGame::ClearStaticState();
    return status;
}

// Picks where the scripts come from once the game folder is known: the
// game folder's loose scripts with --loose; the packs of --assets; a named
// game folder's own packs, else its loose scripts; else the sample game's
// packs of the build, run in the run folder. 0 when there are scripts to
// run, else the exit status (the reason printed).
int ChooseScripts(Options& options, bool gameNamed)
{
    if (options.loose)
        return 0;
    if (gameNamed && options.assets.empty())
    {
        if (fs::is_regular_file(options.game / kLuaPack))
            options.assets = options.game;
        else if (fs::is_directory(options.game / kLooseScripts))
            options.loose = true;
        else
        {
            ReportNotFound(
                "the game folder " + fs::absolute(options.game).string() +
                    " holds no game: neither its packs nor its loose scripts are at",
                {options.game / kLuaPack, options.game / kLooseScripts},
                "name a game folder with --game DIR, or the packs of another folder with --assets DIR");
            return 1;
        }
        if (!options.resetRun && options.runFolder.empty())
            return 0;
        std::cerr << "kthost: the game of " << fs::absolute(options.game).string()
                  << " runs in its own folder; the run folder (--run-folder, --reset-run) holds the sample "
                     "game's packs only\n";
        return 2;
    }
    const bool inRunFolder = options.assets.empty();
    const fs::path packs = inRunFolder ? fs::path(KT_SAMPLE_ASSETS_DIR) : options.assets;
    if (!fs::is_regular_file(packs / kLuaPack))
    {
        ReportNotFound("no game scripts in", {packs / kLuaPack},
                       "name the assets folder with --assets DIR (its packs under DIR/package), or a game "
                       "folder with --game DIR");
        return 1;
    }
    if (!inRunFolder)
        return 0;
    options.assets =
        fs::absolute(options.runFolder.empty() ? fs::path(KT_SAMPLE_RUN_DIR) : options.runFolder);
    return PrepareRunFolder(packs, options.assets, options.resetRun) ? 0 : 1;
}

int Run(Options options)
{
    const bool gameNamed = !options.game.empty();
    std::vector<fs::path> searched;
    options.game = FindGameFolder(options, searched);
    if (options.game.empty())
    {
        ReportNotFound(options.loose ? "no game scripts in" : "no game folder at", searched,
                       options.loose ? "name the game folder with --game DIR (its scripts under DIR/Lua)"
                                     : "name the game folder with --game DIR");
        return 1;
    }
    if (const int status = ChooseScripts(options, gameNamed); status != 0)
        return status;
    InstallQuitSignalHandlers();
    // From the first frame on: the start-up's update raises the first ones.
    HeadlessDialogs dialogs(options.dialogAnswers, options.dialogAnswerAfter);
    // A quit that no script takes (none is loaded while the update runs)
    // ends the process at once, with the run's status.
    EntryPoint::SetProcessExit(
        [&dialogs]
        {
            const int status = dialogs.ExitStatus(Ostrel::Application::ExitStatus());
            std::fflush(nullptr);
            std::_Exit(status);
        });
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.SetClock(std::make_unique<Ostrel::SteadyClock>());
    // The game's layer table, as the player's settings hold it: the sample
    // game's floor is ground for its effects.
    Ostrel::LayerMask::SetLayerName(14, "Terrain");
    // The screen-effect shaders the player ships, as the device runs them.
    Ostrel::Shader::Register("Hidden/Image Effects/Cinematic/QoxBloom");
    Ostrel::Shader::Register("Hidden/Image Effects/FogBlender");
    // The game folder stands for the application's data.
    Ostrel::Application::SetDataPath(fs::absolute(options.game).string());
    Ostrel::Application::SetStreamingAssetsPath(fs::absolute(StreamingAssetsFolder(options.game)).string());
    ServiceRecorder::SetEcho(true);
    if (!MountBuiltinResources())
    {
        std::cerr << "kthost: cannot mount the built-in resources " << KT_BUILTIN_BUNDLE << "\n";
        return 1;
    }

    const Ostrel::Handle<EntryPoint> entry = CreateEntry(options);
    if (!entry || !wLua::L)
    {
        std::cerr << "kthost: the entry component did not come up\n";
        return 1;
    }
    ReportSettings(*entry);
    // The game's main module is first required frames after a Lua state is
    // made, so the table is there before any script of the game runs.
    PublishHostTable(options);
    std::optional<float> startedAt;
    bool restarted = false;
    bool started = false; // Lua StartGame has been reached

    using Clock = std::chrono::steady_clock;
    const Clock::duration period =
        options.fps > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.fps))
            : Clock::duration::zero();
    Clock::time_point nextFrame = Clock::now();
    for (std::int64_t frame = 0; engine.IsRunning() && (!options.frames || frame < *options.frames); ++frame)
    {
        if (period > Clock::duration::zero())
        {
            std::this_thread::sleep_until(nextFrame);
            nextFrame = std::max(nextFrame + period, Clock::now() - period);
        }
        // A quit outside a frame runs at once: Lua OnApplicationQuit, then
        // every object is destroyed and the engine stops.
        if (const int signal = g_quitSignal.exchange(0, std::memory_order_relaxed); signal != 0)
        {
            std::cerr << "kthost: " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ", quitting the game\n";
            Ostrel::Application::Quit();
            break;
        }
        if (!engine.RunFrame() || !engine.IsRunning())
            break;
        if (dialogs.Step())
        {
            Ostrel::Application::Quit();
            break;
        }
        EntryPoint* const running = entry.Get();
        if (running == nullptr)
        {
            std::cerr << "kthost: the entry object was destroyed by the game; no game is left to run\n";
            return EndRun(1);
        }
        started = started || running->IsInited();
        // A restart makes a new state (possibly at the old one's address).
        if (lua_State* L = wLua::Current(); L != nullptr && !HasHostTable(L))
            PublishHostTable(options);
        if (options.restartAfter && !restarted && running->IsInited())
        {
            if (!startedAt)
                startedAt = Ostrel::Time::ScaledTime();
            if (Ostrel::Time::ScaledTime() - *startedAt >= *options.restartAfter)
            {
                restarted = true;
                std::cerr << "kthost: restarting the game\n";
                running->RestartGame([] { std::cerr << "kthost: the game has restarted\n"; });
            }
        }
        if (!running->IsInited() && !running->StartupRoutine().IsRunning())
        {
            std::cerr << "kthost: the game did not start\n";
            return EndRun(1);
        }
    }
    if (engine.IsRunning())
    {
        if (!started)
        {
            std::cerr << "kthost: the frame limit of " << *options.frames
                      << " frames was reached before the game started (Lua StartGame was not called)\n";
            return EndRun(dialogs.ExitStatus(1));
        }
        // The frame limit: quit as the game would (Lua OnApplicationQuit).
        Ostrel::Application::Quit();
    }
    return EndRun(dialogs.ExitStatus(Ostrel::Application::ExitStatus()));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try
    {
        options = ParseOptions(argc, argv);
    }
    catch (const UsageError& error)
    {
        std::cerr << "kthost: " << error.message << "\n" << Usage;
        return 2;
    }
    if (options.help)
    {
        std::cout << Usage;
        return 0;
    }
    LuaStateWiring::Install();
    return Run(options);
}
