// The reflection path: value conversion, the type search order, and the
// fixtures TestReflection and TestClass driven from Lua through
// ReflectionUtils and its descriptors (overloads, ref and out results,
// nested types, containers, constructors, the base object's functions, the
// re-entrant call through one descriptor).
#include "BridgeFixture.h"
#include "fixtures/TestClass.h"
#include "fixtures/TestReflection.h"
#include "luabridge/reflection/HostTypeObject.h"
#include "luabridge/reflection/LuaConstructorInfo.h"
#include "luabridge/reflection/LuaMethodInfo.h"
#include "luabridge/reflection/LuaValueInfo.h"
#include "luabridge/reflection/ReflectionUtils.h"
#include "luabridge/reflection/ReflectionValue.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

using LuaReflection::ReflectionUtils;
using TestNamespace::TestReflection;

// The tests run chunks that reach host types by name through ReflectionUtils, and check either the
// Lua values that come back or the lines the fixtures log. Run gives "ok" or the error text, so
// Lua asserts and expected errors are both checked from its result.
class Reflection : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // TestNamespace::TestClass is left out on purpose of the later test that reaches it by
        // reflection alone; adding it here would take away what that test shows. The array is
        // static because the returned span only points at it.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),
            &TypeOf<HostTypeObject>(),
            &TypeOf<LuaReflection::LuaConstructorInfo>(),
            &TypeOf<LuaReflection::LuaMethodInfo>(),
            &TypeOf<LuaReflection::LuaValueInfo>(),
            &TypeOf<ReflectionUtils>(),
            &TypeOf<TestReflection>(),
            &TypeOf<LuaStringToTypeMapper>(),
        };
        return types;
    }
};

// ---- Convert ----

struct ConvertCase
{
    // The input is a double because that is the one kind of value Convert changes; the values of
    // other kinds are checked after the table.
    double value;
    // A name for ReflectionGetType, so a row can also ask for a by-reference type with a trailing
    // "&".
    const char* type;
    // The converted value as a Lua value would show it, or the error text.
    std::string expected;
};

// Turns a value into one comparable line, the full type name followed by the content, so that a
// row checks both at once. A null value gives "null", and a value that is not a number, boolean or
// string gives its type name alone.
std::string Shown(const HostValue& value)
{
    // ConvertEnum comes first so that an enumeration becomes its number, and unboxing then leaves
    // a plain value for the TryGet calls below.
    const HostValue plain = ReflectionValue::Unboxed(ReflectionUtils::ConvertEnum(value));
    // The type is taken from the original value and not from plain, because plain has already lost
    // it: an enumeration would show up as its number's type, not as Ostrel.LogType.
    const HostType* type = ReflectionValue::TypeOfValue(value);
    std::string text = type != nullptr ? std::string(type->FullName()) + " " : "null";
    // Numbers are read as doubles whatever their host type, and std::to_string writes six
    // decimals, so an Int32 of 2 is shown as "2.000000".
    if (const double* number = plain.TryGet<double>())
        text += std::to_string(*number);
    else if (const bool* boolean = plain.TryGet<bool>())
        text += *boolean ? "true" : "false";
    else if (const KTString* string = plain.TryGet<KTString>())
        text += **string;
    return text;
}

TEST_F(Reflection, ConvertRoundsHalfToEvenChecksRangesAndFollowsTheType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string int32Range = "Value was either too large or too small for Core.Int32.";
    // Rounding comes before the range check: -0.4 becomes 0 and fits Core.UInt32, while -0.6
    // becomes -1 and is refused by Core.UInt64. Ties go to the even neighbour, so 2.5 gives 2 and
    // 3.5 gives 4. NaN and the infinities fail with the same range error as 1e10. A target of
    // Core.Object leaves the double as it is.
    const ConvertCase cases[] = {
        {2.5, "Core.Int32", "Core.Int32 2.000000"},
        {3.5, "Core.Int32", "Core.Int32 4.000000"},
        {-2.5, "Core.Int32", "Core.Int32 -2.000000"},
        {-0.4, "Core.UInt32", "Core.UInt32 0.000000"},
        {2147483647.0, "Core.Int32", "Core.Int32 2147483647.000000"},
        {1e10, "Core.Int32", int32Range},
        {nan, "Core.Int32", int32Range},
        {inf, "Core.Int32", int32Range},
        {-inf, "Core.Int64", "Value was either too large or too small for Core.Int64."},
        {256.0, "Core.Byte", "Value was either too large or too small for Core.Byte."},
        {255.0, "Core.Byte", "Core.Byte 255.000000"},
        {-0.6, "Core.UInt64", "Value was either too large or too small for Core.UInt64."},
        {1.25, "Core.Single", "Core.Single 1.250000"},
        {1.25, "Core.Double", "Core.Double 1.250000"},
        {2.0, "Core.Boolean", "Core.Boolean true"},
        {0.0, "Core.Boolean", "Core.Boolean false"},
        {2.5, "Core.String", "Core.String 2.5"},
        {2.5, "Core.Object", "Core.Double 2.500000"},
        // By reference: converted to the element type.
        {4.5, "Core.Int32&", "Core.Int32 4.000000"},
        // Enumerations: the value's type is the enumeration; ConvertEnum
        // gives its number.
        {3.0, "Ostrel.LogType", "Ostrel.LogType 3.000000"},
        {2.5, "Ostrel.Vector3", "Invalid cast from 'Core.Double' to 'Ostrel.Vector3'."},
    };
    for (const ConvertCase& c : cases)
    {
        std::string shown;
        // An exception's text takes the place of the shown value, so rows that convert and rows
        // that fail go through the same comparison, and one failure does not end the loop.
        try
        {
            // The null reference type asks for the full type search, which the table needs because
            // its names come from more than one module.
            shown = Shown(ReflectionUtils::Convert(HostValue(c.value),
                                                   &ReflectionUtils::ReflectionGetType(c.type, nullptr)));
        }
        catch (const std::exception& e)
        {
            shown = e.what();
        }
        EXPECT_EQ(shown, c.expected) << c.value << " to " << c.type;
    }
    // Null and values other than doubles pass unchanged; so does anything
    // for a null type.
    const HostType& int32 = TypeOf<std::int32_t>();
    // Null stays null even for a value type such as Core.Int32; Convert neither raises an error
    // nor makes a zero of it.
    EXPECT_TRUE(ReflectionUtils::Convert(HostValue(), &int32).IsNull());
    // The string is not parsed or refused here. Code that stores the result has to check the type
    // itself, as the 'cannot be converted' errors in the field and array tests show.
    const HostValue text = ReflectionUtils::Convert(HostValue(MakeKTString("x")), &int32);
    // An ASSERT, because the next line dereferences the pointer, and TryGet gives null when the
    // value is of another type.
    ASSERT_NE(text.TryGet<KTString>(), nullptr);
    EXPECT_EQ(**text.TryGet<KTString>(), "x");
    EXPECT_EQ(*ReflectionUtils::Convert(HostValue(true), &int32).TryGet<bool>(), true);
    EXPECT_EQ(*ReflectionUtils::Convert(HostValue(1.5), nullptr).TryGet<double>(), 1.5);
    // A boxed double is a double too.
    EXPECT_EQ(*ReflectionUtils::Convert(HostValue::Box(7.5), &int32).TryGetBoxed<std::int32_t>(), 8);
    // ConvertEnum leaves other values alone.
    EXPECT_EQ(*ReflectionUtils::ConvertEnum(HostValue(1.5)).TryGet<double>(), 1.5);
}

// ---- Type search ----

TEST_F(Reflection, TypeSearchFollowsItsOrderWithModulesAndByReferenceNames)
{
    const HostType& vector3 = TypeOf<Ostrel::Vector3>();
    struct Case
    {
        const char* name;
        // When set, the search stays in this type's module and takes full names only; null allows
        // the mapper and the other modules as well.
        const HostType* reference;
        // Null means that the search must find nothing.
        const HostType* expected;
    };
    // The suffixes and the module qualifier are taken off before the name is looked up. Repeated
    // "&" signs make one by-reference type, so "TestReflection&&" equals "TestReflection&", and a
    // bare "&" leaves no name and finds nothing. Blanks before the comma are allowed. The last row
    // has a short name that the mapper knows, yet it gives null because a reference type is given.
    const Case cases[] = {
        {"TestNamespace.TestReflection", nullptr, &TypeOf<TestReflection>()},
        {"TestReflection", nullptr, &TypeOf<TestReflection>()}, // short name, mapper
        {"TestNamespace.TestReflection+TestStruct", nullptr, &TypeOf<TestReflection::TestStruct>()},
        {"Core.Int32", nullptr, &TypeOf<std::int32_t>()},       // the base library
        {"Ostrel.Vector3", nullptr, &vector3},                  // every module
        {"Core.Int32, Core", nullptr, &TypeOf<std::int32_t>()}, // module qualifier
        {"TestNamespace.TestClass , App", nullptr, &TypeOf<TestNamespace::TestClass>()},
        {"Ostrel.Vector3, Ostrel", nullptr, &vector3},
        {"Core.Int32, Ostrel", nullptr, nullptr}, // wrong module
        {"TestReflection&&", nullptr, &HostType::MakeByRefType(TypeOf<TestReflection>())},
        {"Core.Int32&", nullptr, &HostType::MakeByRefType(TypeOf<std::int32_t>())},
        {"Core.Int32[]", nullptr, &HostType::MakeArrayType(TypeOf<std::int32_t>())},
        {"&", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"TestClass", nullptr, nullptr},                          // not in the mapper: no short names
        {"Ostrel.Vector2", &vector3, &TypeOf<Ostrel::Vector2>()}, // the reference's module only
        {"Core.Int32", &vector3, nullptr},
        {"TestReflection", &TypeOf<TestReflection>(), nullptr},
    };
    // The comparison is by address, so it also requires that MakeByRefType and MakeArrayType give
    // the same object each time they are called for one element type.
    for (const Case& c : cases)
        EXPECT_EQ(ReflectionUtils::ReflectionTryGetType(c.name, c.reference), c.expected)
            << "'" << c.name << "'";
    // The two lookups differ only in how they fail: ReflectionGetType raises an error that names
    // the type, while ReflectionTryGetType returns nil, as the chunk below checks.
    EXPECT_THAT(Run("ReflectionUtils.ReflectionGetType('No.Such')"),
                ::testing::HasSubstr("Can not find type: No.Such"));
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        assert(R.ReflectionTryGetType('No.Such') == nil)
        assert(R.ReflectionGetType('Core.Int32') == R.ReflectionGetType('Core.Int32, Core'))
        assert(R.ReflectionGetType('Ostrel.Vector2', R.ReflectionGetType('Ostrel.Vector3')) ~= nil)
        assert(R.MakeArrayType('Core.Int32') == R.ReflectionGetType('Core.Int32[]'))
        assert(LuaStringToTypeMapper.GetTypeByName('TestReflection') == R.ReflectionGetType('TestReflection'))
        assert(LuaStringToTypeMapper.GetTypeByName('Core.Int32') == nil))"),
              "ok");
}

// ---- Methods ----

TEST_F(Reflection, OverloadsAreChosenByExactTypesWithoutWidening)
{
    // With several overloads TryGetMethodInfo gives a list, with one it gives the descriptor, and
    // with none nil, so callers must know which to expect. IsMatch wants the same number of types
    // and the same types: the Core.Int32 overload refuses Core.Int16 and Core.Double. Once an
    // overload is chosen by type, Invoke still converts the argument, so 2.5 reaches it as 2. The
    // string overload is static and takes no object before 's'.
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local t = R.ReflectionGetType('TestNamespace.TestReflection')
        local obj = R.GetConstructorInfo(t, 'Core.Int32'):Invoke(7)
        -- the overloads in the order of the member list
        local all = R.TryGetMethodInfo(t, 'OverloadMethod')
        assert(#all == 5)
        local double = R.ReflectionGetType('Core.Double')
        local matching = 0
        for _, m in ipairs(all) do
            if m:IsMatch(double) then matching = matching + 1; m:Invoke(obj, 2.5) end
        end
        assert(matching == 1)
        assert(not all[1]:IsMatch(double) and all[1]:IsMatch(R.ReflectionGetType('Core.Int32')))
        assert(not all[1]:IsMatch(R.ReflectionGetType('Core.Int16')))
        assert(not all[1]:IsMatch() and not all[1]:IsMatch(double, double))
        assert(all[5]:get_IsStatic() and not all[1]:get_IsStatic())
        R.GetMethodInfo(t, 'OverloadMethod', 'Core.Int32'):Invoke(obj, 2.5)
        R.GetMethodInfo(t, 'OverloadMethod', 'Core.Int32&'):Invoke(obj, 9)
        R.GetMethodInfo(t, 'OverloadMethod', 'Core.Single'):Invoke(obj, 1.5)
        R.GetMethodInfo(t, 'OverloadMethod', 'Core.String'):Invoke('s')
        -- a unique name is the descriptor itself
        assert(R.TryGetMethodInfo(t, 'InstanceMethod'):get_IsStatic() == false)
        assert(R.TryGetMethodInfo(t, 'NoSuchMethod') == nil))"),
              "ok");
    // Lua cannot see which overload ran, so the log lines tell it. Each of the five writes its
    // parameter type, and "int i = 2" also shows that 2.5 was rounded to even before the call.
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "OverloadMethod(double d = 2.500000)"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "OverloadMethod(int i = 2)"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "OverloadMethod(ref int i = 9)"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "OverloadMethod(float f = 1.500000)"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "OverloadMethod(string s = 's')"));

    struct Failure
    {
        // Runs after a prefix that defines R and t, so it can use both names.
        const char* chunk;
        const char* text;
    };
    // The argument count leaves out the object, hence "got 1" for an object and one number.
    // Calling with a dot passes {} as the descriptor and gives "nullobj call", while a colon call
    // with nil has a descriptor but no object. A constructor error lists each type with a comma
    // after it, including the last, which is why the text ends in ",)".
    const Failure failures[] = {
        {"R.GetMethodInfo(t, 'OverloadMethod')", "Ambiguous match found: OverloadMethod"},
        {"R.GetMethodInfo(t, 'OverloadMethod', 'Core.Int64')", "Can not find method: OverloadMethod"},
        {"R.GetMethodInfo(t, 'NoSuch')", "Can not find method: NoSuch"},
        {"R.GetMethodInfo(t, 'InstanceMethod'):Invoke(R.GetConstructorInfo(t):Invoke(), 1)",
         "'InstanceMethod' arguments number mismatch, 0 expected, got 1"},
        {"R.GetMethodInfo(t, 'OverloadMethod', 'Core.Int32'):Invoke(R.GetConstructorInfo(t):Invoke(), 1e10)",
         "Value was either too large or too small for Core.Int32."},
        {"R.GetMethodInfo(t, 'InstanceMethod').Invoke({})", "nullobj call"},
        {"R.GetMethodInfo(t, 'InstanceMethod'):Invoke(nil)", "the object is null"},
        {"R.GetConstructorInfo(t, 'Core.Int32', 'Core.String')",
         "Can not find constructor: TestReflection(Core.Int32,Core.String,)"},
    };
    // Each chunk is joined to the same prefix and run by itself, so an error in one row leaves the
    // others unaffected. Only a part of the text is matched, since Run may return more than the
    // message.
    for (const Failure& f : failures)
        EXPECT_THAT(
            Run(std::string("local R = ReflectionUtils local t = R.ReflectionGetType('TestReflection') ") +
                f.chunk),
            ::testing::HasSubstr(f.text))
            << f.chunk;
}

TEST_F(Reflection, RefAndOutValuesComeBackAfterTheResult)
{
    // The object holds 5. The call passes one number for two parameters, because an out parameter
    // takes no argument, and the ref goes in as 1 and comes back as 5. The return value comes
    // first, then out and ref values. Counting with select shows that a method without results
    // gives no values at all, not a nil. Looking the method up by types still needs both
    // parameters named, each with "&".
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local t = R.ReflectionGetType('TestReflection')
        local obj = R.GetConstructorInfo(t, 'Core.Int32'):Invoke(5)
        local ret, out, ref = R.GetMethodInfo(t, 'InstanceFieldWithRetOutRef'):Invoke(obj, 1)
        assert(ret == 5 and out == 5 and ref == 5, tostring(ret))
        assert(select('#', R.GetMethodInfo(t, 'InstanceFieldWithOut'):Invoke(obj)) == 1)
        assert(R.GetMethodInfo(t, 'InstanceFieldWithRef'):Invoke(obj, 3) == 5)
        assert(select('#', R.GetMethodInfo(t, 'InstanceMethod'):Invoke(obj)) == 0)
        -- GetMethodInfo with types names output parameters by reference too
        assert(R.GetMethodInfo(t, 'InstanceFieldWithRetOutRef', 'Core.Int32&', 'Core.Int32&') ~= nil)
        -- chain methods give the object itself
        assert(R.GetMethodInfo(t, 'ChainMethod1'):Invoke(obj) == obj))"),
              "ok");
}

TEST_F(Reflection, NestedClassAndStructTravelAsObjects)
{
    // CreateTestClass is static and is invoked without an object, while CreateTestStruct needs
    // one. The struct is passed twice to show that SetValue changes the value behind the handle ts
    // and not a copy: the second call has to see 'changed'.
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local t = R.ReflectionGetType('TestReflection')
        local obj = R.GetConstructorInfo(t):Invoke()
        local tc = R.GetMethodInfo(t, 'CreateTestClass'):Invoke()
        R.GetMethodInfo(t, 'InstanceMethodWithClass'):Invoke(obj, tc)
        local ts = R.GetMethodInfo(t, 'CreateTestStruct'):Invoke(obj)
        R.GetMethodInfo(t, 'StaticMethodWithStruct'):Invoke(ts)
        local st = R.ReflectionGetType('TestNamespace.TestReflection+TestStruct')
        local message = R.GetValueInfo(st, 'Message')
        message:SetValue(ts, 'changed')
        assert(message:GetValue(ts) == 'changed')
        R.GetMethodInfo(t, 'StaticMethodWithStruct'):Invoke(ts)
        local made = R.NewInstance(R.ReflectionGetType('TestNamespace.TestReflection+TestClass'), 'by NewInstance')
        R.GetMethodInfo(t, 'InstanceMethodWithClass'):Invoke(obj, made))"),
              "ok");
    EXPECT_TRUE(
        Logged(Ostrel::LogType::Log, "InstanceMethodWithClass(TestClass tc = 'created by CreateTestClass')"));
    // Both struct lines must be in the log: this one from the call before SetValue, the next from
    // the call after it.
    EXPECT_TRUE(Logged(Ostrel::LogType::Log,
                       "StaticMethodWithStruct(TestStruct ts = 'created by CreateTestStruct')"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "StaticMethodWithStruct(TestStruct ts = 'changed')"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "InstanceMethodWithClass(TestClass tc = 'by NewInstance')"));
}

// ---- Fields, properties and the base object ----

TEST_F(Reflection, FieldsAndPropertiesAreReadAndWrittenByName)
{
    // Writing 8.5 stores 8, because SetValue converts as Convert does, with ties to even. Static
    // members take no object, so their SetValue gets the value as first argument. _Get_ gives a
    // userdata even for an int, which cannot be compared with a Lua number; the chunk therefore
    // checks what _Set_ stored by reading the field through its descriptor.
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local t = R.ReflectionGetType('TestReflection')
        local obj = R.GetConstructorInfo(t, 'Core.Int32'):Invoke(7)
        local field = R.GetValueInfo(t, 'instanceField')
        assert(field:GetValue(obj) == 7 and not field:get_IsStatic())
        field:SetValue(obj, 8.5)
        assert(field:GetValue(obj) == 8)
        local static = R.GetValueInfo(t, 'StaticProperty')
        assert(static:get_IsStatic())
        static:SetValue(12)
        assert(static:GetValue() == 12)
        R.GetValueInfo(t, 'InstanceProperty'):SetValue(obj, 3)
        assert(R.GetValueInfo(t, 'InstanceProperty'):GetValue(obj) == 3)
        assert(R.TryGetValueInfo(t, 'nothing') == nil)
        -- _Get_ gives host values as handles; _Set_ takes handles
        local h = obj:_Get_('instanceField')
        assert(type(h) == 'userdata')
        local other = R.GetConstructorInfo(t):Invoke()
        other:_Set_('instanceField', h)
        assert(field:GetValue(other) == 8)
        other:_Set_('InstanceProperty', obj:_Get_('InstanceProperty'))
        assert(R.ReflectionGetValue(other, 'InstanceProperty') ~= nil))"),
              "ok");
    EXPECT_THAT(Run("local t = ReflectionUtils.ReflectionGetType('TestReflection') "
                    "ReflectionUtils.GetValueInfo(t, 'nothing')"),
                ::testing::HasSubstr("Can not find field or property: nothing"));
    // Convert lets a string through unchanged, so it is the assignment to the int field that
    // refuses it, and the message names the types on both sides.
    EXPECT_THAT(
        Run("local t = ReflectionUtils.ReflectionGetType('TestReflection') "
            "local o = ReflectionUtils.GetConstructorInfo(t):Invoke() "
            "ReflectionUtils.GetValueInfo(t, 'instanceField'):SetValue(o, 'text')"),
        ::testing::HasSubstr("Object of type 'Core.String' cannot be converted to type 'Core.Int32'."));
}

TEST_F(Reflection, EnumerationValuesReachLuaAsIntegers)
{
    // The Lua table counts from 1 while the enumeration starts at 0, so values[5] holds 4. The
    // math.type check is needed because 3 == 3.0 is true in Lua, and a plain comparison would let
    // a float pass.
    EXPECT_EQ(Run(R"(
        local values = ReflectionUtils.GetEnumValues('Ostrel.LogType')
        assert(#values == 5 and values[1] == 0 and values[5] == 4 and math.type(values[4]) == 'integer'))"),
              "ok");
    EXPECT_THAT(Run("ReflectionUtils.GetEnumValues('Core.Int32')"), ::testing::HasSubstr("must be an Enum"));
}

TEST_F(Reflection, UnlinkForgetsTheHandleAndIsNilTellsIt)
{
    // The list keeps the object reachable from the host side after obj is unlinked, so it can be
    // pushed again. Item 0 is then the same object under a new handle, which is why fresh differs
    // from obj. Calling get_isnil on a plain table or on nil gives true and not an error, and
    // unbind leaves the object usable.
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local t = R.ReflectionGetType('TestReflection')
        local obj = R.GetConstructorInfo(t):Invoke()
        local Object = package.loaded['Core.Object']
        assert(not obj:get_isnil())
        assert(Object.get_isnil({}) and Object.get_isnil(nil))
        Object.unbind(obj, 1, 2)
        assert(R.GetMethodInfo(t, 'ChainMethod1'):Invoke(obj) == obj)
        local keep = R.NewList('Core.Object')
        R.GetMethodInfo(R.MakeListType('Core.Object'), 'Add'):Invoke(keep, obj)
        obj:unlink()
        assert(obj:get_isnil())
        -- the object's next push makes a new handle
        local fresh = R.GetMethodInfo(R.MakeListType('Core.Object'), 'get_Item'):Invoke(keep, 0)
        assert(fresh ~= obj and not fresh:get_isnil()))"),
              "ok");
}

// ---- Containers ----

TEST_F(Reflection, SumTakesArraysListsAndMapsMadeByReflection)
{
    // The array's SetValue takes the value first and the index second, counted from 0, so the loop
    // stores 1, 2 and 3 and the sum is 6. Setting key 1 of the map again replaces 10 with 11,
    // which gives 11 + 20 = 31. The empty containers show that Sum gives 0 without elements. Each
    // overload is looked up by its container type, as the bare name 'Sum' would be ambiguous.
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local t = R.ReflectionGetType('TestReflection')
        local obj = R.GetConstructorInfo(t):Invoke()
        local int = 'Core.Int32'
        local sumArray = R.GetMethodInfo(t, 'Sum', R.MakeArrayType(int))
        local sumList = R.GetMethodInfo(t, 'Sum', R.MakeListType(int))
        local sumMap = R.GetMethodInfo(t, 'Sum', R.MakeDictionaryType(int, int))
        assert(sumArray:Invoke(obj, R.NewArray(int, 0)) == 0)
        assert(sumList:Invoke(obj, R.NewList(int)) == 0)
        assert(sumMap:Invoke(obj, R.NewDictionary(int, int)) == 0)
        local array = R.NewArray(int, 3)
        local set = R.GetMethodInfo(R.MakeArrayType(int), 'SetValue')
        for i = 0, 2 do set:Invoke(array, i + 1, i) end
        assert(sumArray:Invoke(obj, array) == 6)
        local list = R.NewList(int)
        local add = R.GetMethodInfo(R.MakeListType(int), 'Add')
        add:Invoke(list, 4); add:Invoke(list, 5)
        assert(sumList:Invoke(obj, list) == 9)
        assert(R.GetValueInfo(R.MakeListType(int), 'Count'):GetValue(list) == 2)
        local map = R.NewDictionary(int, int)
        local put = R.GetMethodInfo(R.MakeDictionaryType(int, int), 'set_Item')
        put:Invoke(map, 1, 10); put:Invoke(map, 2, 20); put:Invoke(map, 1, 11)
        assert(sumMap:Invoke(obj, map) == 31)
        -- the most specific overload of the three, by container type
        local matches = 0
        for _, m in ipairs(R.TryGetMethodInfo(t, 'Sum')) do
            if m:IsMatch(R.MakeListType(int)) then matches = matches + 1 end
        end
        assert(matches == 1))"),
              "ok");
    // An element write follows the same type rule as a field write: the string is not parsed, and
    // the error names the array's element type.
    EXPECT_THAT(
        Run("local a = ReflectionUtils.NewArray('Core.Int32', 1) "
            "ReflectionUtils.GetMethodInfo(ReflectionUtils.MakeArrayType('Core.Int32'), "
            "'SetValue'):Invoke(a, 'x', 0)"),
        ::testing::HasSubstr("Object of type 'Core.String' cannot be converted to type 'Core.Int32'."));
    // A length of zero is accepted in the chunk above; only a negative one is refused.
    EXPECT_THAT(Run("ReflectionUtils.NewArray('Core.Int32', -1)"), ::testing::HasSubstr("non-negative"));
}

// ---- The unregistered TestClass ----

TEST_F(Reflection, TestClassIsReachedByReflectionOnly)
{
    // The methods are found through descriptors alone, static ones invoked without tc. For 3 and
    // (1, 2, 3), testExpand_out must give b = 2 * 3 = 6, and vectors that are 4, 2 and 3 times the
    // input: r.z = 12, v2.y = 4 and v3.z = 9. The value 7 is written to index 1 of the int array
    // and must be read from index 1 of the array that TestIntArray returns.
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local c = R.ReflectionGetType('TestNamespace.TestClass')
        local nested = R.ReflectionGetType('TestNamespace.TestClass+TestNestedClass')
        assert(R.GetMethodInfo(nested, 'StaticEcho'):Invoke('a') == 'TestClass.TestNestedClass.StaticEcho a')
        local tc = R.NewInstance(c)
        assert(R.GetMethodInfo(c, 'Echo'):Invoke(tc, 'b') == 'TestClass.Echo b')
        assert(R.GetMethodInfo(c, 'RefParamEcho'):Invoke(tc, 'c') == 'TestClass.RefParamEcho c')
        assert(R.GetMethodInfo(c, 'OutParamInfo'):Invoke(tc) == 'TestClass.OutParamInfo')
        assert(R.GetMethodInfo(c, 'testExportReturnString'):Invoke(tc, 1, 'x', 1) == nil)
        assert(R.GetMethodInfo(c, 'testExportReturnString'):Invoke(tc, 1, 'x', 2) == '1x2')
        -- the extension ToDesc belongs to another class: one ToDesc here
        assert(R.GetMethodInfo(c, 'ToDesc'):Invoke(tc, 0) == 'TestNamespace.TestClass')
        local r, b, v2, v3 = R.GetMethodInfo(c, 'testExpand_out'):Invoke(tc, 3, _Vector3Ctor_(1, 2, 3), 0.5,
                                                                          _Vector3Ctor_(9, 9, 9), 1)
        assert(r.x == 4 and r.z == 12 and b == 6 and v2.y == 4 and v3.z == 9)
        local struct = R.ReflectionGetType('TestNamespace.TestClass+TestNestedStruct')
        local s = R.NewInstance(struct)
        R.GetValueInfo(struct, 'number'):SetValue(s, 5)
        assert(R.GetValueInfo(struct, 'number'):GetValue(s) == 5)
        local ctor = R.ReflectionGetType('TestNamespace.TestCtorClass')
        local made = R.GetConstructorInfo(ctor, 'Core.Int32', 'Core.Int32'):Invoke(1, 2)
        assert(R.GetValueInfo(ctor, 'j'):GetValue(made) == 2)
        -- arrays of the container members
        local ints = R.NewArray('Core.Int32', 2)
        R.GetMethodInfo(R.MakeArrayType('Core.Int32'), 'SetValue'):Invoke(ints, 7, 1)
        local back = R.GetMethodInfo(c, 'TestIntArray'):Invoke('d1', ints, 'd2')
        assert(R.GetMethodInfo(R.MakeArrayType('Core.Int32'), 'GetValue'):Invoke(back, 1) == 7))"),
              "ok");
    // NewInstance takes exact types: a Lua number is a double.
    EXPECT_THAT(Run("ReflectionUtils.NewInstance('TestNamespace.TestCtorClass', 1, 2)"),
                ::testing::HasSubstr("Can not find constructor: TestCtorClass(Core.Double,Core.Double,)"));
}

// A call through a descriptor that re-enters the same descriptor while its
// results are pushed (pushing a vector runs the Lua constructor) leaves the
// outer call's results as they were.
TEST_F(Reflection, ReentrantCallsThroughOneDescriptorKeepTheirResults)
{
    // The replaced constructor runs while the outer results are being pushed. Setting inner to
    // false first stops the nested call's own vectors from starting another call without end, and
    // plain builds the arguments without triggering it. The nested call uses 5 and (10, 20, 30),
    // so its b is 10 where the outer b must still be 6; results shared between the two calls would
    // show there. The constructor is put back before the asserts.
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local c = R.ReflectionGetType('TestNamespace.TestClass')
        local tc = R.NewInstance(c)
        local m = R.GetMethodInfo(c, 'testExpand_out')
        local plain = _Vector3Ctor_
        local inner
        _Vector3Ctor_ = function(x, y, z)
            if inner == nil then
                inner = false
                inner = { m:Invoke(tc, 5, plain(10, 20, 30), 0, plain(0, 0, 0), 0) }
            end
            return plain(x, y, z)
        end
        local r, b, v2, v3 = m:Invoke(tc, 3, plain(1, 2, 3), 0, plain(0, 0, 0), 0)
        _Vector3Ctor_ = plain
        assert(inner[2] == 10 and inner[3].x == 20)
        assert(r.x == 4 and b == 6 and v2.x == 2 and v2.z == 6 and v3.z == 9, tostring(b)))"),
              "ok");
}

} // namespace
