// The value marshalling: what AddValue pushes for each kind of host value,
// what GetValue reads for each Lua type and its errors, the table, expanded
// and handle forms of the value types, lists, maps and bytes.
#include "BridgeFixture.h"
#include "luabridge/ByteArray.h"
#include "luabridge/LuaCFunction.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{

using namespace BridgeTests;

// The tests call LuaStatic directly where they look at stack effects and C++ exceptions, and go
// through registered bodies where the error text must name a function and position.
class ValueMarshalling : public BridgeFixture
{
protected:
    // Pushes with push, stores the value as the global v and checks it with
    // the Lua expression check.
    std::string PushAndCheck(const std::function<void()>& push, const std::string& check)
    {
        // push must leave exactly one value, because lua_setglobal removes one; otherwise the
        // caller's stack comparison fails.
        push();
        LuaDLL::lua_setglobal(L, "v");
        return Run("assert(" + check + ")");
    }

    // GetValue of the value of the Lua expression.
    HostValue Read(const std::string& expression)
    {
        Eval(expression);
        // A throwing GetValue would skip the pop below, so pass only expressions that have a host
        // form. Refusals are tested through the registered `get` instead.
        HostValue value = LuaStatic::GetValue(L, -1);
        LuaDLL::lua_pop(L, 1);
        return value;
    }
};

TEST_F(ValueMarshalling, AddValuePushesEachKindOfHostValueInItsForm)
{
    const auto box = std::make_shared<TestHostObject>(1);
    int local = 0;
    struct Case
    {
        const char* what;
        std::function<void()> push;
        std::string check;
    };
    // Small integers and characters arrive as Lua floats, which math.type shows. 4000000000 is
    // above the signed 32-bit limit of 2147483647, so a signed conversion on the way would turn it
    // negative. The std::string case passes its length 3 to keep the NUL inside the text, yet only
    // 'a' reaches Lua. A 4-vector (1, 2, 3, 4) loses its w, both directly and boxed.
    const Case cases[] = {
        {"int32", [&] { LuaStatic::AddValue(L, std::int32_t{5}); }, "math.type(v) == 'float' and v == 5"},
        {"uint8", [&] { LuaStatic::AddValue(L, std::uint8_t{255}); }, "math.type(v) == 'float' and v == 255"},
        {"int16", [&] { LuaStatic::AddValue(L, std::int16_t{-3}); }, "math.type(v) == 'float' and v == -3"},
        {"uint32", [&] { LuaStatic::AddValue(L, std::uint32_t{4000000000u}); }, "v == 4000000000"},
        {"char16", [&] { LuaStatic::AddValue(L, u'A'); }, "math.type(v) == 'float' and v == 65"},
        {"float", [&] { LuaStatic::AddValue(L, 1.5f); }, "v == 1.5"},
        {"double", [&] { LuaStatic::AddValue(L, 2.25); }, "v == 2.25"},
        {"bool", [&] { LuaStatic::AddValue(L, true); }, "v == true"},
        {"text", [&] { LuaStatic::AddValue(L, MakeKTString("abc")); }, "v == 'abc'"},
        {"null text", [&] { LuaStatic::AddValue(L, KTString()); }, "v == nil"},
        {"std::string to its first NUL", [&] { LuaStatic::AddValue(L, std::string("a\0b", 3)); }, "v == 'a'"},
        {"null C text", [&] { LuaStatic::AddValue(L, static_cast<const char*>(nullptr)); }, "v == nil"},
        {"pointer", [&] { LuaStatic::AddValue(L, static_cast<void*>(&local)); },
         "type(v) == 'userdata' and getmetatable(v) == nil"},
        {"2-vector", [&] { LuaStatic::AddValue(L, Ostrel::Vector2(1, 2)); },
         "getmetatable(v).__wlua_sp_type == 'Vector2' and v.x == 1 and v.y == 2"},
        {"3-vector", [&] { LuaStatic::AddValue(L, Ostrel::Vector3(1, 2, 3)); },
         "getmetatable(v).__wlua_sp_type == 'Vector3' and v.z == 3"},
        {"4-vector as a 3-vector", [&] { LuaStatic::AddValue(L, Ostrel::Vector4(1, 2, 3, 4)); },
         "getmetatable(v).__wlua_sp_type == 'Vector3' and v.z == 3 and v.w == nil"},
        {"rectangle", [&] { LuaStatic::AddValue(L, Ostrel::Rect(1, 2, 3, 4)); },
         "getmetatable(v).__wlua_sp_type == 'Rect' and v.width == 3 and v.height == 4"},
        {"64-bit integer as a handle", [&] { LuaStatic::AddValue(L, std::int64_t{7}); },
         "getmetatable(v) == package.loaded['Core.Int64']"},
        {"rotation as a handle", [&] { LuaStatic::AddValue(L, Ostrel::Quaternion::Identity()); },
         "getmetatable(v) == package.loaded['Ostrel.Quaternion']"},
        {"colour as a handle", [&] { LuaStatic::AddValue(L, Ostrel::Color::White()); },
         "getmetatable(v) == package.loaded['Ostrel.Color']"},
        {"host object", [&] { LuaStatic::AddValue(L, box); }, "v:GetValue() == 1"},
        {"null engine object", [&] { LuaStatic::AddValue(L, static_cast<Ostrel::SceneObject*>(nullptr)); },
         "v == nil"},
        {"general null", [&] { LuaStatic::AddValue(L, HostValue()); }, "v == nil"},
        {"general number", [&] { LuaStatic::AddValue(L, HostValue(3)); },
         "math.type(v) == 'float' and v == 3"},
        {"general boxed 3-vector", [&] { LuaStatic::AddValue(L, HostValue::Box(Ostrel::Vector3(4, 5, 6))); },
         "getmetatable(v).__wlua_sp_type == 'Vector3' and v.x == 4"},
        {"general boxed 4-vector",
         [&] { LuaStatic::AddValue(L, HostValue::Box(Ostrel::Vector4(4, 5, 6, 7))); },
         "getmetatable(v).__wlua_sp_type == 'Vector3' and v.w == nil"},
        {"general boxed rotation",
         [&] { LuaStatic::AddValue(L, HostValue::Box(Ostrel::Quaternion::Identity())); },
         "getmetatable(v) == package.loaded['Ostrel.Quaternion']"},
    };
    for (const Case& c : cases)
    {
        // Taken before the push, so the comparison after the check shows that each case leaves the
        // stack level.
        const int top = LuaDLL::lua_gettop(L);
        EXPECT_EQ(PushAndCheck(c.push, c.check), "ok") << c.what;
        EXPECT_EQ(LuaDLL::lua_gettop(L), top) << c.what;
    }
    LuaStatic::AddValue(L, static_cast<void*>(&local));
    // In Lua, type() says 'userdata' for light and full userdata alike; only the C API can tell
    // that the pointer was pushed as a light one.
    EXPECT_TRUE(LuaDLL::lua_islightuserdata(L, -1));
    LuaDLL::lua_pop(L, 1);
}

TEST_F(ValueMarshalling, GetValueReadsEachLuaType)
{
    EXPECT_TRUE(Read("nil").IsNull());
    EXPECT_EQ(*Read("true").TryGet<bool>(), true);
    EXPECT_EQ(*Read("3").TryGet<double>(), 3.0); // integers too
    EXPECT_EQ(*Read("2.5").TryGet<double>(), 2.5);
    // Two dereferences: the first takes the KTString out of the TryGet result, the second takes
    // the text it points to.
    EXPECT_EQ(**Read("'text'").TryGet<KTString>(), "text");

    const HostValue vector2 = Read("_Vector2Ctor_(1, 2)");
    // A 2-vector table is boxed as a 3-vector, so (1, 2) reads as (1, 2, 0). Asking for a boxed
    // Vector3 is therefore deliberate.
    const Ostrel::Vector3* fromVector2 = vector2.TryGetBoxed<Ostrel::Vector3>();
    ASSERT_NE(fromVector2, nullptr);
    EXPECT_EQ(fromVector2->z, 0.0f);
    EXPECT_EQ(fromVector2->y, 2.0f);
    const HostValue vector3 = Read("_Vector3Ctor_(1, 2, 3)");
    EXPECT_EQ(vector3.TryGetBoxed<Ostrel::Vector3>()->z, 3.0f);
    const HostValue vector4 = Read("_Vector4Ctor_(1, 2, 3, 4)");
    // Reading keeps w, though AddValue drops it: a 4-vector survives the way in but not the way
    // back through the general form.
    EXPECT_EQ(vector4.TryGetBoxed<Ostrel::Vector4>()->w, 4.0f);
    const HostValue rect = Read("_RectCtor_(1, 2, 3, 4)");
    EXPECT_EQ(*rect.TryGetBoxed<Ostrel::Rect>(), Ostrel::Rect(1, 2, 3, 4));

    int local = 0;
    LuaDLL::lua_pushlightuserdata(L, &local);
    EXPECT_EQ(*LuaStatic::GetValue(L, -1).TryGet<void*>(), &local);
    LuaDLL::lua_pop(L, 1);

    const auto box = std::make_shared<TestHostObject>(1);
    LuaStatic::AddValue(L, box);
    // Compares whole host values, so the handle must lead back to the same object that was pushed.
    EXPECT_EQ(LuaStatic::GetValue(L, -1), HostValue(box));
    LuaDLL::lua_pop(L, 1);
}

// Reads argument 1 and pushes it straight back. Being called from Lua gives a refusal its "bad
// argument" text, and a success shows what a value becomes on a full round trip.
int GetBody(lua_State* L)
{
    LuaStatic::AddValue(L, LuaStatic::GetValue(L, 1));
    return 1;
}

TEST_F(ValueMarshalling, GetValueRejectsWhatHasNoHostForm)
{
    Register("get", LuaCFunction<&GetBody>);
    struct Case
    {
        const char* call;
        const char* message;
    };
    // A marked table is not enough: Color has a marker and a reader of its own, yet the general
    // read refuses it. Functions are refused as well, unlike in CheckObj<HostValue>, which gives a
    // delegate.
    const Case cases[] = {
        {"get({})", "bad argument #1 to 'get' (GetObj: table with no wlua special type)"},
        {"get(setmetatable({}, { __wlua_sp_type = '' }))", "(GetObj: table with no wlua special type)"},
        {"get(_ColorCtor_(1, 1, 1, 1))", "(GetObj: table with invalid wlua special type: Color)"},
        {"get(print)", "(GetObj: has wrong value type: function)"},
        {"get(coroutine.create(print))", "(GetObj: has wrong value type: thread)"},
        {"get()", "(GetObj: has wrong value type: no value)"},
        {"get(io.stdout)", "(GetObj: obj not exist)"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(std::string("return ") + c.call);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.call << " -> " << error;
    }
    // The 2-vector (1, 2) is read as (1, 2, 0) and so comes back marked Vector3.
    EXPECT_EQ(Run("local v = get(_Vector2Ctor_(1, 2)) assert(getmetatable(v).__wlua_sp_type == 'Vector3' and "
                  "v.z == 0)"),
              "ok");
}

int Vector3RoundTripBody(lua_State* L)
{
    LuaStatic::ExpandWriteVector3ToLua(L, LuaStatic::ReadVector3FromLua(L, 1));
    // The expanded form pushes one number per component, so the count returned must match it: 3
    // here, 4 for the rectangle.
    return 3;
}

int Vector2AsVector3Body(lua_State* L)
{
    // The 2-vector is converted to a 3-vector between the reader and the writer, which is where z
    // = 0 comes from in the result.
    LuaStatic::ExpandWriteVector3ToLua(L, LuaStatic::ReadVector2FromLua(L, 1));
    return 3;
}

int Vector4RoundTripBody(lua_State* L)
{
    LuaStatic::WriteVector4ToLua(L, LuaStatic::ReadVector4FromLua(L, 1));
    // One result, because this writer pushes a table and not four separate numbers.
    return 1;
}

int RectBody(lua_State* L)
{
    LuaStatic::ExpandWriteRectToLua(L, LuaStatic::ReadRectFromLua(L, 1));
    return 4;
}

int ColorBody(lua_State* L)
{
    LuaStatic::WriteColorToLua(L, LuaStatic::ReadColorFromLua(L, 1));
    return 1;
}

// Takes the components of six values as plain numbers and returns them in the same order. The
// widths 2 + 3 + 4 + 4 + 4 + 4 give both the start positions and the 21 results, so a change to
// one form moves every position after it.
int ExpandedBody(lua_State* L)
{
    // v2 at 1, v3 at 3, v4 at 6, rect at 10, colour at 14, rotation at 18.
    LuaStatic::ExpandWriteVector2ToLua(L, LuaStatic::ExpandReadVector2FromLua(L, 1));
    // The position counts from the bottom of the stack, so with a full argument list the results
    // already pushed on top do not shift it.
    LuaStatic::ExpandWriteVector3ToLua(L, LuaStatic::ExpandReadVector3FromLua(L, 3));
    LuaStatic::ExpandWriteVector4ToLua(L, LuaStatic::ExpandReadVector4FromLua(L, 6));
    LuaStatic::ExpandWriteRectToLua(L, LuaStatic::ExpandReadRectFromLua(L, 10));
    LuaStatic::ExpandWriteColorToLua(L, LuaStatic::ExpandReadColorFromLua(L, 14));
    LuaStatic::ExpandWriteQuaternionToLua(L, LuaStatic::ExpandReadQuaternionFromLua(L, 18));
    return 21;
}

TEST_F(ValueMarshalling, EachValueFormRoundTrips)
{
    Register("v3", LuaCFunction<&Vector3RoundTripBody>);
    Register("v2", LuaCFunction<&Vector2AsVector3Body>);
    Register("v4", LuaCFunction<&Vector4RoundTripBody>);
    Register("rect", LuaCFunction<&RectBody>);
    Register("color", LuaCFunction<&ColorBody>);
    Register("expanded", LuaCFunction<&ExpandedBody>);
    // The fractions used, such as 1.5, 0.5 and 0.25, are exact in single precision, so == holds
    // after passing through float fields. A missing alpha reads as 0, not as opaque.
    const char* checks[] = {
        "local x, y, z = v3(_Vector3Ctor_(1.5, -2, 3)) assert(x == 1.5 and y == -2 and z == 3)",
        "local x, y, z = v2(_Vector2Ctor_(1, 2)) assert(x == 1 and y == 2 and z == 0)",
        // Any vector table serves any vector reader.
        "local x, y, z = v3(_Vector2Ctor_(1, 2)) assert(z == 0)",
        "local v = v4(_Vector4Ctor_(1, 2, 3, 4)) assert(getmetatable(v).__wlua_sp_type == 'Vector4' and v.w "
        "== 4)",
        "local x, y, w, h = rect(_RectCtor_(1, 2, 3, 4)) assert(x == 1 and h == 4)",
        // Missing and non-number fields read as 0.
        "local x, y, w, h = rect({ x = 'a', y = 2 }) assert(x == 0 and y == 2 and w == 0 and h == 0)",
        "local c = color(_ColorCtor_(0.5, 0.25, 1, 0)) assert(c.r == 0.5 and c.g == 0.25 and c.a == 0)",
        "local c = color({ r = 1 }) assert(c.r == 1 and c.b == 0 and c.a == 0)",
        "local r = { expanded(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21) } "
        "for i = 1, 21 do assert(r[i] == i, i) end",
        // The expanded readers do no type check.
        "local r = { expanded(nil, 'x', {}) } assert(r[1] == 0 and r[2] == 0 and r[3] == 0 and #r == 21)",
    };
    for (const char* check : checks)
        EXPECT_EQ(Run(check), "ok") << check;

    struct ErrorCase
    {
        const char* call;
        const char* message;
    };
    // Vectors need a vector marker: a plain { x = 1, y = 2 } is refused, as is a rectangle. The
    // rectangle and colour readers take unmarked tables, so their cases use values that are not
    // tables.
    const ErrorCase errors[] = {
        {"v3(nil)", "bad argument #1 to 'v3' (Ostrel.Vector3 expected, got LUA_TNIL)"},
        {"v3(_RectCtor_(1, 2, 3, 4))", "(Ostrel.Vector3 expected, got LUA_TTABLE)"},
        {"v2({ x = 1, y = 2 })", "(Ostrel.Vector2 expected, got LUA_TTABLE)"},
        {"v4(4)", "(Ostrel.Vector4 expected, got LUA_TNUMBER)"},
        {"rect(1)", "(Ostrel.Rect expected, got LUA_TNUMBER)"},
        {"color()", "(Ostrel.Color expected, got LUA_TNONE)"},
    };
    for (const ErrorCase& c : errors)
    {
        const std::string error = Run(std::string("return ") + c.call);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.call << " -> " << error;
    }
}

TEST_F(ValueMarshalling, AFailingConstructorIsAnErrorNotAValue)
{
    const int top = LuaDLL::lua_gettop(L);
    // The writer calls whatever the global _Vector3Ctor_ holds, so replacing it from a script
    // makes the write fail.
    EXPECT_EQ(Run("_Vector3Ctor_ = function() error('no vectors today') end"), "ok");
    try
    {
        LuaStatic::WriteVector3ToLua(L, Ostrel::Vector3(1, 2, 3));
        FAIL() << "no exception";
    }
    catch (const LuaException& e)
    {
        // Both parts are needed: the prefix names the constructor that failed, and the script's
        // own message says why.
        EXPECT_NE(std::string(e.what()).find("_Vector3Ctor_ failed: "), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("no vectors today"), std::string::npos);
    }
    // The failed write must leave neither an error object nor arguments behind.
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);
    // A missing constructor has to fail the same way as a raising one, here reached through
    // AddValue.
    EXPECT_EQ(Run("_RectCtor_ = nil"), "ok");
    EXPECT_THROW(LuaStatic::AddValue(L, Ostrel::Rect()), LuaException);
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);
}

TEST_F(ValueMarshalling, ListsReadUpToTheRawLengthWithHolesAsNull)
{
    // The hole at 2 is what is under test. The last element must not be nil: the table is built
    // with four slots and the filled fourth one makes the raw length 4.
    Eval("{ 1, nil, 'x', _Vector3Ctor_(1, 2, 3) }");
    const HostList list = LuaStatic::ReadArrayListFromLua(L, -1);
    LuaDLL::lua_pop(L, 1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(*list[0].TryGet<double>(), 1.0);
    EXPECT_TRUE(list[1].IsNull());
    EXPECT_EQ(**list[2].TryGet<KTString>(), "x");
    EXPECT_EQ(list[3].TryGetBoxed<Ostrel::Vector3>()->y, 2.0f);

    // Elements go through metamethods.
    Eval("setmetatable({ 1, nil, 3 }, { __index = function(t, k) return k * 10 end })");
    const HostList filled = LuaStatic::ReadArrayListFromLua(L, -1);
    // Index 2 is the hole, so __index supplies 2 * 10 = 20 in place of a null.
    EXPECT_EQ(*filled[1].TryGet<double>(), 20.0);
    LuaDLL::lua_pop(L, 1);

    // A raising metamethod fails the read without leaving anything behind.
    const int top = LuaDLL::lua_gettop(L);
    Eval("setmetatable({ 1, nil, 3 }, { __index = function() error('no element') end })");
    try
    {
        LuaStatic::ReadArrayListFromLua(L, -1);
        FAIL() << "no exception";
    }
    catch (const LuaException& e)
    {
        EXPECT_NE(std::string(e.what()).find("no element"), std::string::npos);
    }
    // Removes the table that Eval pushed; if the failed read had left anything above it, the next
    // comparison would not match.
    LuaDLL::lua_pop(L, 1);
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);

    // An element without a host form names the table's position.
    LuaDLL::lua_pushnil(L);
    // The nil pushed before it puts the table at top + 2, so a position that was merely 1, or the
    // relative -1 passed in, would be noticed.
    Eval("{ {} }");
    try
    {
        LuaStatic::ReadArrayListFromLua(L, -1);
        FAIL() << "no exception";
    }
    catch (const LuaArgError& e)
    {
        // The position is the list's own place on the stack, not the index of the bad element
        // within it, which is 1.
        EXPECT_EQ(e.Position(), top + 2);
        EXPECT_STREQ(e.what(), "GetObj: table with no wlua special type");
    }
    LuaDLL::lua_settop(L, top);
    LuaDLL::lua_pushnumber(L, 1);
    // A number is no list and is refused as a bad argument.
    EXPECT_THROW(LuaStatic::ReadArrayListFromLua(L, -1), LuaArgError);
    LuaDLL::lua_settop(L, top);
}

TEST_F(ValueMarshalling, ListsAndMapsWriteBackAsTables)
{
    // The null in third place leaves a hole and does not move the later element, so true still
    // lands at index 4.
    LuaStatic::WriteArrayListToLua(
        L, HostList{HostValue(1), HostValue(MakeKTString("a")), HostValue(), HostValue(true)});
    LuaDLL::lua_setglobal(L, "list");
    EXPECT_EQ(Run("assert(list[1] == 1 and list[2] == 'a' and list[3] == nil and list[4] == true)"), "ok");

    // Four kinds of key: text, number, boolean and a marked table, which is boxed as a vector.
    Eval("{ a = 1, [2] = 'b', [true] = false, [_Vector3Ctor_(1, 2, 3)] = 'vector' }");
    const HostMap map = LuaStatic::ReadHashtableFromLua(L, -1);
    LuaDLL::lua_pop(L, 1);
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(*map.at(HostValue(MakeKTString("a"))).TryGet<double>(), 1.0);
    // The key was read from Lua as a double but is looked up with an int, so the two must count as
    // the same key.
    EXPECT_EQ(**map.at(HostValue(2)).TryGet<KTString>(), "b");
    EXPECT_EQ(*map.at(HostValue(true)).TryGet<bool>(), false);

    // Keys that push as nil (a destroyed engine object) or NaN are dropped.
    Ostrel::SceneObject* doomed = Ostrel::SceneObject::Create("doomed");
    // The reference has to be taken before the object is destroyed; it then stays a usable map key
    // that pushes as nil.
    const ObjectRef doomedRef(doomed);
    Ostrel::Object::DestroyImmediate(doomed);
    HostMap written{{HostValue(MakeKTString("k")), HostValue(5)},
                    {HostValue(doomedRef), HostValue(6)},
                    {HostValue(std::numeric_limits<double>::quiet_NaN()), HostValue(7)},
                    {HostValue(1), HostValue::Box(Ostrel::Vector2(1, 2))}};
    // Lua raises an error when nil or NaN is used as a table key, so writing these two entries
    // would fail the whole call. Of the four entries, 'k' and 1 remain.
    LuaStatic::WriteHashtableToLua(L, written);
    LuaDLL::lua_setglobal(L, "map");
    // The number key is found as map[1] because Lua turns a float key with a whole value into the
    // integer key.
    EXPECT_EQ(Run("local n = 0 for _ in pairs(map) do n = n + 1 end "
                  "assert(n == 2 and map.k == 5 and getmetatable(map[1]).__wlua_sp_type == 'Vector2')"),
              "ok");
}

TEST_F(ValueMarshalling, BytesComeFromByteArraysStringsAndNumbers)
{
    const auto byteArray = std::make_shared<ByteArray>(LuaDLL::Bytes{1, 0, 2});
    LuaStatic::AddValue(L, byteArray);
    // Compares pointers, not contents, which proves that no copy was made.
    EXPECT_EQ(LuaStatic::ReadBytesFromLua(L, -1), byteArray->SharedBytes()); // the same array
    LuaDLL::lua_pop(L, 1);

    // The doubled backslash leaves the escape for Lua to read. The byte after the NUL must
    // survive, unlike in a std::string pushed by AddValue.
    Eval("'a\\0b'");
    EXPECT_EQ(*LuaStatic::ReadBytesFromLua(L, -1), (LuaDLL::Bytes{'a', 0, 'b'}));
    LuaDLL::lua_pop(L, 1);
    Eval("12");
    // A number gives the characters of its text, '1' and '2', not a byte of value 12.
    EXPECT_EQ(*LuaStatic::ReadBytesFromLua(L, -1), (LuaDLL::Bytes{'1', '2'}));
    LuaDLL::lua_pop(L, 1);

    LuaStatic::AddValue(L, std::make_shared<TestHostObject>());
    // A host object of another type gives null without an error, so callers have to test the
    // result.
    EXPECT_EQ(LuaStatic::ReadBytesFromLua(L, -1), nullptr);
    LuaDLL::lua_pop(L, 1);
    // io.stdout covers a userdata from outside the bridge, which must be told apart from a handle
    // without failing.
    for (const char* other : {"nil", "{}", "true", "io.stdout"})
    {
        Eval(other);
        EXPECT_EQ(LuaStatic::ReadBytesFromLua(L, -1), nullptr) << other;
        LuaDLL::lua_pop(L, 1);
    }
}

TEST_F(ValueMarshalling, TableMarkersAreReadFromTheMetatable)
{
    const int top = LuaDLL::lua_gettop(L);
    struct Case
    {
        const char* value;
        const char* marker;
    };
    // A number marker is read as its text, '5'. A table as marker, a table without a metatable and
    // a value that is no table give null.
    for (const Case c : {Case{"_Vector4Ctor_(1, 2, 3, 4)", "Vector4"}, Case{"{}", nullptr},
                         Case{"setmetatable({}, { __wlua_sp_type = 5 })", "5"},
                         Case{"setmetatable({}, { __wlua_sp_type = {} })", nullptr}, Case{"7", nullptr}})
    {
        Eval(c.value);
        const KTString marker = LuaStatic::GetTableSpecialType(L, -1);
        // Only the value itself may remain: the metatable and marker fetched during the lookup
        // must be popped on every path, including those that give null.
        EXPECT_EQ(LuaDLL::lua_gettop(L), top + 1) << c.value;
        // The null case is split off because the other branch dereferences the marker.
        if (c.marker == nullptr)
            EXPECT_EQ(marker, nullptr) << c.value;
        else
            EXPECT_EQ(*marker, c.marker) << c.value;
        LuaDLL::lua_pop(L, 1);
    }
}

} // namespace
