// The binder: generated member functions of the fixture classes registered
// into a test state (the test class reaches the game only by reflection, so
// it is registered here directly): arguments by value, by reference and
// out, expanded forms, overload and accessor names, extensions, hand-written
// members, value-type write-back, error paths and the member metadata.
#include "BridgeFixture.h"
#include "fixtures/MyComponent.h"
#include "fixtures/TestClass.h"
#include "fixtures/TestReflection.h"
#include "luabridge/LuaBind.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

namespace
{

using namespace TestNamespace;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Calls bound C++ members from Lua chunks and compares the results, or the exact error texts, with
// what the bindings promise. Run returns "ok" when the asserts in a chunk hold and the error text
// otherwise, so both outcomes are checked as strings. The tests named BinderNames need no Lua
// state: they read the member tables of the descriptors, where names, kinds and parameter modes
// are kept. C++ static fields outlive a Lua state, which is why SetUp resets the ones on TestClass
// that the chunks write.
class Binder : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // Color is listed because one chunk calls its constructor overload Color.Color_2 through
        // the class table.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),        &TypeOf<Ostrel::Object>(), &TypeOf<Ostrel::Component>(),
            &TypeOf<Ostrel::Behaviour>(), &TypeOf<TestClass>(),      &TypeOf<TestClass::TestNestedClass>(),
            &TypeOf<TestCtorClass>(),     &TypeOf<TestCtorStruct>(), &TypeOf<TestReflection>(),
            &TypeOf<TestReflection>(),    &TypeOf<MyComponent>(),    &TypeOf<Ostrel::Color>(),
        };
        return types;
    }

    void SetUp() override
    {
        BridgeFixture::SetUp();
        TestClass::StaticProperty = nullptr;
        TestClass::s_V2 = {};
    }

    // Runs the chunk; "ok" or the error text.
    std::string Lua(const std::string& chunk) { return Run(chunk); }
};

TEST_F(Binder, CallsWithValuesReferencesAndOutParameters)
{
    // An out parameter takes no Lua argument and a ref parameter does; both come back after the
    // result, in parameter order. testExpand_out has seven C++ parameters, two of them out, so the
    // chunk passes five values and receives four: the result, the out number, the ref vector and
    // the out vector. The (9, 9, 9) passed for the ref is overwritten and returns as (2, 4, 6),
    // twice the input (1, 2, 3).
    const struct
    {
        const char* what;
        // In the expand_ forms a vector or colour travels as plain numbers, both ways. For
        // expand_testExpand_out the results number 3 + 1 + 3 + 3 = 10: n[1] to n[3] are the
        // result, n[4] the out number, n[5] to n[7] the ref vector and n[8] to n[10] the out
        // vector. The quaternion case gives 4 + 1 + 4 = 9 in the same way.
        const char* chunk;
    } cases[] = {
        {"constructor and method",
         "local t = TestClass.TestClass(); assert(t:Echo('x') == 'TestClass.Echo x')"},
        {"static method", "assert(TestClass.StaticEcho('y') == 'TestClass.StaticEcho y')"},
        {"ref text comes back",
         "assert(TestClass.TestClass():RefParamEcho('a') == 'TestClass.RefParamEcho a')"},
        {"out text takes no argument",
         "assert(TestClass.TestClass():OutParamInfo() == 'TestClass.OutParamInfo')"},
        {"null result is nil", "assert(TestClass.TestClass():testExportReturnString(3, 'x', 3) == nil)"},
        {"joined result", "assert(TestClass.TestClass():testExportReturnString(1, 'x', 2) == '1x2')"},
        {"out and ref results in order", R"(
            local r, b, v2, v3 = TestClass.TestClass():testExpand_out(3, _Vector3Ctor_(1, 2, 3), 0.5,
                                                             _Vector3Ctor_(9, 9, 9), 7)
            assert(r.x == 4 and r.y == 8 and r.z == 12 and b == 6)
            assert(v2.x == 2 and v2.y == 4 and v2.z == 6 and v3.x == 3 and v3.y == 6 and v3.z == 9))"},
        {"expanded: six Lua arguments become plain numbers", R"(
            local n = table.pack(TestClass.TestClass():expand_testExpand_out(3, 1, 2, 3, 0.5, 9, 9, 9, 7))
            assert(n.n == 10)
            assert(n[1] == 4 and n[3] == 12 and n[4] == 6 and n[5] == 2 and n[7] == 6 and n[8] == 3 and n[10] == 9))"},
        {"static expanded positions", R"(
            local x, y, z = TestClass.expand_testExpand(0, 1, 1, 1, 0, 2, 2, 2, 0, 0, 3, 3, 3)
            assert(x == 6 and y == 6 and z == 6))"},
        {"expanded colour result is four numbers", R"(
            local n = table.pack(TestClass.TestClass():expand_testExpandColor(0, 0.1, 0.2, 0.3, 0.5, 0, 0, 0, 0, 0, 0, 0))
            assert(n.n == 12 and math.abs(n[1] - 0.4) < 1e-6 and math.abs(n[4] - 2) < 1e-6))"},
        {"colour as a value", R"(
            local r, c2, c3 = TestClass.TestClass():testExpandColor(0, _ColorCtor_(0.5, 0.5, 0.5, 1), 0,
                                                          _ColorCtor_(0, 0, 0, 0), 0, 0)
            assert(r.a == 4 and c2.a == 2 and c3.a == 3))"},
        {"quaternion in plain numbers", R"(
            local x, y, z, w, b, qx, qy, qz, qw = TestClass.TestClass():expand_testQuaternion(2, 1, 2, 3, 4, 5, 0, 0, 0, 0, 7)
            assert(x == 3 and w == 12 and b == 9 and qx == 2 and qw == 8))"},
        {"property accessors and the expand_ getter", R"(
            local t = TestClass.TestClass()
            t:set_myColor(_ColorCtor_(0.25, 0.5, 0.75, 1))
            local r, g, b, a = t:expand_get_myColor()
            assert(r == 0.25 and g == 0.5 and b == 0.75 and a == 1)
            assert(t:get_myColor().g == 0.5)
            t:expand_set_myColor(1, 0, 0, 0.5)
            assert(t:get_myColor().a == 0.5)
            t:set_myColor(Color.Color_2(0, 1, 0, 0.25))
            assert(t:get_myColor().g == 1 and t:get_myColor().a == 0.25))"},
        {"static field accessors", R"(
            TestClass.set_StaticProperty('s'); assert(TestClass.get_StaticProperty() == 's')
            TestClass.expand_set_sV(1, 2); local x, y = TestClass.expand_get_sV(); assert(x == 1 and y == 2))"},
        {"extension members with the object first", R"(
            local t = TestClass.TestClass()
            assert(t:ToDesc(1) == 'TestNamespace.TestClass')
            assert(t:ToDesc_2(7) == 'TestNamespace.TestClass7')
            local r, v2, v3 = t:ExtensionMethod1(_Vector2Ctor_(1, 2), 0, _Vector2Ctor_(0, 0), 0, 0)
            assert(r.x == 4 and v2.y == 4 and v3.x == 3))"},
        {"hand-written constructor variants", R"(
            local a = TestClass.TestClassEx(_RectCtor_(1, 2, 3, 4)); assert(a:get_mR().width == 3)
            local b = TestClass.expand_TestClassEx(5, 6, 7, 8); local x, y, w, h = b:expand_get_mR()
            assert(x == 5 and h == 8))"},
        {"constructor overloads",
         "local c = TestCtorClass.TestCtorClass_2(3, 4); assert(c:get_i() == 3 and c:get_j() == 4)"},
        {"integral floats for integers",
         "assert(TestClass.TestClass():testExportReturnString(5.0, '', 6) == '56')"},
    };
    // All cases share one state. Colour parts are compared exactly where they are sums of powers
    // of two, such as 0.25 and 0.75; results computed from 0.1 get a tolerance, since single
    // precision cannot hold that number exactly.
    for (const auto& c : cases)
        EXPECT_EQ(Lua(c.chunk), "ok") << c.what;
}

TEST_F(Binder, AValueTypeSelfIsWrittenBackIntoItsHandle)
{
    // If set_i changed only a copy of the struct, get_i would still read the 1 given to the
    // constructor. That j remains 2 shows that the rest of the value comes through the write-back.
    EXPECT_EQ(Lua(R"(
        local s = TestCtorStruct.TestCtorStruct_2(1, 2)
        s:set_i(10)
        assert(s:get_i() == 10 and s:get_j() == 2))"),
              "ok");
}

TEST_F(Binder, ErrorsAreLuaErrorsAndTheNextCallWorks)
{
    // An exception thrown in C++ reaches the script as a Lua error: the kind of error, its
    // message, then the traceback.
    EXPECT_THAT(Lua("TestClass.Error()"),
                StartsWith("NullReferenceError: TestClass.Error: the object is null\n"
                           "stack traceback:"));
    // A good call right after the failure shows that the state is still usable.
    EXPECT_EQ(Lua("assert(TestClass.StaticEcho('a') == 'TestClass.StaticEcho a')"), "ok");
    // With a dot call the object is an ordinary argument, so a wrong one is reported as #1 with
    // both type names in full.
    EXPECT_THAT(Lua("TestClass.Echo(TestCtorClass.TestCtorClass(), 'x')"),
                HasSubstr("bad argument #1 to 'Echo' (TestNamespace.TestClass expected, got "
                          "TestNamespace.TestCtorClass)"));
    EXPECT_THAT(Lua("TestClass.Echo(nil, 'x')"),
                HasSubstr("bad argument #1 to 'Echo' (TestNamespace.TestClass expected, got LUA_TNIL)"));
    // Lua counts the arguments of a method call without the object.
    EXPECT_THAT(Lua("TestClass.TestClass():testExpand_out(1)"),
                HasSubstr("bad argument #2 to 'testExpand_out' (Ostrel.Vector3 expected, got LUA_TNONE)"));
    // 'x' is the second value on the stack but is reported as #1, because the colon call does not
    // count the object.
    EXPECT_THAT(Lua("TestClass.TestClass():testExportReturnString('x', 'y', 1)"),
                HasSubstr("bad argument #1 to 'testExportReturnString' (number expected, got string)"));
}

TEST_F(Binder, StaticFieldsAndFunctionsOfAComponentClass)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("holder");
    object->AddComponent<MyComponent>();
    EXPECT_EQ(Lua("assert(MyComponent.getLuaName() == 'wLua')"), "ok");
    EXPECT_EQ(Lua("assert(MyComponent.get_componentName() == 'testComponent')"), "ok");
    EXPECT_EQ(Lua("MyComponent.set_componentID('x'); assert(MyComponent.get_componentID() == 'x')"), "ok");
    // The fields as plain keys of the class object, through the accessors.
    EXPECT_EQ(Lua("MyComponent.componentID = 'y'; assert(MyComponent.componentID == 'y')"), "ok");
    // Reading the key back in Lua would succeed even if the assignment had only made an entry in
    // the class table. The C++ field settles it: it would then still hold the 'x' set before.
    EXPECT_EQ(*MyComponent::componentID, "y");
}

TEST_F(Binder, TheReflectionFixtureHasOnlyItsTwoExportFunctions)
{
    // The class has no global of its own name, so the chunks below reach its table through
    // package.loaded under the full name.
    EXPECT_EQ(Lua("assert(TestReflection == nil)"), "ok");
    EXPECT_EQ(Lua("package.loaded['TestNamespace.TestReflection'].StaticExportMethod()"), "ok");
    // The chunk checks no result, so the logged line is the proof that the function ran.
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "_StaticExportMethod"));
    // Handed over as a shared_ptr, so the object lives on after this statement ends, held from the
    // Lua side.
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<TestReflection>(4));
    LuaDLL::lua_setglobal(L, "r");
    EXPECT_EQ(Lua("package.loaded['TestNamespace.TestReflection'].InstanceExportMethod(r)"), "ok");
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "_InstanceExportMethod"));
    EXPECT_THAT(Lua("package.loaded['TestNamespace.TestReflection'].InstanceExportMethod(nil)"),
                HasSubstr("bad argument #1"));
    // Reflection-only members are described but not in the class table.
    EXPECT_EQ(Lua("assert(package.loaded['TestNamespace.TestReflection'].StaticMethod == nil)"), "ok");
}

// An extension that takes the object by shared ownership.
KTString SharedDesc(const std::shared_ptr<TestClass>& tc, int a)
{
    // Appended rather than joined with + of two temporaries, which g++ 12 at
    // -O3 reports as an overlapping copy (-Wrestrict, a false positive).
    std::string desc = std::to_string(tc.use_count() > 1);
    // The first digit is 1 when the object has another owner besides tc, and 0 when tc is the only
    // one; the number follows it. For an object held by Lua and a = 7 the text is "17".
    desc += std::to_string(a);
    return MakeKTString(desc);
}

TEST_F(Binder, AnExtensionTakesItsObjectSharedWhenItAsks)
{
    // The extension is built here and its first emitted function pushed as a plain global, so it
    // is tested without being in the member table of TestClass.
    constexpr auto shared = LuaBind::Extension<&SharedDesc>("SharedDesc");
    LuaDLL::lua_pushcfunction(L, shared.emitted[0].function);
    LuaDLL::lua_setglobal(L, "sharedDesc");
    EXPECT_EQ(Lua("assert(sharedDesc(TestClass.TestClass(), 7) == '17')"), "ok");
    // A nil object is refused as an argument error, so SharedDesc is not entered with an empty
    // pointer.
    EXPECT_THAT(Lua("sharedDesc(nil, 7)"), HasSubstr("bad argument #1"));
}

TEST(BinderNames, OverloadsAccessorsAndExpandedFormsAreNamedInOrder)
{
    std::vector<std::string> names;
    for (const HostMember& member : TypeOf<TestClass>().Members())
        names.emplace_back(member.name.Text());
    const auto has = [&](const char* name)
    { return std::find(names.begin(), names.end(), name) != names.end(); };
    // Later overloads get a number, as in ToDesc_2, and the expand_ prefix goes in front of the
    // numbered name, as in expand_TestClass_2.
    for (const char* name : {"TestClass", "TestClass_2", "expand_TestClass_2", "TestClassEx",
                             "expand_TestClassEx", "get_NextCallFunc", "set_NextCallFunc", "testExpand",
                             "expand_testExpand", "get_myColor", "expand_get_myColor", "set_myColor",
                             "expand_set_myColor", "ToDesc", "ToDesc_2", "expand_ExtensionMethod2"})
        EXPECT_TRUE(has(name)) << name;
    // Echo takes a text and the first constructor takes nothing, so there is nothing to spread
    // into numbers and no expanded form is made.
    EXPECT_FALSE(has("expand_Echo"));
    EXPECT_FALSE(has("expand_TestClass"));

    std::vector<std::string> reflection;
    // memberName is the same for every overload, while name carries the number. Comparing whole
    // vectors also pins their order and that there are exactly five.
    for (const HostMember& member : TypeOf<TestReflection>().Members())
        if (member.memberName == "OverloadMethod")
            reflection.emplace_back(member.name.Text());
    EXPECT_EQ(reflection, (std::vector<std::string>{"OverloadMethod", "OverloadMethod_2", "OverloadMethod_3",
                                                    "OverloadMethod_4", "OverloadMethod_5"}));
}

TEST(BinderNames, MembersCarryTheirSignatures)
{
    // Returns the first member with the name, and throws when there is none, so a renamed member
    // fails the test with its name in the message. The reference points into the descriptor's own
    // table and needs no copy.
    const auto find = [](const HostType& type, std::string_view name) -> const HostMember&
    {
        for (const HostMember& member : type.Members())
            if (member.name.Text() == name)
                return member;
        throw std::runtime_error("no member " + std::string(name));
    };
    const HostMember& out = find(TypeOf<TestClass>(), "testExpand_out");
    // Fatal on failure, because the checks below read through this pointer.
    ASSERT_NE(out.signature, nullptr);
    EXPECT_EQ(out.kind, HostMemberKind::Method);
    EXPECT_FALSE(out.isStatic);
    EXPECT_EQ(out.signature->result.kind, HostValueKind::Vector3);
    // The signature counts the C++ parameters, the out ones included, and leaves out the object.
    // It is therefore longer than the five values a script passes.
    ASSERT_EQ(out.signature->params.size(), 7u);
    EXPECT_EQ(out.signature->params[2].mode, HostParamMode::Out);
    EXPECT_EQ(out.signature->params[2].kind, HostValueKind::Int32);
    EXPECT_EQ(out.signature->params[4].mode, HostParamMode::Ref);
    EXPECT_EQ(out.signature->params[3].kind, HostValueKind::Float);

    // Described for reflection but not registered, so its signature can be read here although the
    // class table in Lua does not offer it.
    const HostMember& create = find(TypeOf<TestReflection>(), "CreateTestClass");
    EXPECT_FALSE(create.registered);
    EXPECT_TRUE(create.isStatic);
    EXPECT_EQ(create.signature->result.kind, HostValueKind::Object);
    // The result is the TestClass nested in TestReflection, a different type from the TestClass
    // used in the other tests.
    EXPECT_EQ(create.signature->result.type, &TypeOf<TestReflection::TestClass>());
    EXPECT_EQ(find(TypeOf<TestReflection>(), "StaticExportMethod").kind, HostMemberKind::Function);
    EXPECT_EQ(find(TypeOf<TestClass>(), "set_myColor").kind, HostMemberKind::Setter);
}

} // namespace
