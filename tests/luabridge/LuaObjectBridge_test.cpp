// The object bridge: one userdata per live host object, the maps and the
// weak object table through collection, destroyed objects as nil, the
// metatable of the nearest registered type, rebinding, forgetting, class
// metatables and the packed member names.
#include "BridgeFixture.h"
#include "luabridge/LuaCFunction.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{

using namespace BridgeTests;

// Checks the pairing of live host objects with Lua userdata from both directions. A test pushes an
// object, then compares userdata with raw equality, looks the object up by handle with RawGetObj
// or the userdata by object with FindAndPushUserData, and watches the number of entries with
// GetObjCount. Further tests cover which metatable a new handle gets and how member names are
// packed into words. SetUp supplies one scene object with one behaviour, which many of the tests
// push.
class ObjectBridge : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        m_sceneObject = Ostrel::SceneObject::Create("bridged");
        m_behaviour = m_sceneObject->AddComponent<TestBehaviour>();
    }

    // The handle (userdata address) on top.
    void* TopHandle() const { return LuaDLL::lua_touserdata(L, -1); }

    // True when the value on top is the class object published under name.
    bool TopHasMetatableOf(const char* luaName)
    {
        // lua_getmetatable pushes nothing when the value has no metatable, so this return leaves
        // the stack as it was.
        if (!LuaDLL::lua_getmetatable(L, -1))
            return false;
        LuaDLL::lua_getglobal(L, "package");
        LuaDLL::lua_getfield(L, -1, "loaded");
        // The dotted class name is a single key of package.loaded; lua_getfield does not split it
        // at the dots.
        LuaDLL::lua_getfield(L, -1, luaName);
        // From the top down the stack holds the class object, loaded, package and the value's
        // metatable, hence -4. Popping four then leaves the tested value on top again.
        const bool same = LuaDLL::lua_rawequal(L, -1, -4) != 0;
        LuaDLL::lua_pop(L, 4);
        return same;
    }

    Ostrel::SceneObject* m_sceneObject = nullptr;
    TestBehaviour* m_behaviour = nullptr;
};

TEST_F(ObjectBridge, TheSameObjectPushedAgainIsTheSameUserdata)
{
    const int before = LuaStatic::GetObjCount();
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    // Each check compares the newest push with the one before it, so together they tie all four
    // pushes of the behaviour to one userdata.
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
    // Through a base-class handle and a general reference alike.
    LuaStatic::AddSceneObject2Lua(L, Ostrel::Handle<Ostrel::Component>(m_behaviour));
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
    LuaStatic::AddSceneObject2Lua(L, ObjectRef(static_cast<Ostrel::Object*>(m_behaviour)));
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
    EXPECT_EQ(LuaStatic::GetObjCount(), before + 1);
    LuaDLL::lua_setglobal(L, "b");
    EXPECT_EQ(Run("assert(Debug.GetObjectCount() == " + std::to_string(before + 1) + ")"), "ok");

    const auto host = std::make_shared<TestHostObject>(3);
    LuaStatic::AddSceneObject2Lua(L, host);
    // The same object under a base-class pointer type; sharing ownership through another static
    // type must not produce a second handle.
    LuaStatic::AddSceneObject2Lua(L, std::shared_ptr<HostObject>(host));
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
}

TEST_F(ObjectBridge, ObjectsEqualByTheirOwnEqualityGetTwoHandles)
{
    const int before = LuaStatic::GetObjCount();
    LuaStatic::AddValue(L, Ostrel::Quaternion::Identity());
    LuaStatic::AddValue(L, Ostrel::Quaternion::Identity());
    // The two quaternions are equal by value, but each push boxes its own copy and adds an entry:
    // the look-up goes by the identity of the object.
    EXPECT_FALSE(LuaDLL::lua_rawequal(L, -1, -2));
    EXPECT_EQ(LuaStatic::GetObjCount(), before + 2);
}

// A new handle tells the collector of the host memory it holds, but a
// stopped collector stays stopped: no handle is collected until it runs.
TEST_F(ObjectBridge, NewHandlesLeaveAStoppedCollectorStopped)
{
    constexpr int kHandles = 5000;
    LuaDLL::lua_gc(L, LUA_GCSTOP, 0);
    for (int i = 0; i < kHandles; ++i)
    {
        // The temporary pointer ends with this statement and the pop removes the userdata from the
        // stack, so from then on each handle is garbage that only a running collector can clear.
        LuaStatic::AddSceneObject2Lua(L, std::make_shared<TestHostObject>(i));
        LuaDLL::lua_pop(L, 1);
    }
    // If a push had started the collector again, some of the 5000 popped handles could already be
    // gone and the count would be lower.
    EXPECT_EQ(LuaStatic::GetObjCount(), kHandles);
    LuaDLL::lua_gc(L, LUA_GCRESTART, 0);
    FullCollect();
    EXPECT_EQ(LuaStatic::GetObjCount(), 0);
}

// An object that nobody but the caller holds gets a new handle without a
// look-up; one that the bridge also holds is found again, whoever else
// holds it.
TEST_F(ObjectBridge, AnObjectThatTheBridgeSharesIsFoundAgain)
{
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<TestHostObject>(4));
    void* const handle = TopHandle();
    // This share comes out of the bridge itself, so the object now has two holders, the bridge and
    // the local pointer.
    std::shared_ptr<TestHostObject> again = LuaStatic::CheckObj<TestHostObject>(L, -1);
    const std::weak_ptr<TestHostObject> watch = again;
    LuaStatic::AddSceneObject2Lua(L, again);
    EXPECT_EQ(TopHandle(), handle);
    // With the local share gone the bridge is the last holder. The lock on the next line makes a
    // temporary second share, so the push must still look the object up instead of taking it for a
    // new one.
    again.reset();
    LuaStatic::AddSceneObject2Lua(L, watch.lock());
    EXPECT_EQ(TopHandle(), handle);
    EXPECT_EQ(LuaStatic::GetObjCount(), 1);
    LuaDLL::lua_pop(L, 3);
}

TEST_F(ObjectBridge, CollectionForgetsTheHandleAndANewPushMakesANewOne)
{
    auto host = std::make_shared<TestHostObject>(1);
    const std::weak_ptr<TestHostObject> watch = host;
    LuaStatic::AddSceneObject2Lua(L, host);
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    // Both userdata lose their last strong reference here; the bridge's own object table holds its
    // values weakly and does not keep them alive.
    LuaDLL::lua_pop(L, 2);
    FullCollect();
    EXPECT_EQ(LuaStatic::GetObjCount(), 0);
    EXPECT_TRUE(LuaStatic::m_luaObjs.empty());
    // The host object itself is still alive through host, so the failed look-up shows that the
    // bridge dropped its entry, not that the object died.
    EXPECT_FALSE(LuaStatic::FindAndPushUserData(L, ObjectRef(host)));

    LuaStatic::AddSceneObject2Lua(L, host);
    EXPECT_EQ(LuaStatic::GetObjCount(), 1);
    {
        // The inner scope ends found before host is reset. A reference that outlived it could keep
        // the object alive and spoil the check on watch at the end.
        ObjectRef found;
        ASSERT_TRUE(LuaStatic::RawGetObj(TopHandle(), found));
        EXPECT_EQ(found, ObjectRef(host));
    }

    // The map shares the object until its userdata is collected.
    host.reset();
    // No host pointer is left at this point, only the userdata on the stack and the bridge's entry
    // for it.
    EXPECT_FALSE(watch.expired());
    LuaDLL::lua_pop(L, 1);
    FullCollect();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ObjectBridge, AUserdataThatLuaDroppedBeforeItsHandlerRanIsReplaced)
{
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    void* const oldHandle = TopHandle();
    LuaDLL::lua_setglobal(L, "old");
    // What Lua does when it finds the userdata unreachable: the weak value
    // goes first, the collection handler runs later.
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, LuaStatic::m_WakeTableReference);
    // The weak table is keyed by the handle's address as light userdata. Writing nil under that
    // key imitates the cleared weak value while the global old still keeps the userdata itself
    // alive.
    LuaDLL::lua_pushlightuserdata(L, oldHandle);
    LuaDLL::lua_pushnil(L);
    LuaDLL::lua_rawset(L, -3);
    LuaDLL::lua_pop(L, 1);

    // The bridge still has an entry for the behaviour, but no userdata can be fetched for its
    // handle, so the push has to create a new one and drop the old handle.
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    LuaDLL::lua_getglobal(L, "old");
    EXPECT_FALSE(LuaDLL::lua_rawequal(L, -1, -2));
    LuaDLL::lua_pop(L, 1);
    ObjectRef stale;
    EXPECT_FALSE(LuaStatic::RawGetObj(oldHandle, stale));

    // The old userdata's handler then finds nothing of its own to forget.
    EXPECT_EQ(Run("old = nil collectgarbage()"), "ok");
    // The new userdata is still on the stack, so the one remaining entry is its own. A handler
    // that removed entries by object rather than by its own handle would have taken this one too.
    EXPECT_EQ(LuaStatic::GetObjCount(), 1);
    ASSERT_TRUE(LuaStatic::FindAndPushUserData(L, ObjectRef(m_behaviour)));
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
}

int IsNullBehaviourBody(lua_State* L)
{
    // CheckObj gives null for a destroyed engine object instead of raising an error, and this
    // function passes that fact to Lua as a boolean.
    LuaDLL::lua_pushboolean(L, LuaStatic::CheckObj<TestBehaviour>(L, 1) == nullptr);
    return 1;
}

TEST_F(ObjectBridge, ADestroyedEngineObjectReadsAsNil)
{
    Register("isnull", LuaCFunction<&IsNullBehaviourBody>);
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    LuaDLL::lua_setglobal(L, "b");
    // Both the handle and the reference have to be taken while the behaviour is alive; they are
    // what gets pushed after its destruction.
    const Ostrel::Handle<TestBehaviour> handle(m_behaviour);
    const ObjectRef reference(m_behaviour);
    EXPECT_EQ(Run("assert(isnull(b) == false and b:GetTag() == 'behaviour')"), "ok");

    Ostrel::Object::DestroyImmediate(m_behaviour);
    // DestroyImmediate leaves the fixture's raw pointer dangling, so it is cleared and the later
    // pushes use the handle and the reference.
    m_behaviour = nullptr;
    EXPECT_EQ(LuaStatic::GetObjCount(), 1); // its handle is still known
    LuaStatic::AddSceneObject2Lua(L, handle);
    EXPECT_TRUE(LuaDLL::lua_isnil(L, -1));
    LuaStatic::AddSceneObject2Lua(L, reference);
    EXPECT_TRUE(LuaDLL::lua_isnil(L, -1));
    LuaStatic::AddValue(L, HostValue(reference));
    EXPECT_TRUE(LuaDLL::lua_isnil(L, -1));
    EXPECT_EQ(Run("assert(isnull(b) == true)"), "ok");
    // The userdata keeps its metatable, so GetTag is still found and called. The C++ exception it
    // throws arrives as a Lua error that carries the exception type and a traceback.
    const std::string error = Run("return b:GetTag()");
    EXPECT_NE(error.find("std::runtime_error: the behaviour is gone"), std::string::npos) << error;
    EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
}

TEST_F(ObjectBridge, ObjectsGetTheClassObjectOfTheirNearestRegisteredType)
{
    struct Case
    {
        const char* what;
        // A function rather than a ready object, because the rows differ in the static type they
        // push, and that type is part of what is tested.
        std::function<void()> push;
        const char* luaName;
    };
    // Two rows pull in opposite directions. The transform is pushed as the root type and still
    // gets Ostrel.Component, so its own type counts; the undescribed behaviour has no type
    // description of its own, so the type it is pushed as has to serve.
    const Case cases[] = {
        {"own type", [&] { LuaStatic::AddSceneObject2Lua(L, m_behaviour); }, "BridgeTests.TestBehaviour"},
        {"described, unregistered",
         [&] { LuaStatic::AddSceneObject2Lua(L, m_sceneObject->AddComponent<UnboundBehaviour>()); },
         "BridgeTests.TestBehaviour"},
        {"undescribed, pushed as its base",
         [&]
         {
             // The variable is deliberately a TestBehaviour pointer: that static type is the one
             // the bridge gets to see for a class without a description.
             TestBehaviour* undescribed = m_sceneObject->AddComponent<UndescribedBehaviour>();
             LuaStatic::AddSceneObject2Lua(L, undescribed);
         },
         "BridgeTests.TestBehaviour"},
        {"scene object", [&] { LuaStatic::AddSceneObject2Lua(L, m_sceneObject); }, "Ostrel.SceneObject"},
        {"pushed as the root",
         [&]
         { LuaStatic::AddSceneObject2Lua(L, static_cast<Ostrel::Object*>(m_sceneObject->GetTransform())); },
         "Ostrel.Component"},
        {"host subclass", [&] { LuaStatic::AddSceneObject2Lua(L, std::make_shared<DerivedHostObject>(2)); },
         "BridgeTests.DerivedHostObject"},
        {"boxed value", [&] { LuaStatic::AddValue(L, Ostrel::Quaternion::Identity()); }, "Ostrel.Quaternion"},
    };
    for (const Case& c : cases)
    {
        c.push();
        EXPECT_TRUE(TopHasMetatableOf(c.luaName)) << c.what;
        LuaDLL::lua_pop(L, 1);
    }
}

// The metatable a type's handles get is kept between pushes; a userdata
// metatable registered later for the type itself is the one of its next
// new handle, while the older handle keeps the base's.
TEST_F(ObjectBridge, AMetatableRegisteredAfterAPushIsTheOneOfTheNextHandle)
{
    LuaStatic::AddSceneObject2Lua(L, m_sceneObject->AddComponent<UnboundBehaviour>());
    // A second object of the same type, so that this push can already use the metatable kept from
    // the first.
    LuaStatic::AddSceneObject2Lua(L, m_sceneObject->AddComponent<UnboundBehaviour>());
    EXPECT_TRUE(TopHasMetatableOf("BridgeTests.TestBehaviour"));
    LuaDLL::lua_newtable(L);
    LuaStatic::RegisterUserdataMetatable(L, TypeOf<UnboundBehaviour>());
    // Registration leaves the table on the stack. With the two handles in slots 1 and 2 it sits in
    // slot 3, and that index stays valid while more values are pushed above it.
    const int own = LuaDLL::lua_gettop(L);
    LuaStatic::AddSceneObject2Lua(L, m_sceneObject->AddComponent<UnboundBehaviour>());
    ASSERT_TRUE(LuaDLL::lua_getmetatable(L, -1));
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, own));
    // Cuts the stack back to just below the new table, which puts the second of the older handles
    // on top for the check that follows.
    LuaDLL::lua_settop(L, own - 1);
    EXPECT_TRUE(TopHasMetatableOf("BridgeTests.TestBehaviour"));
    LuaDLL::lua_settop(L, 0);
}

TEST_F(ObjectBridge, ATypeWithoutARegisteredTypeInItsChainBindsNothing)
{
    const int top = LuaDLL::lua_gettop(L);
    const int count = LuaStatic::GetObjCount();
    try
    {
        LuaStatic::AddSceneObject2Lua(L, std::make_shared<OrphanHostObject>());
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(
            e.what(),
            "SetUserdataMetaTable failed to find registered type with: BridgeTests.OrphanHostObject");
    }
    // The failed push must leave neither a half-made userdata on the stack nor an entry in the
    // maps.
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);
    EXPECT_EQ(LuaStatic::GetObjCount(), count);
    // A boxed value takes the same way: Point has no registered type either, so boxing it throws
    // as well.
    EXPECT_THROW(LuaStatic::AddValue(L, Point{1, 2}), std::runtime_error);
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);
}

TEST_F(ObjectBridge, MembersAreFoundThroughTheClassTableChain)
{
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<DerivedHostObject>(7));
    LuaDLL::lua_setglobal(L, "d");
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    LuaDLL::lua_setglobal(L, "b");
    EXPECT_EQ(Run("assert(d:GetValue() == 7)"), "ok");
    EXPECT_EQ(Run("assert(b:GetTag() == 'behaviour' and b.tag == 'behaviour')"), "ok");
    EXPECT_EQ(Run("assert(b.Missing == nil)"), "ok");
    // Reading an unknown member gives nil, but assigning to a member that cannot be set raises an
    // error naming the member and the class.
    EXPECT_NE(Run("b.tag = 'x'").find("cannot set 'tag' on TestBehaviour"), std::string::npos);
}

int ExtraBody(lua_State* L)
{
    // One body serves as both accessor and method, since it ignores its arguments and returns a
    // constant.
    LuaDLL::lua_pushstring(L, "extra");
    return 1;
}

// What the access handlers resolved before a registration does not hide what
// it adds: a member and an accessor registered into a base's class table
// after the derived object's first accesses, through the object and through
// its class object (C.Extra, a class-table look-up).
TEST_F(ObjectBridge, MembersRegisteredAfterAnAccessAreFound)
{
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    LuaDLL::lua_setglobal(L, "b");
    EXPECT_EQ(Run("C = getmetatable(b) assert(type(getmetatable(C).__index) == 'function')"), "ok");
    // Repeated misses give the access handlers the chance to remember that these names do not
    // exist; the later registration has to override whatever they kept.
    EXPECT_EQ(Run("for i = 1, 3 do assert(b.extra == nil and b.Extra == nil and C.Extra == nil) end "
                  "assert(b.tag == 'behaviour')"),
              "ok");
    // Pushes the class table of a base of TestBehaviour; both registrations write into the table
    // on top, and the pop afterwards removes it.
    LuaStatic::GetClassTable(L, TypeOf<Ostrel::Behaviour>());
    // The get_ prefix makes this an accessor: b.extra calls it and yields the string, while
    // b.Extra yields the function itself.
    LuaStatic::RegisterCFunction(L, &LuaCFunction<&ExtraBody>, std::string_view("get_extra"));
    LuaStatic::RegisterCFunction(L, &LuaCFunction<&ExtraBody>, std::string_view("Extra"));
    LuaDLL::lua_pop(L, 1);
    EXPECT_EQ(Run("assert(b.extra == 'extra' and b:Extra() == 'extra' and b.tag == 'behaviour')"), "ok");
    // The class object takes the same two routes: C.Extra is a function to call, and C.extra
    // already runs the accessor.
    EXPECT_EQ(Run("assert(C.Extra() == 'extra' and C.extra == 'extra')"), "ok");
}

TEST_F(ObjectBridge, GetClassMetatableIsThatOfTheNearestRegisteredBase)
{
    const int top = LuaDLL::lua_gettop(L);
    EXPECT_FALSE(LuaStatic::GetClassMetatable(L, nullptr));
    // Registered itself, but its base (the root) is not.
    EXPECT_FALSE(LuaStatic::GetClassMetatable(L, &TypeOf<Ostrel::Object>()));
    // A false result pushes nothing, so callers have nothing to pop in that case.
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);

    struct Case
    {
        const HostType& type;
        const HostType& base;
    };
    for (const Case c : {Case{TypeOf<TestBehaviour>(), TypeOf<Ostrel::Behaviour>()},
                         Case{TypeOf<UnboundBehaviour>(), TypeOf<TestBehaviour>()},
                         Case{TypeOf<DerivedHostObject>(), TypeOf<TestHostObject>()}})
    {
        ASSERT_TRUE(LuaStatic::GetClassMetatable(L, &c.type)) << c.type.FullName();
        // The class metatable's __index is the class table of the nearest registered base.
        // UnboundBehaviour shows this for a type that is not registered itself: its table is that
        // of TestBehaviour.
        LuaDLL::lua_getfield(L, -1, "__index");
        LuaStatic::GetClassTable(L, c.base);
        EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2)) << c.type.FullName();
        LuaDLL::lua_settop(L, top);
    }
}

TEST_F(ObjectBridge, RegistrationOfANonTableFails)
{
    // Both registration functions expect a table on top of the stack; a number stands in its place
    // here.
    LuaDLL::lua_pushnumber(L, 1);
    try
    {
        LuaStatic::RegisterClassTable(L, TypeOf<TestHostObject>());
        FAIL() << "no error";
    }
    catch (const LuaFixedError& e)
    {
        EXPECT_NE(std::string(e.what()).find("Lua state does not contain metatable!"), std::string::npos);
    }
    EXPECT_THROW(LuaStatic::RegisterUserdataMetatable(L, TypeOf<TestHostObject>()), LuaFixedError);
    LuaDLL::lua_pop(L, 1);
}

int Noop(lua_State*)
{
    // Only the address of this function matters: the tests read it back with lua_tocfunction and
    // do not call it.
    return 0;
}

TEST_F(ObjectBridge, MemberNamesOfEveryLengthAreRegisteredExactly)
{
    // The lengths sit around the edges of 8-byte words: 7, 8 and 9 around one word, 39, 40 and 41
    // around five, and 60 well beyond that.
    for (const std::size_t length : {1u, 7u, 8u, 9u, 16u, 24u, 32u, 39u, 40u, 41u, 60u})
    {
        std::string name;
        for (std::size_t i = 0; i < length; ++i)
            name += static_cast<char>('a' + i % 26);
        // Stale X bytes in the shared buffer would show up as extra characters in the key if the
        // terminating zero were missing or misplaced.
        LuaStatic::s_utf8_null_end_bytes.fill('X');
        LuaDLL::lua_newtable(L);
        LuaStatic::RegisterCFunction(L, &Noop, LuaMemberName(name));
        // Exactly one key, the whole name.
        LuaDLL::lua_pushnil(L);
        ASSERT_TRUE(LuaDLL::lua_next(L, -2)) << length;
        EXPECT_EQ(*LuaDLL::lua_tostring(L, -2), name);
        EXPECT_EQ(LuaDLL::lua_tocfunction(L, -1), &Noop);
        // Pops only the value, because lua_next needs the previous key on top to go on from.
        LuaDLL::lua_pop(L, 1);
        // At the end of the table lua_next pops the key and pushes nothing, so the next line has
        // only the table left to pop.
        EXPECT_FALSE(LuaDLL::lua_next(L, -2)) << length;
        LuaDLL::lua_pop(L, 1);
    }
}

TEST_F(ObjectBridge, PackedWordsEndWithAZeroByteRightAfterTheLastWord)
{
    // The lowest byte, 0x41, is the first character of the name: words are unpacked from the least
    // significant byte upwards.
    const std::uint64_t word = 0x4847464544434241ULL; // "ABCDEFGH"
    for (int words = 1; words <= 5; ++words)
    {
        LuaStatic::s_utf8_null_end_bytes.fill('X');
        const std::uint64_t packed[] = {word, word, word, word, word};
        const char* name = LuaStatic::MakeNullEndBytes(std::span<const std::uint64_t>(packed, words));
        EXPECT_EQ(std::strlen(name), static_cast<std::size_t>(8 * words));
        // With three words, for example, the name is 24 characters long and index 24 must hold the
        // zero, over the X written there before.
        EXPECT_EQ(LuaStatic::s_utf8_null_end_bytes[static_cast<std::size_t>(8 * words)], 0);
    }
    LuaDLL::lua_newtable(L);
    // The second word carries one character and seven zero bytes, so the name ends after nine
    // characters although two whole words are passed.
    LuaStatic::RegisterCFunction(L, &Noop, word, std::uint64_t{0x49}); // "ABCDEFGHI"
    LuaDLL::lua_getfield(L, -1, "ABCDEFGHI");
    EXPECT_EQ(LuaDLL::lua_tocfunction(L, -1), &Noop);
    LuaDLL::lua_pop(L, 2);

    std::array<std::uint8_t, 10> bytes{};
    // Writing starts at offset 1, so the eight bytes fill indexes 1 to 8, and the zeros at 0 and 9
    // show that nothing outside that range is touched.
    LuaStatic::FillBytes(0x0807060504030201ULL, bytes, 1);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
}

TEST_F(ObjectBridge, ModifyValueRebindsTheHandle)
{
    const auto first = std::make_shared<TestHostObject>(1);
    const auto second = std::make_shared<TestHostObject>(2);
    LuaStatic::AddSceneObject2Lua(L, first);
    LuaDLL::lua_setglobal(L, "h");
    LuaDLL::lua_getglobal(L, "h");
    // The userdata stays the same and only the object behind it changes, so the global h follows
    // along without being assigned again.
    LuaStatic::ModifyValue(L, -1, ObjectRef(second));
    ObjectRef bound;
    ASSERT_TRUE(LuaStatic::RawGetObj(TopHandle(), bound));
    EXPECT_EQ(bound, ObjectRef(second));
    // The first object is still alive but no longer has a handle. The failed look-up pushes
    // nothing, which keeps h directly below the userdata pushed next.
    EXPECT_FALSE(LuaStatic::FindAndPushUserData(L, ObjectRef(first)));
    ASSERT_TRUE(LuaStatic::FindAndPushUserData(L, ObjectRef(second)));
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
    EXPECT_EQ(Run("assert(h:GetValue() == 2)"), "ok");
}

TEST_F(ObjectBridge, TheCollectionOfAHandleKeepsTheEntryThatModifyValueMovedAway)
{
    const auto x = std::make_shared<TestHostObject>(1);
    LuaStatic::AddSceneObject2Lua(L, x);
    LuaDLL::lua_setglobal(L, "x1");
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<TestHostObject>(2));
    // The entry that leads from x to a handle now names this second userdata, while x1 still
    // stands for x as well.
    LuaStatic::ModifyValue(L, -1, ObjectRef(x)); // x now also has this second handle
    LuaDLL::lua_setglobal(L, "x2");

    EXPECT_EQ(Run("x1 = nil collectgarbage() collectgarbage()"), "ok");
    // Collecting x1 must remove only what belongs to x1. If it also removed the entry for x, the
    // look-up below would fail although x2 is still in use.
    EXPECT_EQ(LuaStatic::GetObjCount(), 1);
    ASSERT_TRUE(LuaStatic::FindAndPushUserData(L, ObjectRef(x)));
    LuaDLL::lua_getglobal(L, "x2");
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
}

TEST_F(ObjectBridge, AForgottenHandleIsInvalidAndTheObjectGetsAFreshOne)
{
    Register("isnull", LuaCFunction<&IsNullBehaviourBody>);
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    LuaDLL::lua_setglobal(L, "b");
    LuaStatic::RemoveObjRefByObject(ObjectRef(m_behaviour));
    EXPECT_EQ(LuaStatic::GetObjCount(), 0);
    // A forgotten handle raises an error, unlike the handle of a destroyed object, which is still
    // known and reads as null.
    EXPECT_NE(Run("isnull(b)").find("BridgeTests.TestBehaviour expected, got invalid userdata"),
              std::string::npos);
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    LuaDLL::lua_getglobal(L, "b");
    EXPECT_FALSE(LuaDLL::lua_rawequal(L, -1, -2));
}

TEST_F(ObjectBridge, UnknownHandlesAreIgnored)
{
    int local = 0;
    // The address of a local variable cannot be a handle, so removal has to cope with a key that
    // is not in the map.
    LuaStatic::RemoveSceneObject(&local);
    LuaStatic::RemoveSceneObjectOnGC(nullptr);
    ObjectRef object;
    EXPECT_FALSE(LuaStatic::RawGetObj(&local, object));
    LuaStatic::RemoveObjRefByObject(ObjectRef(m_behaviour));
    // A foreign userdata collected with the bridge's handler.
    LuaDLL::lua_newuserdata(L, 0);
    LuaDLL::lua_newtable(L);
    // Gives a userdata that the bridge did not create the bridge's own collection handler, so that
    // handler runs with an address it has no entry for.
    LuaDLL::lua_pushcfunction(L, LuaStatic::SceneObjectGC);
    LuaDLL::lua_setfield(L, -2, "__gc");
    LuaDLL::lua_setmetatable(L, -2);
    LuaDLL::lua_pop(L, 1);
    // This handle stays on the stack and survives the collection, so a count of one shows that the
    // foreign userdata's handler removed nothing else.
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    FullCollect();
    EXPECT_EQ(LuaStatic::GetObjCount(), 1);
}

TEST_F(ObjectBridge, ClearForgetsTheHandlesAndTheRegistryTables)
{
    LuaStatic::AddSceneObject2Lua(L, m_behaviour);
    // The behaviour's userdata is still on the stack here, so the maps are emptied by Clear itself
    // and not by a collection.
    LuaStatic::Clear();
    EXPECT_EQ(LuaStatic::GetObjCount(), 0);
    EXPECT_TRUE(LuaStatic::m_luaObjs.empty());
    EXPECT_TRUE(LuaStatic::m_delegs.empty());
    EXPECT_EQ(LuaStatic::m_WakeTableReference, 0);
    EXPECT_EQ(LuaStatic::m_DelegateReference, 0);
    // With both registry references back at zero there is no table to store a userdata in, and a
    // further push throws instead of creating a handle.
    EXPECT_THROW(LuaStatic::AddSceneObject2Lua(L, std::make_shared<TestHostObject>()), std::logic_error);
}

} // namespace
