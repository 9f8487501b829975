// The registration passes of a class: class objects in package.loaded and
// as globals of unique short names, their name and collection handler, the
// wrong-self error of a member, host exceptions from members, and the same
// result in a new state after a stop.
#include "BridgeFixture.h"

#include <string>

namespace
{

using namespace BridgeTests;

class Registration : public BridgeFixture
{
protected:
    void ExpectPublished()
    {
        EXPECT_EQ(Run("assert(package.loaded['BridgeTests.Outer.Nested'] == Nested)"), "ok");
        EXPECT_EQ(Run("assert(Nested.name == 'Nested' and Outer.name == 'Outer')"), "ok");
        EXPECT_EQ(Run("assert(package.loaded['BridgeTests.Outer+Nested'] == nil)"), "ok");
        // A short name of two entries gets no global.
        EXPECT_EQ(Run("assert(Twin == nil)"), "ok");
        EXPECT_EQ(Run("assert(package.loaded['BridgeTests.Twin'].name == 'Twin')"), "ok");
        EXPECT_EQ(
            Run("assert(package.loaded['BridgeTestsOther.Twin'] ~= package.loaded['BridgeTests.Twin'])"),
            "ok");
        EXPECT_EQ(Run("assert(LuaEvent == package.loaded['LuaHost.LuaEvent'])"), "ok");
    }
};

TEST_F(Registration, ClassObjectsArePublishedUnderTheirLuaNames)
{
    ExpectPublished();
    LuaDLL::lua_getglobal(L, "Nested");
    LuaDLL::lua_getfield(L, -1, "__gc");
    EXPECT_EQ(LuaDLL::lua_tocfunction(L, -1), &LuaStatic::SceneObjectGC);
    LuaDLL::lua_pop(L, 2);
    // The class object is the metatable of the userdata.
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<Outer::Nested>());
    LuaDLL::lua_setglobal(L, "n");
    EXPECT_EQ(Run("assert(getmetatable(n) == Nested)"), "ok");
    // Static access through the class object reaches the class table.
    EXPECT_EQ(Run("assert(TestHostObject.GetValue ~= nil and DerivedHostObject.GetValue == "
                  "TestHostObject.GetValue)"),
              "ok");
}

TEST_F(Registration, AWrongSelfIsAnArgumentErrorAndAFailingMemberAnErrorWithTraceback)
{
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<TestHostObject>(5));
    LuaDLL::lua_setglobal(L, "h");
    const std::string wrongSelf = Run("return h.GetValue(nil)");
    EXPECT_NE(
        wrongSelf.find("bad argument #1 to 'GetValue' (BridgeTests.TestHostObject expected, got LUA_TNIL)"),
        std::string::npos)
        << wrongSelf;

    Ostrel::SceneObject* sceneObject = Ostrel::SceneObject::Create("member");
    TestBehaviour* behaviour = sceneObject->AddComponent<TestBehaviour>();
    LuaStatic::AddSceneObject2Lua(L, behaviour);
    LuaDLL::lua_setglobal(L, "b");
    Ostrel::Object::DestroyImmediate(behaviour);
    const std::string failed = Run("return b:GetTag()");
    EXPECT_EQ(failed.rfind("std::runtime_error: the behaviour is gone\nstack traceback:", 0), 0u) << failed;
    EXPECT_EQ(Run("assert(h:GetValue() == 5)"), "ok");
}

TEST_F(Registration, ANewStateAfterAStopGetsTheSameClassObjects)
{
    TearDown();
    SetUp();
    ExpectPublished();
}

} // namespace
