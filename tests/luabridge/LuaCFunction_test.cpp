// The error boundary of Lua-facing functions: host exceptions and argument
// errors become Lua errors of the standard shapes with nothing leaked, and
// the protected wrapper turns Lua errors of raw calls into LuaException, also
// those of a global look-up through a strict globals table.
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Puts small native functions into a fresh Lua state and checks what crosses the border in both
// directions. Bodies wrapped by LuaCFunction fail while they hold a counted object; the calling
// chunk must then see the expected error text, and the test an empty stack and a count of zero. In
// the other direction LuaProtectedCall and LuaProtectedGetGlobal run raw Lua calls, whose errors
// must arrive as LuaException with the values below the arguments untouched. Globals set by a test
// last until TearDown closes its state.
class LuaErrorBoundary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = LuaDLL::luaL_newstate();
        LuaDLL::luaL_openlibs(L);
    }
    void TearDown() override { LuaDLL::lua_close(L); }

    // lua_setglobal pops the function that was just pushed, so registering leaves the stack as it
    // was. The later comparisons of the top with 0 depend on that.
    void Register(const char* name, lua_CFunction f)
    {
        LuaDLL::lua_pushcfunction(L, f);
        LuaDLL::lua_setglobal(L, name);
    }

    // The error text of chunk, or "ok" when it runs.
    std::string Run(const char* chunk)
    {
        if (LuaDLL::luaL_dostring(L, chunk) == LUA_OK)
            return "ok";
        // The error value must be convertible to text: the result is dereferenced directly, and
        // lua_tostring gives null for a table or nil. The text is copied out before the pop.
        std::string error = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        return error;
    }

    lua_State* L = nullptr;
};

// An object with a destructor that counts the live instances. Every failing
// body below holds one (and heap objects) when it fails; a raise that
// skipped destructors leaves the count above zero. Lua's longjmp leaves no
// trace that the leak checker could find, so the count is what shows it.
struct Held
{
    // Never reset, so an instance leaked by one case would also fail the comparisons of the cases
    // after it.
    static inline int s_live = 0;
    // Parentheses select the count-and-fill constructor; braces would make a string of two
    // characters. The length 100 and the letter x both appear in expected results below.
    std::string text = std::string(100, 'x');
    Held() { ++s_live; }
    ~Held() { --s_live; }
};

// Control leaves only through the throw, so unwinding has to destroy the counted object, the
// strings and the heap vector.
int ThrowsRuntimeError(lua_State*)
{
    Held held;
    std::vector<std::string> texts{std::string(100, 'a'), std::string(100, 'b')};
    auto owned = std::make_unique<std::vector<int>>(1000);
    // The first three characters of the a-string give "broken aaa", the text the tests look for
    // behind the exception's type name.
    throw std::runtime_error("broken " + texts[0].substr(0, 3));
}

int ChecksNumberAt2(lua_State* L)
{
    const Held held;
    // A failed check leaves from this line with held still alive, so the addition below runs only
    // with a valid number.
    const double value = LuaDLL::luaL_checknumber(L, 2);
    // Adds the 100 characters of held, so a second argument of 2 gives 102.
    LuaDLL::lua_pushnumber(L, value + static_cast<double>(held.text.size()));
    return 1;
}

// A float with an integral value passes, so 2.0 gives 2, but the numeric string '3' is refused,
// although standard Lua would convert it.
int ChecksIntegerAt1(lua_State* L)
{
    const Held held;
    LuaDLL::lua_pushinteger(L, LuaDLL::luaL_checkinteger(L, 1));
    return 1;
}

int ChecksFunctionAt1(lua_State* L)
{
    const Held held;
    // Only the expected type name is handed over; the "got number" half of the message comes from
    // the value at the index.
    if (!LuaDLL::lua_isfunction(L, 1))
        LuaDLL::luaL_typerror(L, 1, "function");
    return 0;
}

int ArgCheckAt3(lua_State* L)
{
    const Held held;
    // The condition is constantly false, so index 3 is reported even for a call without arguments.
    // The message is a temporary string built before the call, and it too must be destroyed when
    // the failure unwinds.
    LuaDLL::luaL_argcheck(L, false, 3, "must be " + held.text.substr(0, 4));
    return 0;
}

int FixedError(lua_State*)
{
    const Held held;
    // This text reaches the script exactly as written, without the chunk name and line that the
    // argument errors carry.
    throw LuaFixedError("SetSoundMute: param 2 must be boolean");
}

int PositionedError(lua_State* L)
{
    const Held held;
    // Placeholders are chosen by number, not by order: {1} takes "second" and {0} takes "first",
    // which gives "second and first" behind the chunk position.
    LuaDLL::luaL_error_kesvo(L, "{1} and {0}", {"first", "second"});
}

int ThrowsInt(lua_State*)
{
    const Held held;
    // An int has no what() text, so the boundary can report no more than "unknown exception" and a
    // traceback.
    throw 42;
}

int Adds(lua_State* L)
{
    // The two checks sit in one expression with unspecified evaluation order, so with two bad
    // arguments either could be reported first. The tests pass good ones.
    LuaDLL::lua_pushnumber(L, LuaDLL::luaL_checknumber(L, 1) + LuaDLL::luaL_checknumber(L, 2));
    return 1;
}

TEST_F(LuaErrorBoundary, FailingBodiesRaiseTheirErrorShapes)
{
    Register("boom", LuaCFunction<&ThrowsRuntimeError>);
    Register("f", LuaCFunction<&ChecksNumberAt2>);
    Register("int", LuaCFunction<&ChecksIntegerAt1>);
    Register("fn", LuaCFunction<&ChecksFunctionAt1>);
    Register("check", LuaCFunction<&ArgCheckAt3>);
    Register("fixed", LuaCFunction<&FixedError>);
    Register("positioned", LuaCFunction<&PositionedError>);
    Register("throwsInt", LuaCFunction<&ThrowsInt>);
    Register("add", LuaCFunction<&Adds>);
    // Allows the same function to be called as a method. In obj:f() the object fills index 1, so
    // the missing value at index 2 is reported to the script as argument #1.
    Run("obj = { f = f }");

    // Lua names a chunk after its source text, so whoever edits a chunk here must edit the quoted
    // name in its expected error too.
    struct Case
    {
        const char* chunk;
        const char* error; // the whole text, or its start for tracebacks
        bool prefixOnly;
    } const cases[] = {
        {"f(1)", "[string \"f(1)\"]:1: bad argument #2 to 'f' (number expected, got no value)", false},
        {"f(1, nil)", "[string \"f(1, nil)\"]:1: bad argument #2 to 'f' (number expected, got nil)", false},
        {"f(1, {})", "[string \"f(1, {})\"]:1: bad argument #2 to 'f' (number expected, got table)", false},
        {"obj:f()", "[string \"obj:f()\"]:1: bad argument #1 to 'f' (number expected, got no value)", false},
        {"int('3')", "[string \"int('3')\"]:1: bad argument #1 to 'int' (number expected, got string)",
         false},
        {"fn(1)", "[string \"fn(1)\"]:1: bad argument #1 to 'fn' (function expected, got number)", false},
        {"check()", "[string \"check()\"]:1: bad argument #3 to 'check' (must be xxxx)", false},
        {"fixed()", "SetSoundMute: param 2 must be boolean", false},
        {"positioned()", "[string \"positioned()\"]:1: second and first", false},
        {"boom()", "std::runtime_error: broken aaa\nstack traceback:\n\t[C]: in function 'boom'", true},
        {"throwsInt()", "unknown exception\nstack traceback:", true},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(c.chunk);
        // A backward search that starts at position 0 can match only at the very beginning, so
        // this is a prefix test. The remaining traceback lines are left uncompared.
        if (c.prefixOnly)
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.chunk << " gave " << error;
        else
            EXPECT_EQ(error, c.error) << c.chunk;
        EXPECT_EQ(LuaDLL::lua_gettop(L), 0) << c.chunk;
        EXPECT_EQ(Held::s_live, 0) << c.chunk;
        // A successful call in the same state shows that the error before it did not leave Lua
        // unusable.
        EXPECT_EQ(Run("assert(add(1, 2) == 3)"), "ok") << "after " << c.chunk;
    }
    // f does not look at its first argument, so nil is accepted there.
    EXPECT_EQ(Run("assert(f(nil, 2) == 102) assert(int(2.0) == 2)"), "ok");
}

TEST_F(LuaErrorBoundary, ErrorsPassThroughPcallAsValues)
{
    Register("boom", LuaCFunction<&ThrowsRuntimeError>);
    // Calling e:find works only on a string, so this also shows that the caught error value is
    // text and not some wrapped object.
    EXPECT_EQ(Run("local ok, e = pcall(boom) "
                  "assert(not ok and e:find('^std::runtime_error: broken aaa'))"),
              "ok");
}

TEST_F(LuaErrorBoundary, ProtectedCallTurnsLuaErrorsIntoLuaException)
{
    // Level 0 stops error from adding a position, so the message is exactly "bad input" further
    // down.
    ASSERT_EQ(Run("function fail(x) error('bad ' .. x, 0) end function twice(x) return x, x * 2 end"), "ok");

    LuaDLL::lua_pushinteger(L, 7); // stays below
    LuaDLL::lua_pushinteger(L, 21);
    // With LUA_MULTRET the call hands back as many results as the body returned, here 2.
    const int results = LuaProtectedCall(L, 1, LUA_MULTRET,
                                         [](lua_State* L)
                                         {
                                             LuaDLL::lua_getglobal(L, "twice");
                                             // The body sees only its own argument, so index 1 is
                                             // the 21 and not the 7 below it. The function must be
                                             // moved under the argument before lua_call.
                                             LuaDLL::lua_insert(L, 1);
                                             LuaDLL::lua_call(L, 1, 2);
                                             return 2;
                                         });
    ASSERT_EQ(results, 2);
    // The two results replaced the argument: 21 and 42 lie directly above the untouched 7.
    EXPECT_EQ(LuaDLL::lua_tointeger(L, 1), 7);
    EXPECT_EQ(LuaDLL::lua_tointeger(L, 2), 21);
    EXPECT_EQ(LuaDLL::lua_tointeger(L, 3), 42);
    LuaDLL::lua_settop(L, 1);

    LuaDLL::lua_pushstring(L, "input");
    try
    {
        LuaProtectedCall(L, 1, 0,
                         [](lua_State* L)
                         {
                             LuaDLL::lua_getglobal(L, "fail");
                             LuaDLL::lua_insert(L, 1);
                             LuaDLL::lua_call(L, 1, 0);
                             return 0;
                         });
        FAIL() << "no exception";
    }
    catch (const LuaException& e)
    {
        EXPECT_STREQ(e.what(), "unprotected error in call to Lua API (bad input)");
    }
    // The failed call consumed its argument and left nothing in its place.
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);

    // An argument check that fails in the body keeps its own C++ type on the way out.
    EXPECT_THROW(LuaProtectedCall(L, 0, 0,
                                  [](lua_State* L) -> int
                                  {
                                      LuaDLL::luaL_checknumber(L, 1);
                                      return 0;
                                  }),
                 LuaArgError);
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    EXPECT_THROW(LuaProtectedCall(L, 0, 0, [](lua_State*) -> int { throw std::out_of_range("x"); }),
                 std::out_of_range);
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
}

TEST_F(LuaErrorBoundary, GlobalLookUpIsProtectedAgainstAStrictGlobalsTable)
{
    ASSERT_EQ(Run("known = 5"), "ok");
    // The strict round must come last: the metatable it sets on _G is not removed again.
    for (const bool strict : {false, true})
    {
        SCOPED_TRACE(strict ? "strict globals" : "plain globals");
        if (strict)
        {
            // Lua consults __index only for absent keys, so known is still found while missing
            // raises the error.
            ASSERT_EQ(Run("setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k, 0) end})"),
                      "ok");
        }
        LuaDLL::lua_pushinteger(L, 7); // stays below
        EXPECT_EQ(LuaProtectedGetGlobal(L, "known"), LUA_TNUMBER);
        EXPECT_EQ(LuaDLL::lua_tointeger(L, -1), 5);
        LuaDLL::lua_pop(L, 1);
        if (strict)
        {
            try
            {
                LuaProtectedGetGlobal(L, "missing");
                FAIL() << "no exception";
            }
            catch (const LuaException& e)
            {
                EXPECT_STREQ(e.what(), "unprotected error in call to Lua API (undeclared missing)");
            }
        }
        else
        {
            // An absent global still pushes a nil, which has to be popped. The throwing look-up in
            // the strict round leaves nothing to pop.
            EXPECT_EQ(LuaProtectedGetGlobal(L, "missing"), LUA_TNIL);
            LuaDLL::lua_pop(L, 1);
        }
        EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
        EXPECT_EQ(LuaDLL::lua_tointeger(L, 1), 7);
        // Removes the 7 so that the next round finds its own at index 1 again.
        LuaDLL::lua_settop(L, 0);
    }
}

} // namespace
