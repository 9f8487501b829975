// The typed argument checks: the exact texts and shapes of their errors for
// every kind of wrong argument, what each kind of expected type gives back,
// and Lua functions arriving as their delegates.
#include "BridgeFixture.h"
#include "luabridge/LuaCFunction.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace BridgeTests;

// Returns the tag, so a script can see which object the check gave. The result is dereferenced
// with no null test, so call it only with a live behaviour or with an argument CheckObj refuses by
// throwing.
int CheckBehaviourBody(lua_State* L)
{
    LuaDLL::lua_pushstring(L, LuaStatic::CheckObj<TestBehaviour>(L, 1)->tag.c_str());
    return 1;
}

int OptBehaviourBody(lua_State* L)
{
    // Pushing only whether the result is null lets one boolean cover both outcomes: nil or an
    // absent argument gives true, a live behaviour false.
    LuaDLL::lua_pushboolean(L, LuaStatic::OptObj<TestBehaviour>(L, 1) == nullptr);
    return 1;
}

int CheckHostBody(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, LuaStatic::CheckObj<TestHostObject>(L, 1)->value);
    return 1;
}

int OptHostBody(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, LuaStatic::OptObj<TestHostObject>(L, 1) == nullptr);
    return 1;
}

int CheckSpeakerBody(lua_State* L)
{
    // The expected type here is an interface that TestBehaviour satisfies and TestHostObject does
    // not, so `behaviour` speaks and `host` is refused.
    LuaDLL::lua_pushstring(L, LuaStatic::CheckObj<ISpeaker>(L, 1)->Speak().c_str());
    return 1;
}

int CheckQuaternionBody(lua_State* L)
{
    LuaStatic::ExpandWriteQuaternionToLua(L, LuaStatic::CheckObj<Ostrel::Quaternion>(L, 1));
    // Must equal the count of numbers pushed above; the test reads it back with select('#').
    return 4;
}

int OptQuaternionBody(lua_State* L)
{
    // Opt does not make a value type nullable: optQuat(nil) still fails, but its text says "got
    // nil" where checkQuat(nil) says "got LUA_TNIL".
    LuaStatic::ExpandWriteQuaternionToLua(L, LuaStatic::OptObj<Ostrel::Quaternion>(L, 1));
    return 4;
}

int CheckAnyBody(lua_State* L)
{
    const HostValue value = LuaStatic::CheckObj<HostValue>(L, 1);
    const ObjectRef* object = value.TryGet<ObjectRef>();
    // The temporary string lives until the end of this statement, and Lua copies the text while
    // pushing it, so c_str() stays valid long enough.
    LuaDLL::lua_pushstring(L, object != nullptr
                                  ? std::string(object->DynamicType(TypeOf<HostObject>())->FullName()).c_str()
                                  : "no object");
    return 1;
}

int RequireBehaviourBody(lua_State* L)
{
    // The required form gives a reference, hence the dot where CheckObj needs an arrow: the null
    // test has been made inside the check.
    LuaDLL::lua_pushstring(L, LuaStatic::CheckRequiredObj<TestBehaviour>(L, 1).tag.c_str());
    return 1;
}

// The host object at 2, after an object of any kind at 1.
int RequireHostBody(lua_State* L)
{
    // Only position 2 is checked, so requireHost(nil, host) succeeds, and a failure has to name #2
    // rather than the first argument.
    LuaDLL::lua_pushinteger(L, LuaStatic::CheckRequiredObj<TestHostObject>(L, 2).value);
    return 1;
}

int CheckFunctionBody(lua_State* L)
{
    // Nothing is pushed, so success shows only as the absence of an error.
    LuaStatic::CheckFunction(L, 1);
    return 0;
}

int NullableStringBody(lua_State* L)
{
    // Null and empty text stay apart: nil comes out as 'null', '' as ''. A number is accepted as
    // its text, so 12 gives '12'.
    const KTString text = LuaStatic::CheckNullableString(L, 1);
    LuaDLL::lua_pushstring(L, text != nullptr ? text->c_str() : "null");
    return 1;
}

// Holds what the keep functions received after their Lua call has ended. The vector is static and
// outlives each test, so TearDown has to empty it.
std::vector<HostValue>& Kept()
{
    static std::vector<HostValue> s_kept;
    return s_kept;
}

class ArgumentChecks : public BridgeFixture
{
protected:
    void TearDown() override
    {
        // The kept values, Lua delegates among them, are released before the base fixture is torn
        // down, and none reach the next test.
        Kept().clear();
        BridgeFixture::TearDown();
    }

    void SetUp() override
    {
        BridgeFixture::SetUp();
        // The expected errors quote these Lua names, so renaming one changes the texts in the case
        // tables too.
        Register("checkBehaviour", LuaCFunction<&CheckBehaviourBody>);
        Register("optBehaviour", LuaCFunction<&OptBehaviourBody>);
        Register("checkHost", LuaCFunction<&CheckHostBody>);
        Register("optHost", LuaCFunction<&OptHostBody>);
        Register("checkSpeaker", LuaCFunction<&CheckSpeakerBody>);
        Register("checkQuat", LuaCFunction<&CheckQuaternionBody>);
        Register("optQuat", LuaCFunction<&OptQuaternionBody>);
        Register("checkAny", LuaCFunction<&CheckAnyBody>);
        Register("checkFunction", LuaCFunction<&CheckFunctionBody>);
        Register("requireBehaviour", LuaCFunction<&RequireBehaviourBody>);
        Register("requireHost", LuaCFunction<&RequireHostBody>);
        Register("nullableString", LuaCFunction<&NullableStringBody>);

        Ostrel::SceneObject* sceneObject = Ostrel::SceneObject::Create("checked");
        Keep("sceneObject", [&] { LuaStatic::AddSceneObject2Lua(L, sceneObject); });
        Keep("behaviour",
             [&] { LuaStatic::AddSceneObject2Lua(L, sceneObject->AddComponent<TestBehaviour>()); });
        // A component of another class that still passes for a TestBehaviour, used to show that a
        // subclass is accepted.
        Keep("unbound",
             [&] { LuaStatic::AddSceneObject2Lua(L, sceneObject->AddComponent<UnboundBehaviour>()); });
        Keep("host", [&] { LuaStatic::AddSceneObject2Lua(L, std::make_shared<TestHostObject>(4)); });
        Keep("derived", [&] { LuaStatic::AddSceneObject2Lua(L, std::make_shared<DerivedHostObject>(9)); });
        Keep("quat", [&] { LuaStatic::AddValue(L, Ostrel::Quaternion(1, 2, 3, 4)); });
        Keep("color", [&] { LuaStatic::AddValue(L, Ostrel::Color(1, 1, 1, 1)); });
        Keep("forgotten", [&] { LuaStatic::AddSceneObject2Lua(L, std::make_shared<TestHostObject>(1)); });
        LuaDLL::lua_getglobal(L, "forgotten");
        // Drops the bridge's entry while the global still holds the userdata, so later checks
        // report "invalid userdata". The address is read while the value is on the stack, before
        // the pop.
        LuaStatic::RemoveSceneObject(LuaDLL::lua_touserdata(L, -1));
        LuaDLL::lua_pop(L, 1);
        // A handle whose engine object is gone reads as a null object.
        Ostrel::SceneObject* gone = Ostrel::SceneObject::Create("gone");
        // The handle has to be pushed while the component is alive; destroying its scene object
        // afterwards takes the component with it. Unlike `forgotten`, this handle keeps its entry.
        Keep("destroyed", [&] { LuaStatic::AddSceneObject2Lua(L, gone->AddComponent<TestBehaviour>()); });
        Ostrel::Object::DestroyImmediate(gone);
    }

    // push must leave exactly one value, which lua_setglobal takes off again. The global also
    // keeps the userdata from being collected during the test.
    template <class Push> void Keep(const char* name, Push push)
    {
        push();
        LuaDLL::lua_setglobal(L, name);
    }
};

TEST_F(ArgumentChecks, WrongArgumentsGiveTheExactTextForTheirPosition)
{
    struct Case
    {
        const char* call;
        const char* message;
    };
    // Two naming styles are fixed here: the typed checks say LUA_TNIL or LUA_TNUMBER, while
    // checkFunction, nullableString and optQuat use plain names such as nil. A function is named
    // LuaDelegate, the type it arrives as, and io.stdout stands for a userdata the bridge did not
    // create.
    const Case cases[] = {
        {"checkBehaviour(nil)",
         "bad argument #1 to 'checkBehaviour' (BridgeTests.TestBehaviour expected, got LUA_TNIL)"},
        {"checkBehaviour()",
         "bad argument #1 to 'checkBehaviour' (BridgeTests.TestBehaviour expected, got LUA_TNONE)"},
        {"checkBehaviour(1)", "(BridgeTests.TestBehaviour expected, got LUA_TNUMBER)"},
        {"checkBehaviour('x')", "(BridgeTests.TestBehaviour expected, got LUA_TSTRING)"},
        {"checkBehaviour(true)", "(BridgeTests.TestBehaviour expected, got LUA_TBOOLEAN)"},
        {"checkBehaviour({})", "(BridgeTests.TestBehaviour expected, got LUA_TTABLE)"},
        {"checkBehaviour(coroutine.create(print))", "(BridgeTests.TestBehaviour expected, got LUA_TTHREAD)"},
        {"checkBehaviour(sceneObject)", "(BridgeTests.TestBehaviour expected, got Ostrel.SceneObject)"},
        {"checkBehaviour(host)", "(BridgeTests.TestBehaviour expected, got BridgeTests.TestHostObject)"},
        {"checkBehaviour(print)", "(BridgeTests.TestBehaviour expected, got LuaDelegate)"},
        {"checkBehaviour(forgotten)", "(BridgeTests.TestBehaviour expected, got invalid userdata)"},
        {"checkBehaviour(io.stdout)", "(BridgeTests.TestBehaviour expected, got invalid userdata)"},
        {"checkHost(behaviour)", "(BridgeTests.TestHostObject expected, got BridgeTests.TestBehaviour)"},
        {"checkSpeaker(host)", "(BridgeTests.ISpeaker expected, got BridgeTests.TestHostObject)"},
        {"checkQuat(color)", "(Ostrel.Quaternion expected, got Ostrel.Color)"},
        {"checkQuat(nil)", "(Ostrel.Quaternion expected, got LUA_TNIL)"},
        {"optQuat(nil)", "bad argument #1 to 'optQuat' (Ostrel.Quaternion expected, got nil)"},
        {"optQuat()", "(Ostrel.Quaternion expected, got nil)"},
        {"checkAny(1)", "(Core.Object expected, got LUA_TNUMBER)"},
        {"checkFunction(nil)", "bad argument #1 to 'checkFunction' (function expected, got nil)"},
        {"checkFunction(1)", "(function expected, got number)"},
        {"nullableString()", "bad argument #1 to 'nullableString' (string expected, got no value)"},
        {"nullableString({})", "(string expected, got table)"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(std::string("return ") + c.call);
        // A substring search, so most cases can give only the part in brackets while a few spell
        // out the position and function name.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.call << " -> " << error;
        // Argument errors carry no traceback.
        EXPECT_EQ(error.find("stack traceback"), std::string::npos) << c.call;
    }
}

TEST_F(ArgumentChecks, RightArgumentsGiveTheirHostValue)
{
    struct Case
    {
        const char* check;
    };
    // Each line is a Lua condition that must be true. In the rotation case select(4, ...) skips
    // the first three results of (1, 2, 3, 4) and leaves the last one, 4.
    const Case cases[] = {
        {"checkBehaviour(behaviour) == 'behaviour'"},
        {"checkBehaviour(unbound) == 'behaviour'"}, // a subclass for its base
        {"optBehaviour(nil) == true and optBehaviour() == true and optBehaviour(behaviour) == false"},
        {"checkHost(host) == 4 and checkHost(derived) == 9"},
        {"optHost(nil) == true"},
        {"checkSpeaker(behaviour) == 'speaking behaviour'"},
        {"select('#', checkQuat(quat)) == 4 and select(4, checkQuat(quat)) == 4"},
        {"checkAny(host) == 'BridgeTests.TestHostObject' and checkAny(sceneObject) == 'Ostrel.SceneObject'"},
        {"checkAny(print) == 'LuaDelegate'"},
        {"nullableString(nil) == 'null' and nullableString(12) == '12' and nullableString('') == ''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("assert(") + c.check + ")"), "ok") << c.check;
    // Run outside assert because checkFunction returns nothing, and assert without a value is
    // itself an error.
    EXPECT_EQ(Run("checkFunction(print)"), "ok");
}

// A required object: a live one is given; nil and wrong types are the
// typed check's argument errors; a null or destroyed one is the
// argument-null error with the traceback, naming the position and the type.
TEST_F(ArgumentChecks, ARequiredObjectRefusesANullOrDestroyedOne)
{
    EXPECT_EQ(Run("assert(requireBehaviour(behaviour) == 'behaviour' and requireHost(nil, host) == 4)"),
              "ok");
    struct Case
    {
        const char* call;
        const char* message;
        bool traceback;
    };
    // A destroyed behaviour given where a TestHostObject is required is reported as null, not as a
    // wrong type, and the text names the required type. A forgotten handle is still a type error.
    const Case cases[] = {
        {"requireBehaviour(nil)",
         "bad argument #1 to 'requireBehaviour' (BridgeTests.TestBehaviour expected, got LUA_TNIL)", false},
        {"requireBehaviour(host)", "(BridgeTests.TestBehaviour expected, got BridgeTests.TestHostObject)",
         false},
        {"requireBehaviour(destroyed)",
         "ArgumentNullException: BridgeTests.TestBehaviour: the object is null or destroyed (Parameter '#1')",
         true},
        {"requireHost(host, destroyed)",
         "ArgumentNullException: BridgeTests.TestHostObject: the object is null or destroyed (Parameter "
         "'#2')",
         true},
        {"requireHost(host, forgotten)", "(BridgeTests.TestHostObject expected, got invalid userdata)",
         false},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(std::string("return ") + c.call);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.call << " -> " << error;
        // Comparing two booleans checks both directions: the traceback must be present for null
        // errors and absent for argument errors.
        EXPECT_EQ(error.find("stack traceback") != std::string::npos, c.traceback)
            << c.call << " -> " << error;
    }
}

int KeepBody(lua_State* L)
{
    Kept().push_back(LuaStatic::CheckObj<HostValue>(L, 1));
    return 0;
}

int KeepRefBody(lua_State* L)
{
    // Asks for the function as a LuaRegistryRef instead of a general value; the test expects the
    // same delegate either way.
    Kept().emplace_back(LuaStatic::CheckObj<LuaRegistryRef>(L, 1));
    return 0;
}

TEST_F(ArgumentChecks, ALuaFunctionArrivesAsOneDelegateWhileItLives)
{
    Register("keep", LuaCFunction<&KeepBody>);
    Register("keepRef", LuaCFunction<&KeepRefBody>);
    // The global f keeps the function alive across the calls. Kept then holds f three times, the
    // last through keepRef, followed by a different function.
    EXPECT_EQ(Run("f = function() return 42 end keep(f) keep(f) keepRef(f) keep(function() end)"), "ok");
    // A fatal check, since the lines below index up to 3.
    ASSERT_EQ(Kept().size(), 4u);
    const ObjectRef& first = *Kept()[0].TryGet<ObjectRef>();
    EXPECT_EQ(first, *Kept()[1].TryGet<ObjectRef>());
    EXPECT_EQ(first, *Kept()[2].TryGet<ObjectRef>());
    EXPECT_FALSE(first == *Kept()[3].TryGet<ObjectRef>());
    const auto delegate = std::dynamic_pointer_cast<LuaDelegate>(first.GetHostObject());
    ASSERT_NE(delegate, nullptr);
    delegate->PushValue(L);
    LuaDLL::lua_getglobal(L, "f");
    // The delegate's function is at -2 and the global f at -1; raw equality proves that the
    // original function came back, not a wrapper.
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
    LuaDLL::lua_pop(L, 2);
}

} // namespace
