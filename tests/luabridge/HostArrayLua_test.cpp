// Host arrays as scripts index them: element reads and writes by zero-based
// index, the conversion of a stored value to the type of the element already
// there, and the errors of a missing array, a wrong number of indices, an
// index out of range and a value the element does not take.
#include "BridgeFixture.h"
#include "luabridge/CoreHostTypes.h"
#include "luabridge/reflection/HostContainers.h"

#include <gmock/gmock.h>

#include <memory>

namespace
{

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Small Lua chunks run against two globals that SetUp builds afresh: ints, with element type
// Int32, and objects, with element type HostObject and slots holding nil, a boxed 7 and a text.
// The chunks assert inside Lua and Run returns "ok" or the error text, so the C++ side only
// compares strings. One test covers the conversions on a store, one the refusals and that they
// change nothing, and one the check of the index arguments. What a chunk writes stays for the next
// one unless the test rebuilds the fixture.
class HostArrayLua : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // Static because the returned span points into this array and must stay valid after the
        // call.
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<HostArray>()};
        return types;
    }

    void SetUp() override
    {
        // The base has to run first: SetGlobal below works on the Lua state L.
        BridgeFixture::SetUp();
        // ints = {10, 20, 30}; objects = {nil, Int32 7, "a"}
        SetGlobal("ints",
                  std::make_shared<HostArray>(TypeOf<std::int32_t>(),
                                              std::vector<HostValue>{HostValue::Box<std::int32_t>(10),
                                                                     HostValue::Box<std::int32_t>(20),
                                                                     HostValue::Box<std::int32_t>(30)}));
        // With HostObject as the element type, each slot may hold a value of a different type. The
        // default-built HostValue is the null slot that reads as nil.
        SetGlobal("objects", std::make_shared<HostArray>(
                                 TypeOf<HostObject>(),
                                 std::vector<HostValue>{HostValue(), HostValue::Box<std::int32_t>(7),
                                                        HostValue(MakeKTString("a"))}));
    }

    void SetGlobal(const char* name, const std::shared_ptr<HostArray>& array)
    {
        // The push leaves the array on top of the stack and lua_setglobal pops it, so the stack
        // ends at the height it had.
        LuaStatic::AddSceneObject2Lua(L, ObjectRef(array));
        LuaDLL::lua_setglobal(L, name);
    }
};

TEST_F(HostArrayLua, ReadsAndWritesElementsByZeroBasedIndex)
{
    // The conversion target differs between the arrays. A store into ints converts to Int32
    // whatever the slot held, while a store into objects converts to the type of the value now in
    // the slot: 2.5 put over the 7 in slot 1 reads back as 2, but put into the null slot 0 it
    // stays 2.5.
    const struct
    {
        const char* what;
        const char* chunk;
    } cases[] = {
        {"elements by host index, integers as Lua numbers",
         "assert(ints:GetValue(0) == 10 and ints:GetValue(2) == 30 and type(ints:GetValue(1)) == 'number')"},
        {"the class table is reached through the array's own type", "assert(Array.GetValue(ints, 1) == 20)"},
        {"a whole number", "ints:SetValue(1, 5) assert(ints:GetValue(1) == 5)"},
        {"a half rounds to even, downwards", "ints:SetValue(0, 2.5) assert(ints:GetValue(0) == 2)"},
        {"a half rounds to even, upwards", "ints:SetValue(0, 3.5) assert(ints:GetValue(0) == 4)"},
        {"a negative half", "ints:SetValue(0, -2.5) assert(ints:GetValue(0) == -2)"},
        {"nil stores the element type's default", "ints:SetValue(2, nil) assert(ints:GetValue(2) == 0)"},
        {"a null element takes the double as it is",
         "objects:SetValue(0, 2.5) assert(objects:GetValue(0) == 2.5)"},
        {"a stored integer makes the number an integer",
         "objects:SetValue(1, 2.5) assert(objects:GetValue(1) == 2)"},
        {"a stored text makes the number a text",
         "objects:SetValue(2, 5) assert(objects:GetValue(2) == '5')"},
        {"a value of the stored type is kept", "objects:SetValue(2, 'b') assert(objects:GetValue(2) == 'b')"},
        {"nil empties an object element", "objects:SetValue(1, nil) assert(objects:GetValue(1) == nil)"},
        {"an emptied element then takes any value",
         "objects:SetValue(1, nil) objects:SetValue(1, 'x') assert(objects:GetValue(1) == 'x')"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;
        // The calls made by hand stay paired: the framework's own TearDown after the test closes
        // the last SetUp made here.
        TearDown(); // fresh arrays for the next case
        SetUp();
    }
}

TEST_F(HostArrayLua, FailuresAreLuaErrorsWithTracebackAndWriteNothing)
{
    // SetValue takes its last argument as the value and the ones before it as indices, so
    // ints:SetValue(9) has 0 indices and ints:SetValue(0, 0, 9) has 2. In the last case 2^31 is
    // 2147483648, one above the largest Int32, so it is refused rather than wrapped.
    const struct
    {
        const char* chunk;
        const char* message; // the start of the error text
    } cases[] = {
        {"ints.GetValue(nil, 0)", "nullobj call\nstack traceback:"},
        {"ints.SetValue({}, 0, 1)", "nullobj call\nstack traceback:"},
        {"ints.GetValue()", "nullobj call\nstack traceback:"},
        {"ints:GetValue()", "ReflectionException: Wrong number of indices: 0 given for an array of rank 1"},
        {"ints:GetValue(0, 0)", "ReflectionException: Wrong number of indices: 2 given"},
        {"ints:GetValue(0, 0, 0)", "ReflectionException: Wrong number of indices: 3 given"},
        {"ints:GetValue(0, 0, 0, 0)", "ReflectionException: Wrong number of indices: 4 given"},
        {"ints:SetValue(9)", "ReflectionException: Wrong number of indices: 0 given"},
        {"ints:SetValue(0, 0, 9)", "ReflectionException: Wrong number of indices: 2 given"},
        {"ints:SetValue(0, 0, 0, 9)", "ReflectionException: Wrong number of indices: 3 given"},
        {"ints:SetValue(0, 0, 0, 0, 9)", "ReflectionException: Wrong number of indices: 4 given"},
        {"ints:GetValue(3)", "ReflectionException: Index was out of range: 3 (count 3)"},
        {"ints:GetValue(-1)", "ReflectionException: Index was out of range: -1"},
        {"ints:SetValue(3, 9)", "ReflectionException: Index was out of range: 3"},
        {"ints:SetValue(0, 'x')",
         "ReflectionException: Object of type 'Core.String' cannot be converted to type 'Core.Int32'."},
        {"ints:SetValue(0, true)", "ReflectionException: Object of type 'Core.Boolean' cannot be converted"},
        {"ints:SetValue(0, 1e20)", "ReflectionException:"},
        {"ints:SetValue(0, 2^31)", "ReflectionException:"},
    };
    // The fixture is not rebuilt between these cases, so a write left by one of them would show in
    // the check after the loop.
    for (const auto& c : cases)
    {
        const std::string error = Run(c.chunk);
        EXPECT_THAT(error, StartsWith(c.message)) << c.chunk;
        EXPECT_THAT(error, HasSubstr("stack traceback:")) << c.chunk;
    }
    EXPECT_EQ(Run("assert(ints:GetValue(0) == 10 and ints:GetValue(1) == 20 and ints:GetValue(2) == 30)"),
              "ok");
}

TEST_F(HostArrayLua, IndicesAreCheckedIntegers)
{
    // Called with a dot, the array is argument 1 and the index argument 2. The text '1' is refused
    // although Lua could turn it into a number.
    EXPECT_THAT(Run("Array.GetValue(ints, '1')"),
                HasSubstr("bad argument #2 to 'GetValue' (number expected, got string)"));
    // A nil index is refused, while nil as the value to store is accepted.
    EXPECT_THAT(Run("Array.SetValue(ints, nil, 1)"),
                HasSubstr("bad argument #2 to 'SetValue' (number expected, got nil)"));
    // A non-integral index reads as 0.
    EXPECT_EQ(Run("assert(ints:GetValue(1.5) == 10)"), "ok");
}

} // namespace
