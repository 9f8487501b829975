// The native library's Lua extras over stock Lua: the argument type error,
// the protected call with traceback, the vector readers, the userdata lookup
// and the member-access handlers installed by the library set-up.
#include "platform/native/LuaExtras.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Each test gets its own Lua state, with the libraries opened before the traceback call is set up,
// and drives the extras either through Lua chunks or straight from C++. The C++ tests count stack
// slots closely, because the stack is where results and errors are handed over and a stray value
// would shift every later index. Chunks share data through globals, as a local ends with its
// chunk. Fails removes the error it reports, so it leaves the stack as it found it.
class LuaExtras : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        wlua_openlibs(L);
        pcallWithTraceback_init(L);
    }
    void TearDown() override { lua_close(L); }

    // Runs chunk; the test fails with the error text when it does not run.
    void Run(const char* chunk) { ASSERT_EQ(luaL_dostring(L, chunk), LUA_OK) << lua_tostring(L, -1); }

    // Runs chunk and returns its error text ("" when it ran).
    std::string Fails(const char* chunk)
    {
        // Loading and calling both leave exactly one error value on failure, so one pop serves
        // both. A chunk that does not compile is not called.
        if (luaL_loadstring(L, chunk) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        {
            // The text is copied before the pop, after which Lua is free to collect its string.
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        return "";
    }

    lua_State* L = nullptr;
};

// luaL_typerror raises a Lua error and does not come back, so the return is reached just when
// argument 2 is a function.
int ExpectsFunction(lua_State* L)
{
    if (!lua_isfunction(L, 2))
        luaL_typerror(L, 2, "function");
    return 0;
}

TEST_F(LuaExtras, TypeErrorHasTheStandardArgumentShape)
{
    lua_register(L, "f", ExpectsFunction);
    // luaL_loadstring uses the chunk's own text as its name, hence the quoted source. The position
    // is that of the Lua caller, as the C function has no lines of its own.
    EXPECT_EQ(Fails("f(1, nil)"),
              "[string \"f(1, nil)\"]:1: bad argument #2 to 'f' (function expected, got nil)");
    EXPECT_EQ(Fails("f(1, print)"), "");
}

TEST_F(LuaExtras, TracebackCallLeavesResultsOrOneErrorTextWithTraceback)
{
    Run("function ok(a, b) return a + b, a * b end "
        "function bad() error('broken') end "
        "function badTable() error({}) end");

    lua_getglobal(L, "ok");
    lua_pushinteger(L, 3);
    lua_pushinteger(L, 4);
    // The function and its two arguments are replaced by two results: 3 + 4 = 7 and 3 * 4 = 12.
    ASSERT_TRUE(pcallWithTraceback(L, 2, 2));
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tointeger(L, 1), 7);
    EXPECT_EQ(lua_tointeger(L, 2), 12);
    lua_settop(L, 0);

    lua_pushinteger(L, 99); // a value below the call stays untouched
    lua_getglobal(L, "bad");
    ASSERT_FALSE(pcallWithTraceback(L, 0, 1));
    // One error text replaces the function, whatever number of results was asked for: 99 stays in
    // slot 1 and the text is in slot 2.
    ASSERT_EQ(lua_gettop(L), 2);
    const std::string error = lua_tostring(L, -1);
    // rfind with position 0 tests whether the text starts with the given words.
    EXPECT_EQ(error.rfind("[string \"function ok", 0), 0u) << error;
    EXPECT_NE(error.find("broken\nstack traceback:"), std::string::npos) << error;
    EXPECT_NE(error.find("in function 'bad'"), std::string::npos) << error;
    EXPECT_EQ(lua_tointeger(L, 1), 99);
    lua_settop(L, 0);

    // 40 numbers, the function and its two arguments need 43 slots, while Lua promises a C caller
    // just 20 free ones.
    ASSERT_TRUE(lua_checkstack(L, 43)); // deeper than the stack Lua guarantees
    for (int i = 0; i < 40; ++i)
        lua_pushinteger(L, i);
    lua_getglobal(L, "ok");
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    ASSERT_TRUE(pcallWithTraceback(L, 2, LUA_MULTRET));
    // With an open result count the two results follow the 40 numbers: slot 41 holds 1 + 2 = 3 and
    // slot 42 holds 1 * 2 = 2. The failing call below then adds its one text in slot 43.
    EXPECT_EQ(lua_gettop(L), 42);
    EXPECT_EQ(lua_tointeger(L, 40), 39);
    EXPECT_EQ(lua_tointeger(L, 41), 3);
    lua_getglobal(L, "bad");
    ASSERT_FALSE(pcallWithTraceback(L, 0, LUA_MULTRET));
    EXPECT_EQ(lua_gettop(L), 43);
    lua_settop(L, 0);

    lua_getglobal(L, "badTable");
    ASSERT_FALSE(pcallWithTraceback(L, 0, 0));
    ASSERT_EQ(lua_gettop(L), 1);
    // An error value that is a table has no text of its own, so it is turned into Lua's usual
    // "table: " form and the caller still gets a string.
    EXPECT_EQ(std::string(lua_tostring(L, -1)).rfind("table: ", 0), 0u);
}

// A row is matched by position with the Lua list named cases; value is just the label shown on
// failure. The floats are the expected outputs, which are zeros for a refused value.
struct VectorCase
{
    const char* value;
    bool ok;
    float x, y, z, w;
};

TEST_F(LuaExtras, VectorReadersAcceptMarkedTablesOnly)
{
    // The marker is a string in the metatable, so a right-looking table without one is refused.
    // The pieces join into a single line of Lua, so notes belong outside the quotes: a Lua comment
    // inside would swallow the rest of the chunk.
    Run("local function marked(kind, t) return setmetatable(t, {__wlua_sp_type = kind}) end "
        "cases = {"
        "  marked('Vector4', {x = 1, y = 2, z = 3, w = 4}),"
        "  marked('Vector3', {x = 1.5, y = -2, z = 3})," // no w
        "  marked('Vector2', {x = 1, y = 2}),"
        "  marked('Vector3', {x = 1, y = 'two', z = true}),"
        "  marked('Rect', {x = 1, y = 2}),"
        "  {x = 1, y = 2, z = 3},"
        "  setmetatable({}, {__wlua_sp_type = 3}),"
        "  setmetatable({}, {__index = function() error('no metamethods') end, __wlua_sp_type = 'Vector4'}),"
        "  7,"
        "}");
    // The Lua list has nine entries, so the tenth row reads past its end and tests nil. The row
    // with the raising __index shows that fields are read raw: the readers run here outside a
    // protected call, where a raised error would end the process.
    const VectorCase cases[] = {
        {"Vector4 table", true, 1, 2, 3, 4},  {"Vector3 table", true, 1.5f, -2, 3, 0},
        {"Vector2 table", true, 1, 2, 0, 0},  {"non-number fields", true, 1, 0, 0, 0},
        {"Rect marker", false, 0, 0, 0, 0},   {"unmarked table", false, 0, 0, 0, 0},
        {"number marker", false, 0, 0, 0, 0}, {"raising __index", true, 0, 0, 0, 0},
        {"number", false, 0, 0, 0, 0},        {"nil", false, 0, 0, 0, 0},
    };
    lua_getglobal(L, "cases");
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    {
        const VectorCase& c = cases[i];
        SCOPED_TRACE(c.value);
        lua_rawgeti(L, 1, i + 1);
        // Starting from 9 shows that the readers write their outputs even when they refuse a
        // value: the zeros expected then cannot be leftovers.
        float x = 9, y = 9, z = 9, w = 9;
        EXPECT_EQ(wlua_ReadVector4FromLua(L, -1, &x, &y, &z, &w), c.ok);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
        EXPECT_EQ(w, c.w);
        x = y = z = 9;
        // The same value is addressed as slot 2 here and as -1 above, so both kinds of index must
        // work. The size in the marker does not limit the reader: a Vector4 table gives its first
        // three fields, and a Vector2 table gives z as 0.
        EXPECT_EQ(wlua_ReadVector3FromLua(L, 2, &x, &y, &z), c.ok);
        EXPECT_EQ(z, c.z);
        x = y = 9;
        EXPECT_EQ(wlua_ReadVector2FromLua(L, -1, &x, &y), c.ok);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // The list and the value are all that may remain; the readers leave nothing on the stack.
        EXPECT_EQ(lua_gettop(L), 2);
        lua_pop(L, 1);
    }
}

TEST_F(LuaExtras, UserdataLookupFindsOnlyLiveEntriesOfTheWeakTable)
{
    // The second table becomes the metatable of the first, and mode "v" makes its values weak.
    // luaL_ref then pops the table and keeps it alive through the registry.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);

    // The addresses of these two locals serve as distinct keys; the numbers in them are not used.
    int kept = 0, dropped = 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_newuserdata(L, 0);
    lua_pushvalue(L, -1);
    // With the table, the userdata and its copy on the stack, -3 is the table. This call takes the
    // copy and the next one the original, leaving the table on top again.
    lua_rawsetp(L, -3, &kept);
    lua_setglobal(L, "keep"); // held by a global
    lua_newuserdata(L, 0);
    lua_rawsetp(L, -2, &dropped); // held only weakly
    lua_pop(L, 1);
    // A full collection clears the weak entry that nothing else holds. Without it the dropped
    // userdata could still be found.
    lua_gc(L, LUA_GCCOLLECT, 0);

    ASSERT_TRUE(wlua_getUserdataByPtr(L, ref, &kept));
    // A successful lookup pushes the userdata, so the caller has one value to pop.
    ASSERT_EQ(lua_gettop(L), 1);
    lua_getglobal(L, "keep");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    EXPECT_FALSE(wlua_getUserdataByPtr(L, ref, &dropped));
    // LUA_NOREF stands for no table at all, and the lookup must answer false for it. The empty
    // stack below shows that a failed lookup pushes nothing.
    EXPECT_FALSE(wlua_getUserdataByPtr(L, LUA_NOREF, &kept));
    EXPECT_EQ(lua_gettop(L), 0);
}

// A class pair as the registration builds it: Base with a method and a
// property, Derived inheriting through its class table's metatable; the
// class tables are the globals baseTable and derivedTable.
constexpr const char* kClassPair =
    "function createhltable(mt, hlt, hlmt) "
    "  hlt.__index = hl_index(mt, hlt) hlt.__newindex = hl_newindex(mt, hlt) "
    "  hlmt.__index = hlmt_index(mt, hlt) hlmt.__newindex = hlmt_newindex(mt, hlt) "
    "end "
    "store = {} count = 5 "
    "local function class(name, members, base) "
    "  if base then setmetatable(members, {__index = base}) end "
    "  local B, C = {name = name}, {} "
    "  createhltable(members, B, C) "
    "  setmetatable(B, C) "
    "  return members, B "
    "end "
    "baseTable, Base = class('Base', { "
    "  Hello = function(self) return 'hello ' .. store[self] end, "
    "  get_Label = function(self) return 'label ' .. store[self] end, "
    "  set_Label = function(self, v) store[self] = v end, "
    "  get_Count = function() return count end, "
    "  set_Count = function(v) count = v end }) "
    "derivedTable, Derived = class('Derived', { Extra = function() return 'extra' end }, baseTable) "
    "function new(B, value) "
    "  local obj = setmetatable({}, B) store[obj] = value return obj "
    "end";

TEST_F(LuaExtras, AccessHandlersGiveClassTablesMembersAccessorsAndInheritance)
{
    Run(kClassPair);
    // Hello and Label come from Base through the metatable of Derived's class table. Reading or
    // setting Label on an object calls get_Label(d) or set_Label(d, value), while access on the
    // class passes no object, so set_Count gets 6 as its first argument. The key name sits in Base
    // itself, so Lua finds it without asking a handler.
    Run("local d = new(Derived, 'd') "
        "assert(d:Hello() == 'hello d') "
        "assert(d.Label == 'label d') "
        "d.Label = 'e' assert(d.Label == 'label e') "
        "assert(d.Extra() == 'extra') "
        "assert(d.Missing == nil) "
        "assert(Base.Count == 5) Base.Count = 6 assert(count == 6) "
        "assert(Derived.Count == 6) "
        "assert(Derived.Extra() == 'extra') "
        "assert(Base.name == 'Base')");
    // A key without a setter anywhere in the chain raises an error instead of being stored in the
    // object; the message names the class the access went through, here Derived.
    EXPECT_NE(Fails("new(Derived, 'd').Nope = 1").find("cannot set 'Nope' on Derived"), std::string::npos);
    EXPECT_NE(Fails("Base.Nope = 1").find(":1: cannot set 'Nope' on Base"), std::string::npos);
}

// The handlers keep what they resolved; a change to the class tables, once
// announced, is seen on the next access of every kind.
TEST_F(LuaExtras, AccessHandlersResolveAgainAfterTheClassTablesChange)
{
    // The before chunk makes the handlers resolve the keys first. Without it the after chunk would
    // be a first lookup and would prove nothing about kept answers.
    struct Case
    {
        const char* what;
        const char* before; // fills the handlers' caches
        const char* change;
        const char* after;
    };
    // The kept answers include nil and "no setter", which is why keys that start out missing are
    // covered too. In the row where a setter appears, d.Other = 1 stores "other 1", so Label then
    // reads "label other 1". The getter for Fresh tells object from class access by whether it
    // received an object.
    const Case cases[] = {
        {"a derived member shadows the base's", "assert(d:Hello() == 'hello d')",
         "derivedTable.Hello = function() return 'shadow' end", "assert(d:Hello() == 'shadow')"},
        {"a getter appears for a key that read as nil", "assert(d.Fresh == nil and Derived.Fresh == nil)",
         "baseTable.get_Fresh = function(self) return self and 'object' or 'class' end",
         "assert(d.Fresh == 'object' and Derived.Fresh == 'class')"},
        {"a getter is replaced", "assert(d.Label == 'label d' and Base.Count == 5)",
         "baseTable.get_Label = function() return 'new' end baseTable.get_Count = function() return 7 end",
         "assert(d.Label == 'new' and Base.Count == 7)"},
        {"a setter is removed", "d.Label = 'x' Base.Count = 1",
         "baseTable.set_Label = nil baseTable.set_Count = nil",
         "assert(not pcall(function() d.Label = 1 end)) assert(not pcall(function() Base.Count = 1 end))"},
        {"a setter appears", "assert(not pcall(function() d.Other = 1 end))",
         "baseTable.set_Other = function(self, v) store[self] = 'other ' .. v end",
         "d.Other = 1 assert(d.Label == 'label other 1')"},
        {"the chain is relinked", "assert(d:Hello() == 'hello d' and d.Label == 'label d')",
         "setmetatable(derivedTable, {__index = {Hello = function() return 'other' end}})",
         "assert(d:Hello() == 'other' and d.Label == nil)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Building the class pair again replaces all its globals, so a changed table, store or
        // count from one case does not reach the next.
        Run(kClassPair);
        // d has to be a global because each Run is a chunk of its own.
        Run("d = new(Derived, 'd')");
        Run(c.before);
        Run(c.change);
        // Changing a class table does not by itself tell the handlers. Whoever edits one has to
        // make this call before the next access, or an earlier answer may come back.
        wlua_ClassTablesChanged();
        Run(c.after);
    }
}

TEST_F(LuaExtras, AccessHandlersTreatOtherKeysAndFailingAccessorsAsTheClassTableDoes)
{
    Run(kClassPair);
    // The class table is edited after its handlers were made, so the change is announced below
    // before the keys are used.
    Run("baseTable[1] = 'one' "
        "baseTable.get_Broken = function() error('broken getter') end "
        "d = new(Derived, 'd')");
    wlua_ClassTablesChanged();
    // Keys that are not strings follow the same chain: 1 is found in Base's class table from both
    // object and class, and true reads as nil without an error.
    Run("assert(d[1] == 'one' and Derived[1] == 'one' and d[true] == nil)");
    EXPECT_NE(Fails("d[1] = 2").find(":1: cannot set '1' on Derived"), std::string::npos);
    EXPECT_NE(Fails("local x = d.Broken").find("broken getter"), std::string::npos);
    // The second read may use the getter kept by the first. It must raise the same error again,
    // and the next line shows that other members still work.
    EXPECT_NE(Fails("local x = d.Broken").find("broken getter"), std::string::npos);
    Run("assert(d.Label == 'label d')");
    // Called as plain functions, with a key missing or arguments to spare.
    Run("local get = getmetatable(Derived).__index "
        "assert(get(Derived) == nil and get(Derived, 'Extra', 'spare')() == 'extra') "
        "assert(get(Derived, 'Count', 'spare') == 5 and get(Derived, 1, 2) == 'one') "
        "local oget = Derived.__index "
        "assert(oget(d, 'Label', 'spare') == 'label d' and oget(d) == nil)");
    // Far more distinct keys than a handler keeps: the answers stay right.
    Run("for i = 1, 10000 do assert(d['k' .. i] == nil) end "
        "assert(d.Label == 'label d' and d:Hello() == 'hello d' and Derived.Count == 5)");
}

} // namespace
