// The HTTP transfers of "GameUtil" against the tests' own loopback peer: the
// five URL functions on success, an HTTP error, a refused connection and a
// malformed URL; the multipart forms and headers as the peer received them;
// the argument errors; the local-file read; a request the script built; and
// a game stop while transfers run, after which no callback comes.
#include "host/EntryPointFixture.h"

#include "luabridge/ByteArray.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/WebRequestHostTypes.h"
#include "net/vexo/common/Octets.h"
#include "support/HttpFaultServer.h"
#include "support/NginxServer.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace
{

using ::testing::HasSubstr;
using ::testing::Not;

// Each test runs script chunks in a game whose own functions do nothing, so what happens comes
// from the test. A transfer's callback is usually rec, which leaves its rendered arguments in the
// global got and counts in calls; the C++ side runs frames and polls these globals until the
// answer is there.
class GameUtilHttp : public EntryPointFixture
{
protected:
    // show(...) renders callback arguments: strings quoted with %q, a
    // ByteArray as BA and its quoted bytes, others by tostring.
    static constexpr const char* kGame = R"(
function GetGameDataSendFilter() return {} end
function StartGame() end
function EarlyTickGame() end
function TickGame() end
function LateTickGame() end
function show(...)
    local r, t = table.pack(...), {}
    for i = 1, r.n do
        local v = r[i]
        if type(v) == 'string' then t[i] = string.format('%q', v)
        elseif type(v) == 'userdata' then t[i] = 'BA' .. string.format('%q', v.string)
        else t[i] = tostring(v) end
    end
    return table.concat(t, '|')
end
function rec(...) got = show(...) calls = (calls or 0) + 1 end
)";

    // One peer serves the whole suite: it is up before the first SetUp and is deleted after the
    // last test, so tests must not depend on what another one requested.
    static void SetUpTestSuite() { s_server = new HttpFaultServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        EntryPointFixture::SetUp();
        m_entry = StartGame(kGame);
        // The zero in the middle shows whether a path keeps the length of the bytes: code that
        // took them for a C string would send only "u".
        LuaStatic::AddSceneObject2Lua(wLua::L->L(), std::make_shared<ByteArray>(LuaDLL::Bytes{'u', 0, 'p'}));
        LuaDLL::lua_setglobal(wLua::L->L(), "ba");
    }

    // "ok", or the error text of the chunk.
    std::string Run(const std::string& chunk) const
    {
        // A failing chunk leaves its error value on top of the stack, and the text is copied out
        // before lua_settop(L, 0) frees the slot. The same call drops whatever a successful chunk
        // returned, so each Run starts the next one with an empty stack.
        lua_State* L = wLua::L->L();
        std::string result = "ok";
        if (LuaDLL::luaL_dostring(L, chunk) != LUA_OK)
            result = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_settop(L, 0);
        return result;
    }

    // Runs frames until done() (at most ten seconds of loopback transfers).
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is asked before a frame is run, so one that already holds costs no frame.
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            RunFrames(1);
            // The transfers progress outside this loop; the short sleep gives them time instead of
            // spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so that a condition fulfilled by the last frame counts even when the
        // deadline has passed by then.
        return done();
    }
    // The callback's arguments as show() renders them, once it came.
    std::string Callback()
    {
        // Waits for got to leave nil. A test that makes several calls must therefore set got to
        // nil before each, or this returns the previous answer at once. On a timeout the test is
        // marked failed and the text is "nil".
        EXPECT_TRUE(RunUntil([&] { return Eval("got") != "nil"; })) << LogText();
        return Eval("got");
    }

    // The results of the call by tostring, or its error text.
    std::string EvalGameUtilResult(const std::string& call) const
    {
        lua_State* L = wLua::L->L();
        // tostring turns a boolean result into text that can be read like an error message, so the
        // same stack slot serves both outcomes. The call must return at least one value, because
        // Lua's tostring raises an error when it gets no argument.
        const bool ok = LuaDLL::luaL_dostring(L, "return tostring(" + call + ")") == LUA_OK;
        std::string text = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_settop(L, 0);
        return ok ? text : "error: " + text;
    }

    bool AnyLogContains(std::string_view text) const { return LogText().find(text) != std::string::npos; }

    static std::string Url(const std::string& path) { return s_server->Url(path); }
    // Matches what %q writes only for text without quotes, backslashes, line breaks or control
    // characters, since nothing is escaped here.
    static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

    std::string Scratch(const std::string& name) const { return (m_root / name).string(); }

    static HttpFaultServer* s_server;
    EntryPoint* m_entry = nullptr;
};

HttpFaultServer* GameUtilHttp::s_server = nullptr;

TEST_F(GameUtilHttp, TheUrlFunctionsOnSuccessErrorRefusalAndMalformedUrl)
{
    const std::string path = Scratch("download.bin");
    const std::string ok = Url("/file/5");
    // The token in the query is a marker: the callback must get the URL with it, while the log
    // must not contain the word.
    const std::string missing = Url("/missing?token=secret");
    // A port picked as free has no listener, so the connection is refused rather than answered.
    const std::string dead =
        "http://127.0.0.1:" + std::to_string(NginxServer::FreePort()) + "/x?token=secret";
    const std::string malformed = "not a url?token=secret";
    // The five bytes 0 to 4 as %q writes them; the raw string keeps the backslashes for the
    // comparison with show's text.
    const std::string bytes = R"("\0\1\2\3\4")";

    struct Function
    {
        std::string call; // URL stands for the URL
        // The callback's third argument as show renders it: the path for the download, the name or
        // id for the others.
        std::string handedBack;
        // The last argument on success. "BA" in front marks a ByteArray, quotes alone a Lua string
        // as upLoadFile gives it, and nil is what httpGet hands over.
        std::string successTail;
        // When false, the log line for the HTTP error is simply not looked for.
        bool logsHttpError;
        // "error" means that the call raises a script error, "false" that it returns false and
        // logs a warning.
        std::string malformedResult;
    };
    const Function functions[] = {
        {"GameUtil.downLoadUrl(URL, '" + path + "', rec)", Quoted(path), "BA" + bytes, true, "false"},
        {"GameUtil.upLoadFile(URL, 'nm', ba, rec)", Quoted("nm"), bytes, false, "false"},
        {"GameUtil.httpPost(URL, 'id', 'body', rec)", Quoted("id"), "BA" + bytes, true, "error"},
        {"GameUtil.httpPostForm(URL, 'id', {a = '1'}, rec)", Quoted("id"), "BA" + bytes, true, "false"},
        {"GameUtil.httpGet(URL, 'id', rec)", Quoted("id"), "nil", true, "false"},
    };
    enum Outcome
    {
        Success,
        HttpError,
        Refused,
        Malformed
    };
    for (const Function& f : functions)
    {
        for (const Outcome outcome : {Success, HttpError, Refused, Malformed})
        {
            const std::string url = outcome == Success     ? ok
                                    : outcome == HttpError ? missing
                                    : outcome == Refused   ? dead
                                                           : malformed;
            std::string call = f.call;
            // The search is case-sensitive, so in "GameUtil.downLoadUrl(URL, ..." it skips the
            // "Url" of the function name and replaces the argument.
            call.replace(call.find("URL"), 3, "'" + url + "'");
            SCOPED_TRACE(call);
            // Log and globals are reset for every combination; otherwise a warning or an answer of
            // the previous one could satisfy the checks below.
            m_logs.clear();
            ASSERT_EQ(Run("got, calls = nil, 0"), "ok");
            const std::string result = EvalGameUtilResult(call);
            if (outcome == Malformed)
            {
                if (f.malformedResult == "error")
                {
                    EXPECT_THAT(result, HasSubstr("could not be parsed"));
                }
                else
                {
                    EXPECT_EQ(result, "false");
                    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, {"could not be parsed", "not a url"}));
                }
                // A few frames give a wrongly started transfer the chance to call back; got has to
                // stay nil.
                RunFrames(3);
                EXPECT_EQ(Eval("got"), "nil");
                EXPECT_THAT(LogText(), Not(HasSubstr("secret")));
                continue;
            }
            EXPECT_EQ(result, "true");
            // Success and failure share this part: URL and handed-back value come unchanged in
            // both, so a script can tell which request was answered.
            const std::string head = Quoted(url) + "|" + f.handedBack + "|";
            const std::string got = Callback();
            switch (outcome)
            {
            case Success:
                EXPECT_EQ(got, "true|" + head + f.successTail);
                break;
            case HttpError:
                EXPECT_EQ(got, "false|" + head + Quoted("HTTP error 404"));
                break;
            default:
                // The wording of a refused connection is left open. It only has to be a string,
                // which the opening quote shows, and not an empty one.
                EXPECT_THAT(got, ::testing::StartsWith("false|" + head + "\""));
                EXPECT_NE(got, "false|" + head + "\"\"");
                break;
            }
            // Frames after the answer would reveal a second call of the same callback.
            RunFrames(3);
            EXPECT_EQ(Eval("calls"), "1");
            if (outcome == HttpError && f.logsHttpError)
            {
                // The reference points into the array, so its address tells the download from the
                // rest. The download's line ends in "  download error:True  HTTP error 404", the
                // others' in "  http error:True  HTTP error 404 404", and both name the URL
                // without its query.
                const std::string kind = &f == &functions[0] ? "  download error:" : "  http error:";
                const std::string code = &f == &functions[0] ? "" : " 404";
                EXPECT_TRUE(
                    Logged(Ostrel::LogType::Log, {Url("/missing") + kind + "True  HTTP error 404" + code}))
                    << LogText();
            }
            EXPECT_FALSE(AnyLogContains("secret")) << LogText();
        }
    }
    // Read after all outcomes: the success came first and the failures used the same path, so this
    // also shows that none of them emptied or replaced the file. The explicit length 5 is needed
    // because the literal begins with a zero byte.
    std::ifstream file(path, std::ios::binary);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), std::string("\0\1\2\3\4", 5));
}

TEST_F(GameUtilHttp, FormsAndHeadersReachThePeer)
{
    const std::uint8_t raw[] = {'o', 'c', 't'};
    auto octets = std::make_shared<VEXO::Common::Octets>(std::span<const std::uint8_t>(raw));
    LuaStatic::AddSceneObject2Lua(wLua::L->L(), octets);
    LuaDLL::lua_setglobal(wLua::L->L(), "oct");

    // The peer answers here with the request it received, so the response body is the raw text of
    // the request line, headers and body.
    const std::string echo = "'" + Url("/echo") + "'";
    ASSERT_EQ(
        Run("GameUtil.upLoadFile(" + echo + ", 'nm', ba, function(ok, url, name, text) got = text end)"),
        "ok");
    const std::string upload = Callback();
    EXPECT_THAT(upload, HasSubstr("POST /echo HTTP/1.1"));
    EXPECT_THAT(upload, HasSubstr("multipart/form-data"));
    EXPECT_THAT(upload, HasSubstr("name=\"Name\"\r\n\r\nuploadfile\r\n"));
    // The lengths 11 and 9 are those of the literals; the second needs its length, since a zero
    // byte would end the string after "u".
    EXPECT_THAT(upload, HasSubstr(std::string("name=\"post\"", 11)));
    EXPECT_THAT(upload, HasSubstr(std::string("\r\n\r\nu\0p\r\n", 9)));

    // The doubled backslash leaves \0 for Lua to read, which makes a real zero byte in the body.
    // The number 2 as a header value has to arrive as the text "2".
    ASSERT_EQ(Run("got = nil GameUtil.httpPost(" + echo +
                  ", 'id', 'raw\\0body', function(ok, url, id, b) got = b.string end,"
                  " {['X-Id'] = '7', ['X-Two'] = 2})"),
              "ok");
    const std::string post = Callback();
    EXPECT_THAT(post, HasSubstr("POST /echo HTTP/1.1\r\n"));
    EXPECT_THAT(post, HasSubstr("X-Id: 7\r\n"));
    EXPECT_THAT(post, HasSubstr("X-Two: 2\r\n"));
    EXPECT_THAT(post, ::testing::EndsWith(std::string("\r\n\r\nraw\0body", 12)));

    // A fifth argument that is not a table counts as no headers, and the request still goes out.
    // The missing X-Id shows that headers do not carry over from the previous call.
    ASSERT_EQ(Run("got = nil GameUtil.httpPost(" + echo +
                  ", 'id', ba, function(ok, url, id, b) got = b.string end, 'not a table')"),
              "ok");
    const std::string plain = Callback();
    EXPECT_THAT(plain, Not(HasSubstr("X-Id")));
    EXPECT_THAT(plain, ::testing::EndsWith(std::string("\r\n\r\nu\0p", 7)));

    // One field for each kind of item: string, number, ByteArray and Octets send their content.
    // Another userdata such as io.stdout becomes an empty field, whereas a table as item is an
    // error, as ArgumentErrors shows.
    ASSERT_EQ(Run("got = nil GameUtil.httpPostForm(" + echo +
                  ", 'id', {txt = 'a', num = 5, bin = ba, oct = oct, other = io.stdout},"
                  " function(ok, url, id, b) got = b.string end)"),
              "ok");
    const std::string form = Callback();
    EXPECT_THAT(form, HasSubstr("name=\"txt\"\r\n\r\na\r\n"));
    EXPECT_THAT(form, HasSubstr("name=\"num\"\r\n\r\n5\r\n"));
    EXPECT_THAT(form, HasSubstr(std::string("\r\n\r\nu\0p\r\n", 9)));
    EXPECT_THAT(form, HasSubstr("\r\n\r\noct\r\n"));
    EXPECT_THAT(form, HasSubstr("name=\"other\"\r\n\r\n\r\n"));

    // A header the engine refuses refuses the request.
    m_logs.clear();
    // The line break in the value would otherwise begin a second header, X-B. The refusal shows as
    // a false result and a warning naming the header, not as a script error.
    EXPECT_EQ(
        EvalGameUtilResult("GameUtil.httpPost(" + echo + ", 'id', 'b', rec, {['X-A'] = 'b\\r\\nX-B: c'})"),
        "false");
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, {"Invalid HTTP header \"X-A\""}));
}

TEST_F(GameUtilHttp, ADownloadThatCannotBeWrittenStillHandsBackItsBytes)
{
    // A plain file where the folder belongs.
    std::ofstream(Scratch("blocker")) << "x";
    // The parent of this path is a plain file, so the folder for the download cannot exist or be
    // created.
    const std::string path = Scratch("blocker/d.bin");
    const std::string url = Url("/file/3");
    ASSERT_EQ(Run("GameUtil.downLoadUrl('" + url + "', '" + path + "', rec)"), "ok");
    // The first argument tells how the transfer went, not the writing: it stays true and the bytes
    // arrive, while the failed write shows only in the warning.
    EXPECT_EQ(Callback(), "true|" + Quoted(url) + "|" + Quoted(path) + R"(|BA"\0\1\2")");
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, {"download exception:", path})) << LogText();
}

TEST_F(GameUtilHttp, AFailingCallbackIsLoggedAndCalledOnce)
{
    // The counter is raised before the error, so it survives the failure and tells how often the
    // callback ran. As got is not set here, the wait below asks for calls.
    ASSERT_EQ(Run("GameUtil.httpGet('" + Url("/file/1") +
                  "', 'id', function() calls = (calls or 0) + 1 error('boom') end)"),
              "ok");
    EXPECT_TRUE(RunUntil([&] { return Eval("calls") == "1"; }));
    RunFrames(3);
    EXPECT_EQ(Eval("calls"), "1");
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {"LuaError: ", "boom"})) << LogText();
}

TEST_F(GameUtilHttp, AnEmptyPostResponseIsAnEmptyByteArrayWithAWarning)
{
    const std::string url = Url("/file/0");
    ASSERT_EQ(Run("GameUtil.httpPost('" + url + "', 'id', 'b', rec)"), "ok");
    // An answer without a body gives a ByteArray of length zero, not nil, so a script can read its
    // string without a check.
    EXPECT_EQ(Callback(), "true|" + Quoted(url) + "|\"id\"|BA\"\"");
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, {"LuaErrorCode: 1," + Url("/file/0")})) << LogText();
}

TEST_F(GameUtilHttp, ArgumentErrors)
{
    // Each chunk is wrong in one or more arguments. Where several are, the expected text shows
    // which check comes first: httpPostForm('u', 'i') lacks both table and function and complains
    // about the table.
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"GameUtil.downLoadUrl(nil, 'p', rec)", "downLoadUrl: #1 param must be string"},
        // Checked before the malformed URL could be refused.
        {"GameUtil.downLoadUrl('not a url', nil, rec)", "downLoadUrl: #2 param must be string"},
        {"GameUtil.downLoadUrl('not a url', 'p', 1)", "downLoadUrl: #3 param must be function"},
        {"GameUtil.upLoadFile({}, 'n', ba, rec)", "upLoadFile: #1 param must be string"},
        {"GameUtil.upLoadFile('u', nil, ba, rec)", "upLoadFile: #2 param must be string"},
        {"GameUtil.upLoadFile('u', 'n', 'text', rec)", "upLoadFile: #3 param must be ByteArray"},
        {"GameUtil.upLoadFile('u', 'n', io.stdout, rec)", "upLoadFile: #3 param must be ByteArray"},
        {"GameUtil.upLoadFile('u', 'n', ba)", "upLoadFile: #4 param must be function"},
        {"GameUtil.httpPost('u', nil, 'b', rec)", "HttpPost:#1 #2 must be a string"},
        {"GameUtil.httpPost('u', 'i', {}, rec)", "HttpPost: #3 param must be ByteArray"},
        {"GameUtil.httpPost('u', 'i', io.stdout, rec)", "HttpPost: #3 param must be ByteArray"},
        {"GameUtil.httpPost('u', 'i', 'b', 'f')", "httpPost: #4 param must be function"},
        {"GameUtil.requestHttpPost('r', 'i', rec)", "RequesthttpPost: #1 param must be OstrelWebRequest"},
        {"GameUtil.requestHttpPost(ba, 'i', rec)", "WebRequest expected, got ByteArray"},
        {"GameUtil.requestHttpPost(WebRequest.WebRequest('http://127.0.0.1:1/'), 'i')",
         "RequesthttpPost: #3 param must be function"},
        {"GameUtil.httpPostForm(1, {}, {}, rec)", "HttpPost:#1 #2 must be a string"},
        {"GameUtil.httpPostForm('u', 'i')", "HttpPostForm: #3 param must be table"},
        {"GameUtil.httpPostForm('u', 'i', 'x', rec)", "HttpPostForm: #3 param must be table"},
        {"GameUtil.httpPostForm('u', 'i', {a = {}}, rec)",
         "HttpPost: #3 param's item must be ByteArray or string"},
        {"GameUtil.httpPostForm('u', 'i', {a = 'x'})", "httpPost: #4 param must be function"},
        {"GameUtil.httpGet(nil, 'i', rec)", "httpGet: param 1 must be string"},
        {"GameUtil.httpGet('u', nil, rec)", "httpGet: param 2 must be string"},
        {"GameUtil.httpGet('u', 'i', 'f')", "httpGet: param 3 must be function"},
        {"GameUtil.LoadTexture(nil, rec)", "LoadTexture: #1 param must be string"},
        {"GameUtil.LoadTexture('p', 'f')", "LoadTexture: param 2 must be function"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Run(c.call), HasSubstr(c.error)) << c.call;
    // Had a refused call started a transfer after all, its rec would set got during these frames.
    RunFrames(3);
    EXPECT_EQ(Eval("got"), "nil");
}

TEST_F(GameUtilHttp, LoadTextureReadsAPresentFileAndReportsAMissingOne)
{
    const std::string present = Scratch("tex.png");
    // The length 5 keeps the zero byte and the x behind it. The content is no real picture, which
    // shows that LoadTexture hands over the file's bytes without decoding them.
    std::ofstream(present, std::ios::binary) << std::string("PNG\0x", 5);
    EXPECT_EQ(EvalGameUtilResult("GameUtil.LoadTexture('" + present + "', rec)"), "true");
    EXPECT_EQ(Callback(), "true|" + Quoted("file://" + present) + "|BA\"PNG\\0x\"");

    const std::string missing = Scratch("missing.png");
    ASSERT_EQ(Run("got = nil"), "ok");
    // A missing file is no failure of the call: it returns true, and the error comes later through
    // the callback, with nil for the bytes.
    EXPECT_EQ(EvalGameUtilResult("GameUtil.LoadTexture('" + missing + "', rec)"), "true");
    EXPECT_EQ(Callback(), "false|" + Quoted("file://" + missing) + "|nil");
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, {"download error:True  Cannot read file: " + missing}))
        << LogText();
}

TEST_F(GameUtilHttp, RequestHttpPostSendsTheScriptsRequest)
{
    const std::string echo = "'" + Url("/echo") + "'";
    // The callback stores show's text and the body separately, because the body is checked piece
    // by piece. Both are set in one call, so body is there as soon as Callback sees got. The id 42
    // is a number here and has to come back as the string "42".
    ASSERT_EQ(Run("r = WebRequest.WebRequest_2(" + echo +
                  ", 'POST') r:SetRequestHeader('X-Script', 'yes') r:SetPostData('scripted')"
                  " n = select('#', GameUtil.requestHttpPost(r, 42, function(ok, url, id, b)"
                  " got = show(ok, url, id) body = b.string end))"),
              "ok");
    EXPECT_EQ(Eval("n"), "0");
    EXPECT_EQ(Callback(), "true|" + Quoted(Url("/echo")) + "|\"42\"");
    EXPECT_THAT(Eval("body"), HasSubstr("X-Script: yes\r\n"));
    EXPECT_THAT(Eval("body"), ::testing::EndsWith("\r\n\r\nscripted"));
    // The routine disposed of it; a GET without SetPostData keeps no body.
    EXPECT_EQ(Eval("r.isDone"), "true");
    ASSERT_EQ(Run("got = nil GameUtil.requestHttpPost(WebRequest.WebRequest(" + echo + "), 'g', rec)"), "ok");
    EXPECT_EQ(Callback(), "true|" + Quoted(Url("/echo")) + "|\"g\"|nil");
}

TEST_F(GameUtilHttp, AStopDuringTransfersMeansNoCallback)
{
    const std::string slow = "'" + Url("/delay/200/3") + "'";
    const std::string slower = "'" + Url("/delay/400/3") + "'";
    // say prints instead of setting a global, so the test can look for it in the trace after the
    // game has stopped without asking the script state.
    ASSERT_EQ(Run("local function say() print('callback came') end "
                  "GameUtil.downLoadUrl(" +
                  slow + ", '" + Scratch("d.bin") +
                  "', say) "
                  "GameUtil.httpGet(" +
                  slow +
                  ", 'id', say) "
                  "GameUtil.httpPost(" +
                  slow +
                  ", 'id', 'b', say) "
                  "r = WebRequest.WebRequest(" +
                  slower + ") GameUtil.requestHttpPost(r, 'id', say)"),
              "ok");
    // The request is fetched while the script state still has it. The shared pointer keeps it
    // alive after the stop, so the test can watch it finish.
    LuaDLL::lua_getglobal(wLua::L->L(), "r");
    const std::shared_ptr<Ostrel::WebRequest> last =
        LuaStatic::CheckHostObj<BoundWebRequest>(wLua::L->L(), -1)->Request();
    LuaDLL::lua_settop(wLua::L->L(), 0);
    RunFrames(1);
    // The stop must hit a running transfer; if the slowest one were already done, the rest would
    // prove nothing.
    ASSERT_FALSE(last->IsDone());
    m_entry->StopGame();
    // The slowest transfer runs to its end; its routine is gone.
    EXPECT_TRUE(RunUntil([&] { return last->IsDone(); }));
    RunFrames(5);
    EXPECT_THAT(Trace(), Not(::testing::Contains(HasSubstr("callback came"))));
}

} // namespace
