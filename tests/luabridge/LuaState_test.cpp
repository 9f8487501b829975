// The Lua state host: its bootstrap, the module loader over the package
// files, the replaced globals and the Debug table with what they log, the
// logged and unlogged protected calls.
#include "luabridge/LuaException.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/native/PackageFileExports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using LogLine = std::pair<Ostrel::LogType, std::string>;
constexpr Ostrel::LogType kError = Ostrel::LogType::Error;
constexpr Ostrel::LogType kWarning = Ostrel::LogType::Warning;
constexpr Ostrel::LogType kLog = Ostrel::LogType::Log;

// Runs a real LuaState over a package folder written for each test, and collects log lines in
// m_logs. Tests run Lua text through Run or call the host directly, then compare the stack and the
// lines returned by TakeLogs. SetUp has to mount the folder and set the base directory before it
// makes the host, and TearDown undoes this in its own order.
class LuaStateHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder carries the test's name, so tests do not share files. For a parameterized
        // test the name holds a slash, which makes the folder a nested one.
        m_root = fs::path(::testing::TempDir()) /
                 ("kt_lua_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by an interrupted run would change results; a leftover Lua/types folder, for
        // example, would let the first Preload succeed.
        fs::remove_all(m_root);
        // The module returns its own chunk name and arguments, so a test can see what the loader
        // passed in.
        Write("Lua/a/b/c.lua", "return { source = debug.getinfo(1, 'S').source, args = { ... } }");
        Write("Lua/bad.lua", "error('boom in file')");
        Write("Lua/broken.lua", "this is not lua");
        Write("Lua/values.lua", "return 1, 2, 3");
        // Package layers outlive a single host, so those of earlier tests are removed before this
        // folder becomes the layer.
        exp_af_RemoveAllPackageLayers();
        ASSERT_NE(exp_af_InitPackageLayer(0, m_root.string().c_str(), 1), 0);
        LuaStatic::SetBaseDir(MakeKTString("Lua"));
        m_host = std::make_unique<LuaState>();
        L = m_host->L();
        Ostrel::Engine::Instance(); // this thread is the main thread: messages arrive at once
        Ostrel::EngineLog::SetEchoToStderr(false);
        // The handler captures this, so it must be removed before the fixture is destroyed.
        m_logHandler = Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type)
            { m_logs.emplace_back(type, condition); });
    }

    void TearDown() override
    {
        // Removed before the host closes, so lines logged during closing do not reach m_logs.
        Ostrel::EngineLog::RemoveHandler(m_logHandler);
        Ostrel::EngineLog::SetEchoToStderr(true);
        m_host.reset();
        LuaStatic::SetBaseDir(nullptr);
        exp_af_RemoveAllPackageLayers();
        fs::remove_all(m_root);
    }

    void Write(const std::string& relative, const std::string& content)
    {
        const fs::path file = m_root / relative;
        fs::create_directories(file.parent_path());
        // Binary mode keeps CR LF and compiled bytes as given, and the temporary stream closes at
        // the end of the statement, so the file is complete when Lua reads it.
        std::ofstream(file, std::ios::binary) << content;
    }

    // Runs chunk in protected mode: "ok", or the error text.
    std::string Run(const std::string& chunk)
    {
        if (LuaDLL::luaL_dostring(L, chunk) == LUA_OK)
        {
            // Clears the whole stack, not just the chunk's results. A test that keeps a base value
            // on the stack must push it after its last Run.
            LuaDLL::lua_settop(L, 0);
            return "ok";
        }
        std::string error = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_settop(L, 0);
        return error;
    }

    // Hands the lines over and empties the list, so each check sees only what was logged since the
    // previous one.
    std::vector<LogLine> TakeLogs() { return std::exchange(m_logs, {}); }

    fs::path m_root;
    int m_logHandler = 0;
    std::vector<LogLine> m_logs;
    std::unique_ptr<LuaState> m_host;
    // Borrowed from m_host; it is no longer usable once the host is closed or reset.
    lua_State* L = nullptr;
};

TEST_F(LuaStateHost, BootstrapInstallsFlagGlobalsDebugTableAndLoader)
{
    EXPECT_EQ(LuaDLL::lua_gettop(L), 0);
    LuaDLL::lua_getfield(L, LUA_REGISTRYINDEX, "HOSTBRIDGE LOADED");
    EXPECT_TRUE(LuaDLL::lua_isboolean(L, -1) && LuaDLL::lua_toboolean(L, -1));
    LuaDLL::lua_settop(L, 0);
    // The name is passed to assert as its message, so a failure says which function is absent.
    EXPECT_EQ(Run("for _, name in ipairs({'print', 'warn', 'loadfile', 'dofile', 'createhltable', "
                  "    'hl_index', 'hl_newindex', 'hlmt_index', 'hlmt_newindex'}) do "
                  "  assert(type(_G[name]) == 'function', name) "
                  "end "
                  "for _, name in ipairs({'GetObjectCount', 'LogError', 'LogWarning', 'LogInfo', "
                  "'LogErrorCode'}) do "
                  "  assert(type(Debug[name]) == 'function', name) "
                  "end "
                  "assert(Debug.GetObjectCount() == 0)"),
              "ok");
    // The loader comes first; the four standard searchers follow in order,
    // so a module in package.preload is still found after the loader's miss.
    EXPECT_EQ(Run("assert(#package.searchers == 5) "
                  "package.preload['pre.loaded'] = function() return 'preloaded' end "
                  "assert(require('pre.loaded') == 'preloaded')"),
              "ok");
    EXPECT_EQ(m_host->Debug_funcs.size(), 5u);
}

TEST_F(LuaStateHost, LoaderReadsModulesUnderTheBaseFolder)
{
    // Dots become folders under the base directory: a.b.c is read from Lua/a/b/c.lua. The leading
    // @ in the chunk name marks a file, which is why errors show the path rather than quoted
    // source text. The module also receives its own name as first argument.
    EXPECT_EQ(Run("local m = require('a.b.c') "
                  "assert(m.source == '@Lua/a/b/c.lua', m.source) "
                  "assert(m.args[1] == 'a.b.c') "
                  "assert(package.loaded['a.b.c'] == m)"),
              "ok");
    const std::string missing = Run("require('no.such')");
    EXPECT_NE(
        missing.find("module 'no.such' not found:loader failed to read file with path: Lua/no/such.lua"),
        std::string::npos)
        << missing;
    // The preload searcher's line shows that a miss in the loader does not end the search.
    EXPECT_NE(missing.find("no field package.preload['no.such']"), std::string::npos) << missing;
    // A load error is the loader's message too, so require goes on searching.
    const std::string broken = Run("require('broken')");
    EXPECT_NE(broken.find("module 'broken' not found:Lua/broken.lua:1: syntax error near 'is'"),
              std::string::npos)
        << broken;
    EXPECT_TRUE(TakeLogs().empty());
}

TEST_F(LuaStateHost, PrintAndWarnLogTabSeparatedTexts)
{
    // Each chunk must give exactly one line, compared in full. Texts are joined by tabs with nil
    // written out, and print without arguments still logs the bare prefix.
    struct Case
    {
        const char* chunk;
        LogLine expected;
    } const cases[] = {
        {"print(1, nil, 'x')", {kLog, "LUA: 1\tnil\tx"}},
        {"print()", {kLog, "LUA: "}},
        {"print(1.5, true, setmetatable({}, {__tostring = function() return 'T' end}))",
         {kLog, "LUA: 1.5\ttrue\tT"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(c.chunk), "ok");
        EXPECT_EQ(TakeLogs(), std::vector<LogLine>{c.expected}) << c.chunk;
    }

    // warn is called from a named local function so that the traceback has a caller to show
    // besides warn itself.
    EXPECT_EQ(Run("local function caller() warn('a', 2) end caller()"), "ok");
    std::vector<LogLine> logs = TakeLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, kWarning);
    EXPECT_EQ(logs[0].second.rfind("LUA: a\t2\nstack traceback:\n\t[C]: in function 'warn'", 0), 0u)
        << logs[0].second;
    EXPECT_NE(logs[0].second.find("in local 'caller'"), std::string::npos) << logs[0].second;

    // A tostring that returns no text is reported and skipped.
    EXPECT_EQ(Run("local real = tostring tostring = function(v) if v == 'bad' then return {} end return "
                  "real(v) end "
                  "print('a', 'bad', 'b') warn('bad') tostring = real"),
              "ok");
    logs = TakeLogs();
    // Two pairs: the error about the missing text comes first, then the line that was still
    // logged. The skipped text leaves its place empty, hence the two tabs between a and b.
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_EQ(logs[0],
              LogLine(kError, "LuaError: lua print return null....  *******************************"));
    EXPECT_EQ(logs[1], LogLine(kLog, "LUA: a\t\tb"));
    EXPECT_EQ(logs[2],
              LogLine(kError, "LuaError: lua warn return null....  *******************************"));
    EXPECT_EQ(logs[3].second.rfind("LUA: \nstack traceback:", 0), 0u);

    // An error inside tostring reaches print's caller.
    EXPECT_NE(Run("print(setmetatable({}, {__tostring = function() error('no text') end}))").find("no text"),
              std::string::npos);
    EXPECT_TRUE(TakeLogs().empty());
}

TEST_F(LuaStateHost, DofileAndLoadfileUseThePathAsGiven)
{
    // The path includes Lua/ because these functions do not prepend the base folder as require
    // does. All three results of dofile come through, and loadfile reports a missing file by
    // returning nil and a message instead of raising.
    EXPECT_EQ(Run("assert(select('#', dofile('Lua/values.lua')) == 3) "
                  "local f = loadfile('Lua/values.lua') assert(select(3, f()) == 3) "
                  "local chunk, message = loadfile('Lua/missing.lua') "
                  "assert(chunk == nil and message == "
                  "  'loadfileFromAssetsPath failed to read file with path: Lua/missing.lua', message) "
                  "assert(loadfile('Lua/values.lua', 't')) "), // a second argument is not the path
              "ok");
    EXPECT_TRUE(TakeLogs().empty());

    // A path holding NUL is refused rather than cut short at the NUL.
    EXPECT_EQ(Run("local chunk, message = loadfile('Lua/values.lua\\0.txt') "
                  "assert(chunk == nil) "
                  "assert(message == 'loadfileFromAssetsPath failed to read file with path: "
                  "Lua/values.lua\\0.txt')"),
              "ok");
    const std::vector<LogLine> refused = {
        {kWarning, "refused package path with a NUL character: Lua/values.lua"}};
    EXPECT_EQ(TakeLogs(), refused);

    struct Case
    {
        const char* chunk;
        const char* error; // dofile's error, as its caller's pcall sees it
    } const cases[] = {
        {"dofile()", "1 param expected, got 0"},
        {"dofile('Lua/missing.lua')",
         "loadfileFromAssetsPath failed to read file with path: Lua/missing.lua"},
        {"dofile('Lua/bad.lua')", "Lua/bad.lua:1: boom in file"},
        {"dofile('Lua/broken.lua')", "Lua/broken.lua:1: syntax error near 'is'"},
    };
    for (const Case& c : cases)
    {
        // The error is caught inside the chunk and raised again at level 0, which adds no
        // position, so Run returns dofile's text unchanged.
        const std::string chunk =
            std::string("local ok, e = pcall(function() ") + c.chunk + " end) error(e, 0)";
        EXPECT_EQ(Run(chunk), c.error) << c.chunk;
    }
}

// loadfile takes stock Lua's mode and env: the mode refuses a chunk of the
// other kind with Lua's message, and a given env (nil too) becomes the
// chunk's environment.
TEST_F(LuaStateHost, LoadfileHonoursModeAndEnv)
{
    // string.dump gives a compiled chunk. It is handled as bytes with a length, since it may hold
    // zeros, and copied before the stack is cleared.
    ASSERT_EQ(LuaDLL::luaL_dostring(L, "return string.dump(load('return x'))"), LUA_OK);
    const LuaDLL::Bytes dumped = *LuaDLL::lua_tolstring(L, -1);
    LuaDLL::lua_settop(L, 0);
    Write("Lua/env_text.lua", "return x");
    Write("Lua/env_binary.lua", std::string(dumped.begin(), dumped.end()));
    // result turns the outcomes of loadfile into one text: "nil: " for a chunk that was not
    // loaded, "= " for the value it returned, "error: " for one that failed when run.
    ASSERT_EQ(Run("x = 'global' "
                  "function result(f, e) "
                  "  if not f then return 'nil: ' .. e end "
                  "  local ok, v = pcall(f) return (ok and '= ' or 'error: ') .. tostring(v) "
                  "end"),
              "ok");
    // A nil mode accepts both kinds of chunk. For env the number of arguments decides: with 't'
    // alone the chunk reads the global x, but with 't', nil its _ENV is nil and reading x fails. A
    // missing file is reported as such whatever the mode.
    struct Case
    {
        const char* arguments;
        const char* result;
    } const cases[] = {
        {"'Lua/env_text.lua'", "= global"},
        {"'Lua/env_text.lua', nil", "= global"},
        {"'Lua/env_text.lua', 't'", "= global"},
        {"'Lua/env_text.lua', 'bt', {x = 'own'}", "= own"},
        {"'Lua/env_text.lua', nil, {x = 'own'}", "= own"},
        {"'Lua/env_text.lua', 't', nil",
         "error: Lua/env_text.lua:1: attempt to index a nil value (upvalue '_ENV')"},
        {"'Lua/env_text.lua', 'b'", "nil: attempt to load a text chunk (mode is 'b')"},
        {"'Lua/env_binary.lua', 't'", "nil: attempt to load a binary chunk (mode is 't')"},
        {"'Lua/env_binary.lua', 'b', {x = 'own'}", "= own"},
        {"'Lua/env_binary.lua'", "= global"},
        {"'Lua/missing.lua', 't', {}",
         "nil: loadfileFromAssetsPath failed to read file with path: Lua/missing.lua"},
    };
    for (const Case& c : cases)
    {
        // loadfile is the last argument of result, so both its values, nil and the message, are
        // passed on.
        const std::string chunk = std::string("return result(loadfile(") + c.arguments + "))";
        ASSERT_EQ(LuaDLL::luaL_dostring(L, chunk), LUA_OK) << c.arguments;
        EXPECT_EQ(*LuaDLL::lua_tostring(L, -1), c.result) << c.arguments;
        LuaDLL::lua_settop(L, 0);
    }
    // A table in second place is taken as the mode, not as env, and raises an argument error. The
    // position shows the chunk's own text because luaL_dostring uses it as the chunk name.
    EXPECT_EQ(Run("loadfile('Lua/env_text.lua', {})"),
              "[string \"loadfile('Lua/env_text.lua', {})\"]:1: bad argument #2 to 'loadfile' (string "
              "expected, got table)");
    EXPECT_TRUE(TakeLogs().empty());
}

// Script files are taken as Lua's own file loader takes them: a leading
// byte-order mark and a "#" first line are skipped, the line's newline kept
// so that line numbers stay those of the file. Every way in reads alike.
TEST_F(LuaStateHost, ScriptFilesSkipALeadingByteOrderMarkAndHashLine)
{
    // The UTF-8 byte-order mark. Its first byte is 239, the character named in the syntax errors
    // expected below.
    const std::string mark = "\xEF\xBB\xBF";
    ASSERT_EQ(LuaDLL::luaL_dostring(L, "return string.dump(load('return \"compiled\"'))"), LUA_OK);
    const LuaDLL::Bytes dumped = *LuaDLL::lua_tolstring(L, -1);
    const std::string compiled(dumped.begin(), dumped.end());
    LuaDLL::lua_settop(L, 0);
    struct Case
    {
        const char* what;
        std::string content;
        std::string outcome; // "= " and the first result, or the error after the file's path
    } const cases[] = {
        {"mark", mark + "return 'marked'", "= marked"},
        {"hash line", "#!/usr/bin/env lua\nreturn 'hashed'", "= hashed"},
        {"mark and hash line", mark + "#!lua\nreturn 'both'", "= both"},
        {"hash line ended by CR LF", "#!lua\r\nreturn 'crlf'", "= crlf"},
        {"hash line without newline", "#!lua", "= nil"},
        {"mark alone", mark, "= nil"},
        {"empty file", "", "= nil"},
        {"mark inside the file", "local a = 1\n" + mark + "return a", ":2: unexpected symbol near '<\\239>'"},
        {"second mark", mark + mark + "return 1", ":1: unexpected symbol near '<\\239>'"},
        {"hash on a later line", "return 1\n#", ":2: <eof> expected near '#'"},
        {"run-time error after a hash line", "#!lua\n\nerror('on three')", ":3: on three"},
        {"syntax error after mark and hash line", mark + "#!lua\nlocal = 1", ":2: <name> expected near '='"},
        {"compiled chunk after a hash line", "#!lua\n" + compiled, "= compiled"},
        {"compiled chunk after a mark", mark + compiled, "= compiled"},
    };
    // The inner parentheses cut the results to one value and give nil when there are none;
    // tostring called with no argument would raise instead. That is how an empty file comes out as
    // "= nil".
    ASSERT_EQ(Run("function outcome(ok, ...) "
                  "  if ok then return '= ' .. tostring((...)) end "
                  "  return tostring((...)) "
                  "end"),
              "ok");
    const auto outcome = [this](const std::string& chunk)
    {
        const bool ran = LuaDLL::luaL_dostring(L, chunk) == LUA_OK;
        std::string text = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_settop(L, 0);
        // The marker keeps a failure of the surrounding test chunk from passing for an expected
        // outcome.
        return ran ? text : "<not run: " + text + ">";
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A fresh module name for each case, as require would otherwise answer from package.loaded
        // without reading the new file.
        const std::string name = "skip" + std::to_string(n++);
        const std::string path = "Lua/" + name + ".lua";
        Write(path, c.content);
        const std::string expected = c.outcome.starts_with("= ") ? c.outcome : path + c.outcome;
        EXPECT_EQ(outcome("return outcome(pcall(dofile, '" + path + "'))"), expected) << c.what;
        // A syntax error is returned by loadfile as its message and a run-time error is caught by
        // pcall, so both must match the text that dofile raised.
        const std::string loaded = "local f, e = loadfile('" + path + "') if not f then return e end";
        EXPECT_EQ(outcome(loaded + " return outcome(pcall(f))"), expected) << c.what;
        // require stands true for a module that returns nothing, and lists a
        // chunk that does not load among its searchers' messages.
        const std::string required = outcome("return outcome(pcall(require, '" + name + "'))");
        // A search instead of an equality, because require wraps a load error in its own message.
        // With "= nil" expected, "= true" is looked for.
        EXPECT_NE(required.find(expected == "= nil" ? "= true" : expected), std::string::npos)
            << c.what << ": " << required;
    }
    EXPECT_TRUE(TakeLogs().empty());

    // Texts loaded as strings are Lua's own and keep every byte.
    EXPECT_EQ(Run("assert(not load('\\239\\187\\191return 1')) "
                  "assert(not load('#!lua\\nreturn 1'))"),
              "ok");
    EXPECT_FALSE(m_host->DoString(mark + "return 1", false));
    EXPECT_FALSE(m_host->DoString("#!lua\nreturn 1", false));
}

TEST_F(LuaStateHost, DebugTableLogs)
{
    // The code must convert to a number, or nothing is logged: '12' does, nil does not. 1.5 has no
    // integer value and is logged as 0. An info that is absent or has no text becomes null, and
    // the other functions drop a value without text.
    struct Case
    {
        const char* chunk;
        std::vector<LogLine> logs;
    } const cases[] = {
        {"Debug.LogErrorCode(12, 'bad')", {{kWarning, "LuaErrorCode: 12,info:bad"}}},
        {"Debug.LogErrorCode(12)", {{kWarning, "LuaErrorCode: 12,info:null"}}},
        {"Debug.LogErrorCode('12', 3)", {{kWarning, "LuaErrorCode: 12,info:3"}}},
        {"Debug.LogErrorCode(1.5, {})", {{kWarning, "LuaErrorCode: 0,info:null"}}},
        {"Debug.LogErrorCode(nil, 'x')", {}},
        {"Debug.LogWarning('w')", {{kWarning, "LuaWarning: w"}}},
        {"Debug.LogWarning({})", {}},
        {"Debug.LogInfo(5)", {{kLog, "[info] 5"}}},
        {"Debug.LogError(nil)", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(c.chunk), "ok");
        EXPECT_EQ(TakeLogs(), c.logs) << c.chunk;
    }
    // Kept out of the table because LogError appends a traceback, so only the start of the line
    // can be compared.
    EXPECT_EQ(Run("Debug.LogError('e')"), "ok");
    const std::vector<LogLine> logs = TakeLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, kError);
    EXPECT_EQ(logs[0].second.rfind("LuaError: e\nstack traceback:\n\t[C]: in field 'LogError'", 0), 0u)
        << logs[0].second;
}

TEST_F(LuaStateHost, CallLogsFailuresAndRestoresTheStack)
{
    ASSERT_EQ(Run("function fails(x) error('failed with ' .. x) end function twice(x) return x * 2 end"),
              "ok");
    // A base value under every call below; finding 99 at index 1 at the end shows that no call
    // took more than its own function and arguments.
    LuaDLL::lua_pushinteger(L, 99);

    LuaDLL::lua_getglobal(L, "twice");
    LuaDLL::lua_pushinteger(L, 4);
    ASSERT_TRUE(m_host->Call(1, 1));
    EXPECT_EQ(LuaDLL::lua_tointeger(L, -1), 8);
    LuaDLL::lua_pop(L, 1);

    LuaDLL::lua_getglobal(L, "fails");
    LuaDLL::lua_pushstring(L, "x");
    EXPECT_FALSE(m_host->Call(1));
    // After a failure, Call has logged the error and removed it, leaving only the base value.
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
    std::vector<LogLine> logs = TakeLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, kError);
    EXPECT_EQ(logs[0].second.rfind("LuaError: [string \"function fails(x)", 0), 0u) << logs[0].second;
    EXPECT_NE(logs[0].second.find("failed with x\nstack traceback:"), std::string::npos) << logs[0].second;
    EXPECT_NE(logs[0].second.find("in function 'fails'"), std::string::npos) << logs[0].second;

    LuaDLL::lua_getglobal(L, "fails");
    LuaDLL::lua_pushstring(L, "y");
    EXPECT_FALSE(m_host->PCall(1, 0));
    // PCall leaves the error text, traceback included, on the stack and logs nothing, so the
    // caller has to pop it.
    EXPECT_EQ(LuaDLL::lua_gettop(L), 2);
    EXPECT_NE(LuaDLL::lua_tostring(L, -1)->find("failed with y\nstack traceback:"), std::string::npos);
    EXPECT_TRUE(TakeLogs().empty());
    LuaDLL::lua_pop(L, 1);
    EXPECT_EQ(LuaDLL::lua_tointeger(L, 1), 99);
}

// One call of CallGlobal("tick", 1, 1) with the argument 4 over a base value:
// the result, or "failed" and the one logged error.
struct CallGlobalCase
{
    // Becomes part of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    const char* script; // defines or replaces the global tick
    const char* result; // "8", or "failed"
    const char* logged; // fragment of the "LuaError: " line, or ""
};

// Adds the case parameter to the fixture; setup, teardown and logs are those of LuaStateHost.
class LuaStateCallGlobal : public LuaStateHost, public ::testing::WithParamInterface<CallGlobalCase>
{
};

TEST_P(LuaStateCallGlobal, LooksTheGlobalUpAtEachCall)
{
    ASSERT_EQ(Run("function tick(x) return x * 2 end"), "ok");
    const CallGlobalCase& c = GetParam();
    // The first pass runs an empty chunk and expects 4 * 2 = 8. Without it, a lookup kept from the
    // first call could not be told from one made anew at the second.
    for (const char* script : {"", c.script}) // the second call sees the global as the script left it
    {
        ASSERT_EQ(Run(script), "ok");
        // Pushed after Run, which clears the stack. The argument lies there before CallGlobal is
        // given the name, so the function is not below it as it is for Call.
        LuaDLL::lua_pushinteger(L, 99);
        LuaDLL::lua_pushinteger(L, 4);
        const bool called = LuaState::CallGlobal(L, "tick", 1, 1);
        std::string result = "failed";
        if (called)
        {
            result = std::to_string(LuaDLL::lua_tointeger(L, -1));
            // Only a successful call leaves a result to pop; after a failure the stack is already
            // down to the base value.
            LuaDLL::lua_pop(L, 1);
        }
        EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
        EXPECT_EQ(LuaDLL::lua_tointeger(L, 1), 99);
        LuaDLL::lua_settop(L, 0);
        const std::vector<LogLine> logs = TakeLogs();
        // The pass is recognised by its empty script, so a case whose own script is empty would be
        // checked against 8 and its result and logged fields ignored.
        if (*script == '\0')
        {
            EXPECT_EQ(result, "8");
            EXPECT_TRUE(logs.empty());
            continue;
        }
        EXPECT_EQ(result, c.result);
        if (*c.logged == '\0')
        {
            EXPECT_TRUE(logs.empty());
            continue;
        }
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].first, kError);
        EXPECT_EQ(logs[0].second.rfind("LuaError: ", 0), 0u) << logs[0].second;
        EXPECT_NE(logs[0].second.find(c.logged), std::string::npos) << logs[0].second;
        EXPECT_NE(logs[0].second.find("stack traceback:"), std::string::npos) << logs[0].second;
    }
}

// With the argument 4, Replaced gives 4 * 3 = 12 and CallableTable 4 + 1 = 5.
// FoundThroughTheGlobalsIndex gives 8 only if the lookup honours the metatable of _G; a raw read
// would find nil.
INSTANTIATE_TEST_SUITE_P(
    Globals, LuaStateCallGlobal,
    ::testing::Values(
        CallGlobalCase{"Replaced", "function tick(x) return x * 3 end", "12", ""},
        CallGlobalCase{"Removed", "tick = nil", "failed", "attempt to call a nil value (global 'tick')"},
        CallGlobalCase{"NoFunction", "tick = 5", "failed", "attempt to call a number value (global 'tick')"},
        CallGlobalCase{"CallableTable", "tick = setmetatable({}, {__call = function(_, x) return x + 1 end})",
                       "5", ""},
        CallGlobalCase{"Raises", "function tick(x) error('tick failed ' .. x) end", "failed",
                       "tick failed 4\nstack traceback:"},
        CallGlobalCase{"FoundThroughTheGlobalsIndex",
                       "local f = tick tick = nil setmetatable(_G, {__index = function(_, k) return f end})",
                       "8", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LuaStateHost, CallGlobalThrowsWhenTheLookupRaises)
{
    // tick is absent, so looking it up runs __index, which raises. This happens before there is a
    // function to call, and it ends in an exception, not in the logged false of a failing call.
    ASSERT_EQ(Run("setmetatable(_G, {__index = function(_, k) error('no global ' .. k) end})"), "ok");
    LuaDLL::lua_pushinteger(L, 99);
    LuaDLL::lua_pushinteger(L, 4);
    try
    {
        LuaState::CallGlobal(L, "tick", 1, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const LuaException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("unprotected error in call to Lua API (", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("no global tick"), std::string::npos) << e.what();
    }
    // The argument is gone and the base value kept, so a caller that catches the exception finds
    // the same stack as after a failed call.
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
    EXPECT_TRUE(TakeLogs().empty());
    LuaDLL::lua_settop(L, 0);
    ASSERT_EQ(Run("setmetatable(_G, nil)"), "ok");
}

TEST_F(LuaStateHost, DoStringFailsSilentlyOnlyForChunksThatDoNotLoad)
{
    EXPECT_TRUE(m_host->DoString("x = 1 return 1, 2", false));
    EXPECT_EQ(LuaDLL::lua_gettop(L), 0);
    // A chunk that does not load gives false and no log line, even with true as last argument.
    EXPECT_FALSE(m_host->DoString("this is not lua", true));
    EXPECT_EQ(LuaDLL::lua_gettop(L), 0);
    EXPECT_TRUE(TakeLogs().empty());
    // The chunk loads and fails when run, so it is logged. The given name replaces the source text
    // in the position, as [string "named"].
    EXPECT_FALSE(m_host->DoString("error('at run time')", "named", true));
    EXPECT_EQ(LuaDLL::lua_gettop(L), 0);
    const std::vector<LogLine> logs = TakeLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].second.rfind("LuaError: [string \"named\"]:1: at run time\nstack traceback:", 0), 0u)
        << logs[0].second;
}

TEST_F(LuaStateHost, FunctionInfoThroughTheScriptsFormatter)
{
    LuaDLL::lua_pushinteger(L, 5);
    // GetFunctionInfo takes the value off the stack whether or not it is a function; the height of
    // 0 after two calls confirms it.
    EXPECT_EQ(*m_host->GetFunctionInfo(), "not function");
    LuaDLL::lua_getglobal(L, "print");
    EXPECT_EQ(*m_host->GetFunctionInfo(), "failed to call FormatFunctionInfo");
    EXPECT_EQ(LuaDLL::lua_gettop(L), 0);

    // The formatter fails on purpose for the function error, to reach the path where the
    // description itself raises. fails uses level 0, so its message starts with "inner" and has no
    // position.
    ASSERT_EQ(Run("function FormatFunctionInfo(f) "
                  "  if f == error then error('cannot describe') end "
                  "  return 'described ' .. debug.getinfo(f, 'S').what "
                  "end "
                  "function fails() error('inner', 0) end"),
              "ok");
    LuaDLL::lua_getglobal(L, "print");
    EXPECT_EQ(*m_host->GetFunctionInfo(), "described C");
    LuaDLL::lua_getglobal(L, "error");
    EXPECT_NE(m_host->GetFunctionInfo()->find("cannot describe\nstack traceback:"), std::string::npos);
    EXPECT_EQ(LuaDLL::lua_gettop(L), 0);

    LuaDLL::lua_getglobal(L, "fails");
    // One copy is called and used up; the one below stays for the description. After the failure
    // it is still at index 1, with the error text at index 2.
    LuaDLL::lua_pushvalue(L, -1);
    EXPECT_FALSE(m_host->PCallWithFunctionInfo(0, 0));
    ASSERT_EQ(LuaDLL::lua_gettop(L), 2);
    EXPECT_TRUE(LuaDLL::lua_isfunction(L, 1));
    const std::string text = *LuaDLL::lua_tostring(L, 2);
    EXPECT_EQ(text.rfind("inner\nstack traceback:", 0), 0u) << text;
    // The formatter's answer follows the traceback; "described Lua" because fails is a Lua
    // function, where print gave C.
    EXPECT_NE(text.find("\ncallback: described Lua"), std::string::npos) << text;
    EXPECT_TRUE(TakeLogs().empty());
}

TEST_F(LuaStateHost, PreloadRequiresTheFiveValueModules)
{
    // None of the five files exists yet, and the failure gives a single log line.
    EXPECT_FALSE(m_host->Preload());
    EXPECT_EQ(TakeLogs().size(), 1u);
    // The modules set globals and return nothing, so the assert below can tell that each one was
    // run. The earlier failure is not remembered by require, which lets the second Preload succeed
    // on the same host.
    for (const char* name : {"vector2", "vector3", "vector4", "color", "rect"})
        Write(std::string("Lua/types/") + name + ".lua", std::string("loaded_") + name + " = true");
    EXPECT_TRUE(m_host->Preload());
    EXPECT_EQ(
        Run("assert(loaded_vector2 and loaded_vector3 and loaded_vector4 and loaded_color and loaded_rect)"),
        "ok");
}

TEST_F(LuaStateHost, CloseLeavesAnEmptyHost)
{
    // Registration needs the bridge's registry tables; without them it
    // fails cleanly.
    EXPECT_THROW(m_host->RegisterHLFuncs(), std::logic_error);
    LuaStringToTypeMapper::Clear();
    // The table that the refused registration lacked; the same call succeeds once it exists, so
    // the failed attempt left nothing in the way.
    LuaStatic::MakeObjectReferenceTable(L);
    m_host->RegisterHLFuncs();
    m_host->Close();
    EXPECT_EQ(m_host->L(), nullptr);
    // A second Close and clearing the functions of a closed host must both be harmless. TearDown
    // relies on this too, as it resets a host that is already closed.
    m_host->Close();
    m_host->ClearHLFuncs();
}

} // namespace
