// LuaDLL: the one gateway from host code to the Lua entries of the native
// library. It holds
//   - the native Lua entries with the shapes the host uses (the Lua 5.3 C
//     interface plus the library's extras of platform/native/LuaExtras.h),
//   - the older compatibility forms (lua_pop, lua_pcall, lua_tointeger as
//     32 bits, luaL_checkint, lua_getref, ...) built on them,
//   - the text forms: host text (KTString, UTF-8) to and from Lua strings,
//     with shared buffers and the interned-string cache of texts read from
//     Lua, and the keep-alive list of host functions handed to Lua.
//
// Lua's own shorthand macros of the same names (lua_pop, lua_tostring,
// luaL_checkstring, ...) are removed by this header so that these forms can
// exist; code that includes it writes LuaDLL::lua_pop. The constants
// (LUA_TNIL, LUA_MULTRET, LUA_REGISTRYINDEX, ...) are Lua's own, with the
// values of Lua 5.3 (LUA_ERRERR is 6 there, after LUA_ERRGCMM 5).
//
// Errors: the check forms and luaL_argerror, luaL_typerror and
// luaL_error_kesvo do not raise Lua errors themselves; they throw
// LuaArgError or LuaFixedError, which the LuaCFunction trampoline raises as
// the same Lua error once the body's objects are gone. Call them only inside
// a LuaCFunction body (or under LuaProtectedCall, where they arrive as
// exceptions). lua_error and the forms that may run Lua code (lua_call,
// lua_gettable, ...) raise as in Lua; see LuaCFunction.h for where a body
// may call them.
//
// Threads: no lock. The shared buffers, the cache and the keep-alive list
// belong to whichever thread owns the Lua state at the time.
#pragma once

#include "luabridge/LuaException.h"
#include "platform/native/LuaCodeHooks.h"
#include "platform/native/LuaExtras.h"
#include "util/NullableString.h"
#include "util/StringCacheByChars.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#undef lua_call
#undef lua_pcall
#undef lua_yield
#undef lua_tonumber
#undef lua_tointeger
#undef lua_pop
#undef lua_newtable
#undef lua_pushcfunction
#undef lua_isfunction
#undef lua_istable
#undef lua_islightuserdata
#undef lua_isnil
#undef lua_isboolean
#undef lua_isthread
#undef lua_isnone
#undef lua_isnoneornil
#undef lua_pushglobaltable
#undef lua_tostring
#undef lua_insert
#undef lua_remove
#undef lua_replace
#undef lua_upvalueindex
#undef luaL_loadfile
#undef luaL_argcheck
#undef luaL_checkstring
#undef luaL_optstring
#undef luaL_typename
#undef luaL_dofile
#undef luaL_dostring
#undef luaL_getmetatable
#undef luaL_loadbuffer
#undef luaL_addchar
#undef luaL_addsize
#undef luaL_checkint
#undef luaL_optint
#undef luaL_checklong
#undef luaL_optlong

class LuaDLL
{
public:
    using Bytes = std::vector<std::uint8_t>;

    // Name of the native library that holds every entry.
    static constexpr const char* LUADLL = "OrvelMobile";

    // Hook events: Lua's four, the tail call under its older name, and the
    // two events of the native library's profiler.
    static constexpr int LUA_HOOKTAILRET = LUA_HOOKTAILCALL;
    static constexpr int LUA_HOOKENTERLUACODE = 5;
    static constexpr int LUA_HOOKLEAVELUACODE = 6;

    // ---- Stack ----
    static int lua_gettop(lua_State* L) { return ::lua_gettop(L); }
    static void lua_settop(lua_State* L, int index) { ::lua_settop(L, index); }
    static void lua_pushvalue(lua_State* L, int index) { ::lua_pushvalue(L, index); }
    static void lua_rotate(lua_State* L, int index, int n) { ::lua_rotate(L, index, n); }
    static void lua_copy(lua_State* L, int from, int to) { ::lua_copy(L, from, to); }
    static bool lua_checkstack(lua_State* L, int n) { return ::lua_checkstack(L, n) != 0; }
    static void lua_xmove(lua_State* from, lua_State* to, int n) { ::lua_xmove(from, to, n); }
    static int lua_absindex(lua_State* L, int index) { return ::lua_absindex(L, index); }

    static void lua_pop(lua_State* L, int n) { ::lua_settop(L, -n - 1); }
    static void lua_insert(lua_State* L, int index) { ::lua_rotate(L, index, 1); }
    static void lua_remove(lua_State* L, int index)
    {
        ::lua_rotate(L, index, -1);
        lua_pop(L, 1);
    }
    static void lua_replace(lua_State* L, int index)
    {
        ::lua_copy(L, -1, index);
        lua_pop(L, 1);
    }

    // ---- Pushing ----
    static void lua_pushnil(lua_State* L) { ::lua_pushnil(L); }
    static void lua_pushnumber(lua_State* L, double n) { ::lua_pushnumber(L, n); }
    static void lua_pushinteger(lua_State* L, std::int64_t n) { ::lua_pushinteger(L, n); }
    static void lua_pushboolean(lua_State* L, bool b) { ::lua_pushboolean(L, b ? 1 : 0); }
    // Zero-terminated bytes.
    static void lua_pushstring(lua_State* L, const char* bytes) { ::lua_pushstring(L, bytes); }
    // A host text. The string ends at the first U+0000 of the text; a null
    // text throws ArgumentNullException before anything is pushed.
    static void lua_pushstring(lua_State* L, const KTString& text);
    static void lua_pushlstring(lua_State* L, const void* bytes, int length)
    {
        ::lua_pushlstring(L, static_cast<const char*>(bytes), static_cast<std::size_t>(length));
    }
    // The whole array, every byte kept.
    static void lua_pushlstring(lua_State* L, const Bytes& bytes)
    {
        ::lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static void lua_pushlightuserdata(lua_State* L, void* p) { ::lua_pushlightuserdata(L, p); }
    static void lua_pushcclosure(lua_State* L, lua_CFunction f, int n) { ::lua_pushcclosure(L, f, n); }
    static void lua_pushcfunction(lua_State* L, lua_CFunction f) { ::lua_pushcclosure(L, f, 0); }
    // Records f in the keep-alive list, then pushes it.
    static void lua_pushcfunction_keepref(lua_State* L, lua_CFunction f)
    {
        lua_pushcfunction(L, KeepCFunctionRef(f));
    }
    static int lua_pushthread(lua_State* L) { return ::lua_pushthread(L); }
    // Pushes the text made from format with its numbered placeholders {0},
    // {1}, ... replaced by args.
    static void lua_pushfstring_kesvo(lua_State* L, std::string_view format,
                                      std::initializer_list<std::string_view> args);

    // ---- Reading ----
    static int lua_type(lua_State* L, int index) { return ::lua_type(L, index); }
    static bool lua_isnumber(lua_State* L, int index) { return ::lua_isnumber(L, index) != 0; }
    static bool lua_isstring(lua_State* L, int index) { return ::lua_isstring(L, index) != 0; }
    static bool lua_isuserdata(lua_State* L, int index) { return ::lua_isuserdata(L, index) != 0; }
    static bool lua_isinteger(lua_State* L, int index) { return ::lua_isinteger(L, index) != 0; }
    static bool lua_iscfunction(lua_State* L, int index) { return ::lua_iscfunction(L, index) != 0; }
    static bool lua_toboolean(lua_State* L, int index) { return ::lua_toboolean(L, index) != 0; }
    static double lua_tonumberx(lua_State* L, int index, int* isnum)
    {
        return ::lua_tonumberx(L, index, isnum);
    }
    static std::int64_t lua_tointegerx(lua_State* L, int index, int* isnum)
    {
        return ::lua_tointegerx(L, index, isnum);
    }
    static const char* lua_tolstring(lua_State* L, int index, std::size_t* length)
    {
        return ::lua_tolstring(L, index, length);
    }
    static void* lua_touserdata(lua_State* L, int index) { return ::lua_touserdata(L, index); }
    static lua_State* lua_tothread(lua_State* L, int index) { return ::lua_tothread(L, index); }
    static const void* lua_topointer(lua_State* L, int index) { return ::lua_topointer(L, index); }
    static lua_CFunction lua_tocfunction(lua_State* L, int index) { return ::lua_tocfunction(L, index); }
    static int lua_rawlen(lua_State* L, int index) { return static_cast<int>(::lua_rawlen(L, index)); }
    static int lua_objlen(lua_State* L, int index) { return lua_rawlen(L, index); }
    static int lua_rawequal(lua_State* L, int a, int b) { return ::lua_rawequal(L, a, b); }
    static int lua_compare(lua_State* L, int a, int b, int op) { return ::lua_compare(L, a, b, op); }
    static int lua_equal(lua_State* L, int a, int b) { return ::lua_compare(L, a, b, LUA_OPEQ); }
    static int lua_lessthan(lua_State* L, int a, int b) { return ::lua_compare(L, a, b, LUA_OPLT); }

    static double lua_tonumber(lua_State* L, int index) { return ::lua_tonumberx(L, index, nullptr); }
    static float lua_tofloat(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
    // The low 32 bits of the value's integer form; 0 for a value without one
    // (a non-integral number, a non-numeric text, any other type).
    static std::int32_t lua_tointeger(lua_State* L, int index)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(::lua_tointegerx(L, index, nullptr)));
    }
    static std::int64_t lua_tolong(lua_State* L, int index) { return ::lua_tointegerx(L, index, nullptr); }

    static bool lua_isnil(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TNIL; }
    static bool lua_isnone(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TNONE; }
    static bool lua_isnoneornil(lua_State* L, int index) { return ::lua_type(L, index) < LUA_TBOOLEAN; }
    static bool lua_isboolean(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TBOOLEAN; }
    static bool lua_islightuserdata(lua_State* L, int index)
    {
        return ::lua_type(L, index) == LUA_TLIGHTUSERDATA;
    }
    static bool lua_istable(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TTABLE; }
    static bool lua_isfunction(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TFUNCTION; }
    static bool lua_isthread(lua_State* L, int index) { return ::lua_type(L, index) == LUA_TTHREAD; }

    // Type names as host text (interned).
    static KTString lua_typename(lua_State* L, int type)
    {
        return readUtf8NullEndString(::lua_typename(L, type));
    }
    static KTString luaL_typename(lua_State* L, int index) { return lua_typename(L, ::lua_type(L, index)); }

    // The value as host text (strings, and numbers in their Lua text form,
    // which also turns the stack value into a string); null for any other
    // value. Malformed UTF-8 becomes U+FFFD. Texts of 1 to 256 UTF-16 code
    // units are interned: the same text twice gives the same object.
    static KTString lua_tostring(lua_State* L, int index);
    static KTString lua_tostring_cached(lua_State* L, int index) { return lua_tostring(L, index); }
    // The string's bytes in a new array; nothing when not convertible.
    static std::optional<Bytes> lua_tolstring(lua_State* L, int index);
    // The string's bytes in the shared byte buffer (up to s_CachedByteNum
    // bytes) or the layer's buffer for longer strings, valid up to length
    // and until the next call into this layer; null and 0 when not
    // convertible.
    static const std::uint8_t* lua_tolstringWithRetLength(lua_State* L, int index, int& length);
    // Decodes a native zero-terminated UTF-8 text; null for a null pointer.
    static KTString readUtf8NullEndString(const char* bytes);

    // ---- Tables ----
    static void lua_createtable(lua_State* L, int narr, int nrec) { ::lua_createtable(L, narr, nrec); }
    static void lua_newtable(lua_State* L) { ::lua_createtable(L, 0, 0); }
    static void lua_gettable(lua_State* L, int index) { ::lua_gettable(L, index); }
    static void lua_settable(lua_State* L, int index) { ::lua_settable(L, index); }
    static int lua_getfield(lua_State* L, int index, const char* name)
    {
        return ::lua_getfield(L, index, name);
    }
    static void lua_setfield(lua_State* L, int index, const char* name) { ::lua_setfield(L, index, name); }
    static void lua_getglobal(lua_State* L, const char* name) { ::lua_getglobal(L, name); }
    static void lua_setglobal(lua_State* L, const char* name) { ::lua_setglobal(L, name); }
    // Name forms: the name is made zero-terminated in the shared name buffer
    // (see s_stringToUtf8_Bytes_Buffer); it ends at its first NUL.
    static void lua_getfield(lua_State* L, int index, std::string_view name);
    static void lua_setfield(lua_State* L, int index, std::string_view name);
    static void lua_getglobal(lua_State* L, std::string_view name);
    static void lua_setglobal(lua_State* L, std::string_view name);
    static int lua_rawget(lua_State* L, int index) { return ::lua_rawget(L, index); }
    static void lua_rawset(lua_State* L, int index) { ::lua_rawset(L, index); }
    static int lua_rawgeti(lua_State* L, int index, std::int64_t n) { return ::lua_rawgeti(L, index, n); }
    static int lua_rawgetp(lua_State* L, int index, const void* p) { return ::lua_rawgetp(L, index, p); }
    static void lua_rawsetp(lua_State* L, int index, const void* p) { ::lua_rawsetp(L, index, p); }
    static void lua_rawseti(lua_State* L, int index, std::int64_t n) { ::lua_rawseti(L, index, n); }
    static bool lua_next(lua_State* L, int index) { return ::lua_next(L, index) != 0; }
    static int lua_getmetatable(lua_State* L, int index) { return ::lua_getmetatable(L, index); }
    static int lua_setmetatable(lua_State* L, int index) { return ::lua_setmetatable(L, index); }
    static void* lua_newuserdata(lua_State* L, int size)
    {
        return ::lua_newuserdata(L, static_cast<std::size_t>(size));
    }
    static void luaL_getmetatable(lua_State* L, std::string_view name)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, name);
    }
    static void lua_pushglobaltable(lua_State* L) { ::lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS); }

    // ---- References ----
    static int luaL_ref(lua_State* L, int t) { return ::luaL_ref(L, t); }
    static void luaL_unref(lua_State* L, int t, int ref) { ::luaL_unref(L, t, ref); }
    static void lua_getref(lua_State* L, int ref) { ::lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }
    static void lua_unref(lua_State* L, int ref) { ::luaL_unref(L, LUA_REGISTRYINDEX, ref); }
    static constexpr int lua_upvalueindex(int i) { return LUA_REGISTRYINDEX - i; }

    // ---- Calls and errors ----
    static void lua_callk(lua_State* L, int nargs, int nresults, lua_KContext ctx, lua_KFunction k)
    {
        ::lua_callk(L, nargs, nresults, ctx, k);
    }
    static void lua_call(lua_State* L, int nargs, int nresults)
    {
        ::lua_callk(L, nargs, nresults, 0, nullptr);
    }
    static int luaS_pcall(lua_State* L, int nargs, int nresults, int errfunc)
    {
        return ::luaS_pcall(L, nargs, nresults, errfunc);
    }
    static int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc)
    {
        return ::luaS_pcall(L, nargs, nresults, errfunc);
    }
    static int lua_pcallk(lua_State* L, int nargs, int nresults, int errfunc, lua_KContext ctx,
                          lua_KFunction k)
    {
        return ::lua_pcallk(L, nargs, nresults, errfunc, ctx, k);
    }
    // Protected call of f with the light userdata ud as its one argument.
    static int lua_cpcall(lua_State* L, lua_CFunction f, void* ud)
    {
        lua_pushcfunction(L, f);
        ::lua_pushlightuserdata(L, ud);
        return lua_pcall(L, 1, 0, 0);
    }
    static int lua_cpcall_keepref(lua_State* L, lua_CFunction f, void* ud)
    {
        return lua_cpcall(L, KeepCFunctionRef(f), ud);
    }
    // Raises the value on top as a Lua error, as Lua does (see the rules in
    // LuaCFunction.h).
    static int lua_error(lua_State* L) { return ::lua_error(L); }
    static void luaL_where(lua_State* L, int level) { ::luaL_where(L, level); }
    static void lua_concat(lua_State* L, int n) { ::lua_concat(L, n); }
    // Throw LuaArgError for argument narg: with message, or naming the
    // expected type.
    [[noreturn]] static void luaL_argerror(lua_State* L, int narg, std::string_view message);
    [[noreturn]] static void luaL_typerror(lua_State* L, int narg, std::string_view tname);
    static void luaL_argcheck(lua_State* L, bool cond, int narg, std::string_view message)
    {
        if (!cond)
            luaL_argerror(L, narg, message);
    }
    // Throws LuaFixedError with the position of the calling Lua code
    // (luaL_where(L, 1)) followed by the formatted text (see
    // lua_pushfstring_kesvo).
    [[noreturn]] static void luaL_error_kesvo(lua_State* L, std::string_view format,
                                              std::initializer_list<std::string_view> args);

    // ---- Argument checks (throw LuaArgError with the native wording) ----
    static void luaL_checktype(lua_State* L, int narg, int type);
    static void luaL_checkany(lua_State* L, int narg);
    static void luaL_checkstack(lua_State* L, int size, std::string_view message);
    static double luaL_checknumber(lua_State* L, int narg);
    static const char* luaL_checklstring(lua_State* L, int narg, std::size_t* length);
    static void* luaL_checkudata(lua_State* L, int narg, std::string_view tname);
    // Argument n must have the Lua type number: a numeric text is an argument
    // error, a non-integral number gives 0, and the result is the low 32
    // bits of the integer.
    static std::int32_t luaL_checkinteger(lua_State* L, int narg)
    {
        luaL_checktype(L, narg, LUA_TNUMBER);
        return lua_tointeger(L, narg);
    }
    static std::int32_t luaL_checkint(lua_State* L, int narg) { return luaL_checkinteger(L, narg); }
    static std::int64_t luaL_checklong(lua_State* L, int narg)
    {
        luaL_checktype(L, narg, LUA_TNUMBER);
        return lua_tolong(L, narg);
    }
    static float luaL_checkfloat(lua_State* L, int narg)
    {
        return static_cast<float>(luaL_checknumber(L, narg));
    }
    // Lua's optional integer check (a numeric text counts), cut to 32 bits.
    static std::int32_t luaL_optinteger(lua_State* L, int narg, std::int32_t def);
    static std::int32_t luaL_optint(lua_State* L, int narg, std::int32_t def)
    {
        return luaL_optinteger(L, narg, def);
    }
    static std::int64_t luaL_optlong(lua_State* L, int narg, std::int64_t def)
    {
        return luaL_optinteger(L, narg, static_cast<std::int32_t>(def));
    }
    static double luaL_optnumber(lua_State* L, int narg, double def);
    static float luaL_optfloat(lua_State* L, int narg, double def)
    {
        return static_cast<float>(luaL_optnumber(L, narg, def));
    }
    // Argument n as text; an argument error when it is neither string nor
    // number. The empty string gives the shared empty text.
    static KTString luaL_checkstring(lua_State* L, int narg);
    static KTString luaL_checkstring_cached(lua_State* L, int narg) { return luaL_checkstring(L, narg); }
    static KTString luaL_optstring(lua_State* L, int narg, const KTString& def)
    {
        return lua_isnoneornil(L, narg) ? def : luaL_checkstring(L, narg);
    }
    // The argument's bytes in a new array (empty for an empty string).
    static Bytes luaL_checklstring(lua_State* L, int narg);
    static Bytes luaL_optlstring(lua_State* L, int narg, const Bytes& def)
    {
        return lua_isnoneornil(L, narg) ? def : luaL_checklstring(L, narg);
    }
    // As lua_tolstringWithRetLength, as an argument check.
    static const std::uint8_t* LuaL_checklstringWithRetLength(lua_State* L, int narg, int& length);

    // ---- Metatables and debugging ----
    static int luaL_callmeta(lua_State* L, int obj, std::string_view event);
    static int luaL_getmetafield(lua_State* L, int obj, std::string_view event);
    static int luaL_newmetatable(lua_State* L, std::string_view tname);
    // The result of Lua's gsub as text (also left on the stack).
    static KTString luaL_gsub(lua_State* L, std::string_view s, std::string_view pattern,
                              std::string_view replacement);
    static int lua_getstack(lua_State* L, int level, lua_Debug* ar) { return ::lua_getstack(L, level, ar); }
    static int lua_getinfo(lua_State* L, std::string_view what, lua_Debug* ar);
    static KTString lua_getlocal(lua_State* L, const lua_Debug* ar, int n)
    {
        return readUtf8NullEndString(::lua_getlocal(L, ar, n));
    }
    static const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n)
    {
        return ::lua_setlocal(L, ar, n);
    }
    static KTString lua_getupvalue(lua_State* L, int funcindex, int n)
    {
        return readUtf8NullEndString(::lua_getupvalue(L, funcindex, n));
    }
    static const char* lua_setupvalue(lua_State* L, int funcindex, int n)
    {
        return ::lua_setupvalue(L, funcindex, n);
    }
    // With the native library's extra events LUA_HOOKENTERLUACODE and
    // LUA_HOOKLEAVELUACODE (mask bits 1 << 5 and 1 << 6).
    static void lua_sethook(lua_State* L, lua_Hook f, int mask, int count)
    {
        ::wlua_sethook(L, f, mask, count);
    }
    static lua_Hook lua_gethook(lua_State* L) { return ::lua_gethook(L); }
    static int lua_gethookmask(lua_State* L) { return ::lua_gethookmask(L); }
    static int lua_gethookcount(lua_State* L) { return ::lua_gethookcount(L); }

    // ---- State and threads ----
    static lua_State* luaL_newstate() { return ::luaL_newstate(); }
    // The standard libraries and the library's member-access handlers.
    static void luaL_openlibs(lua_State* L) { ::wlua_openlibs(L); }
    static lua_State* lua_newstate(lua_Alloc f, void* ud) { return ::lua_newstate(f, ud); }
    static void lua_close(lua_State* L) { ::lua_close(L); }
    static lua_CFunction lua_atpanic(lua_State* L, lua_CFunction f) { return ::lua_atpanic(L, f); }
    static lua_CFunction lua_atpanic_keepref(lua_State* L, lua_CFunction f)
    {
        return ::lua_atpanic(L, KeepCFunctionRef(f));
    }
    static int lua_gc(lua_State* L, int what, int data) { return ::lua_gc(L, what, data); }
    static lua_Alloc lua_getallocf(lua_State* L, void** ud) { return ::lua_getallocf(L, ud); }
    static void lua_setallocf(lua_State* L, lua_Alloc f, void* ud) { ::lua_setallocf(L, f, ud); }
    static lua_State* lua_newthread(lua_State* L) { return ::lua_newthread(L); }
    static int lua_status(lua_State* L) { return ::lua_status(L); }
    static int lua_resume(lua_State* L, lua_State* from, int nargs) { return ::lua_resume(L, from, nargs); }
    static int lua_resume(lua_State* L, int nargs) { return ::lua_resume(L, nullptr, nargs); }
    static int lua_yieldk(lua_State* L, int nresults, lua_KContext ctx, lua_KFunction k)
    {
        return ::lua_yieldk(L, nresults, ctx, k);
    }
    static int lua_yield(lua_State* L, int nresults) { return ::lua_yieldk(L, nresults, 0, nullptr); }
    static int luaS_yield(lua_State* L, int nresults) { return ::luaS_yield(L, nresults); }
    static void pcallWithTraceback_init(lua_State* L) { ::pcallWithTraceback_init(L); }
    static bool pcallWithTraceback(lua_State* L, int nargs, int nresults)
    {
        return ::pcallWithTraceback(L, nargs, nresults);
    }

    // ---- Loading ----
    // The chunk name and the mode are zero-terminated copies.
    static int luaL_loadbufferx(lua_State* L, const void* buffer, int size, std::string_view name,
                                const char* mode);
    static int luaL_loadbuffer(lua_State* L, const void* buffer, int size, std::string_view name)
    {
        return luaL_loadbufferx(L, buffer, size, name, nullptr);
    }
    static int luaL_loadbuffer(lua_State* L, const Bytes& bytes, int size, std::string_view name)
    {
        return luaL_loadbufferx(L, bytes.data(), size, name, nullptr);
    }
    static int luaL_loadbuffer(lua_State* L, const Bytes& bytes, std::string_view name)
    {
        return luaL_loadbufferx(L, bytes.data(), static_cast<int>(bytes.size()), name, nullptr);
    }
    static int luaL_loadbuffer(lua_State* L, std::string_view text, int size, std::string_view name)
    {
        return luaL_loadbufferx(L, text.data(), size, name, nullptr);
    }
    static int luaL_loadbuffer(lua_State* L, std::string_view text, std::string_view name)
    {
        return luaL_loadbufferx(L, text.data(), static_cast<int>(text.size()), name, nullptr);
    }
    // The chunk loaded under the chunk text itself as its name.
    static int luaL_loadstring(lua_State* L, std::string_view chunk)
    {
        return luaL_loadbuffer(L, chunk, chunk);
    }
    static int luaL_dostring(lua_State* L, std::string_view chunk)
    {
        const int status = luaL_loadstring(L, chunk);
        return status != LUA_OK ? status : lua_pcall(L, 0, LUA_MULTRET, 0);
    }
    static int luaL_loadfilex(lua_State* L, std::string_view file, const char* mode);
    static int luaL_loadfile(lua_State* L, std::string_view file) { return luaL_loadfilex(L, file, nullptr); }
    static int luaL_dofile(lua_State* L, std::string_view file)
    {
        const int status = luaL_loadfile(L, file);
        return status != LUA_OK ? status : lua_pcall(L, 0, LUA_MULTRET, 0);
    }
    static int lua_load(lua_State* L, lua_Reader reader, void* data, std::string_view chunkname,
                        const char* mode);
    static int lua_dump(lua_State* L, lua_Writer writer, void* data, int strip)
    {
        return ::lua_dump(L, writer, data, strip);
    }
    static int lua_dump(lua_State* L, lua_Writer writer, void* data)
    {
        return ::lua_dump(L, writer, data, 0);
    }

    // ---- String buffers: not supported; each form throws std::logic_error ----
    static void luaL_buffinit(lua_State* L, luaL_Buffer* b) { ::luaL_buffinit(L, b); }
    static void luaL_pushresult(luaL_Buffer* b) { ::luaL_pushresult(b); }
    [[noreturn]] static void luaL_addchar(luaL_Buffer* b, char c);
    [[noreturn]] static void luaL_addlstring(luaL_Buffer* b, const char* s, std::size_t length);
    [[noreturn]] static void luaL_addsize(luaL_Buffer* b, std::size_t n);
    [[noreturn]] static void luaL_addstring(luaL_Buffer* b, const char* s);
    [[noreturn]] static void luaL_addvalue(luaL_Buffer* b);

    // ---- Host-side buffers and keep-alive ----
    // The UTF-8 bytes of text (no terminator) in buffer, replaced by one of
    // exactly the needed size when too small; size is set to the byte count.
    static void stringToUtf8Bytes(std::string_view text, Bytes& buffer, int& size);
    // The shared byte buffer when n is at most s_CachedByteNum, else the
    // layer's buffer for longer requests, which holds n bytes until the next
    // call.
    static std::span<std::uint8_t> GetCachedByteBuffer(int n);
    // Records f in s_CFunctionRefList (one entry per call) and returns it.
    static lua_CFunction KeepCFunctionRef(lua_CFunction f);
    // Empties the keep-alive list and the string cache (after the state is
    // closed at the game's stop); the buffers keep their sizes.
    static void ClearStaticState();

    // Process-wide state, owned by the layer.
    static inline std::vector<lua_CFunction> s_CFunctionRefList;
    static constexpr int s_CachedByteNum = 2048;
    static inline Bytes s_CachedByteBuffer = Bytes(s_CachedByteNum);
    // Interning of texts read from Lua: 1 to 256 UTF-16 code units, at most
    // 4096 texts.
    static inline StringCacheByChars s_Utf8BytesStringCache{256, 4096};
    // Decoding buffer of the text reads; grows up to 4000 bytes.
    static inline std::vector<char> s_UTF8GetString_Chars_buffer = std::vector<char>(2048);
    // Name buffer of the name forms; starts at 64 bytes and is replaced by a
    // larger one for names of up to 3999 bytes (4000 with the terminator).
    static inline std::vector<char> s_stringToUtf8_Bytes_Buffer = std::vector<char>(64);

private:
    // Holds the bytes of the last long GetCachedByteBuffer request.
    static inline Bytes s_LongByteBuffer;
};
