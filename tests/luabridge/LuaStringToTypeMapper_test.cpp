// The class-name table: full and short names, nested types, ambiguous and
// twice-recorded names with their logged duplication, the namesake of a
// type without namespace, sealing rules and clearing.
#include "BridgeTestTypes.h"
#include "luabridge/ByteArray.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace MapperTests
{
// Sets up a class-name table that is shared by the whole process, seals it and asks it for types
// by name. Before each test the fixture empties the table and records eight descriptors, among
// them a type recorded twice and this empty struct, whose short name equals that of the global
// ByteArray. Lookups find something only after FinishAddingClassType, so the tests seal first.
// Errors logged by the lookups reach m_errors through a log handler, which lets a test tell a
// quiet null from a reported one.
struct ByteArray
{
};
} // namespace MapperTests

// TypeOf needs this declaration before it can give the struct a descriptor of its own, distinct
// from that of the global ByteArray.
KT_HOST_TYPE(MapperTests::ByteArray);
KT_HOST_TYPE_INFO(MapperTests::ByteArray, HostObject, "MapperTests.ByteArray", false);

namespace
{

using namespace BridgeTests;

class TypeMapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        // The lambda captures this, so the handler must be removed before the fixture object goes.
        // It keeps errors only, and other log types pass by.
        m_handler = Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type)
            {
                if (type == Ostrel::LogType::Error)
                    m_errors.push_back(condition);
            });
        // The table outlives a single test. If it were still sealed here, the AddClassType calls
        // below would throw.
        LuaStringToTypeMapper::Clear();
        // TestHostObject stands here twice on purpose: its full name still resolves, but its short
        // name then has two owners.
        for (const HostType* type :
             {&TypeOf<::ByteArray>(), &TypeOf<Outer>(), &TypeOf<Outer::Nested>(), &TypeOf<Twin>(),
              &TypeOf<BridgeTestsOther::Twin>(), &TypeOf<TestHostObject>(), &TypeOf<TestHostObject>(),
              &TypeOf<MapperTests::ByteArray>()})
            LuaStringToTypeMapper::AddClassType(*type);
    }

    void TearDown() override
    {
        LuaStringToTypeMapper::Clear();
        Ostrel::EngineLog::RemoveHandler(m_handler);
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    std::vector<std::string> m_errors;
    int m_handler = 0;
};

TEST_F(TypeMapper, NamesResolveAfterSealing)
{
    // A recorded name is invisible until the table is sealed.
    EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName("BridgeTests.Outer"), nullptr); // not sealed yet
    LuaStringToTypeMapper::FinishAddingClassType();
    struct Case
    {
        const char* name;
        const HostType* type;
    };
    // A nested type is joined to its outer type by a plus sign in its full name, and its short
    // name is the last part alone.
    const Case cases[] = {
        {"BridgeTests.Outer", &TypeOf<Outer>()},
        {"Outer", &TypeOf<Outer>()},
        {"BridgeTests.Outer+Nested", &TypeOf<Outer::Nested>()},
        {"Nested", &TypeOf<Outer::Nested>()},
        {"BridgeTests.Outer.Nested", nullptr}, // the Lua name is no class name
        {"BridgeTests.Twin", &TypeOf<Twin>()},
        {"BridgeTestsOther.Twin", &TypeOf<BridgeTestsOther::Twin>()},
        {"BridgeTests.TestHostObject", &TypeOf<TestHostObject>()},
        // A type without namespace keeps its name against a namesake.
        {"ByteArray", &TypeOf<::ByteArray>()},
        {"MapperTests.ByteArray", &TypeOf<MapperTests::ByteArray>()},
        {"Unknown", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName(c.name), c.type) << c.name;
    // Neither the unknown names nor the ByteArray namesakes log anything; only an ambiguous short
    // name does.
    EXPECT_TRUE(m_errors.empty());

    EXPECT_TRUE(LuaStringToTypeMapper::IsValidTypeShortName("Nested"));
    EXPECT_TRUE(LuaStringToTypeMapper::IsValidTypeShortName("Outer"));
    // False has different causes here: Twin and TestHostObject have two owners each, ByteArray
    // resolves above but is not counted as a valid short name, and Unknown was not recorded.
    EXPECT_FALSE(LuaStringToTypeMapper::IsValidTypeShortName("Twin"));
    EXPECT_FALSE(LuaStringToTypeMapper::IsValidTypeShortName("TestHostObject"));
    EXPECT_FALSE(LuaStringToTypeMapper::IsValidTypeShortName("ByteArray"));
    EXPECT_FALSE(LuaStringToTypeMapper::IsValidTypeShortName("Unknown"));
}

TEST_F(TypeMapper, AnAmbiguousShortNameGivesNullAndLogsItsOwners)
{
    LuaStringToTypeMapper::FinishAddingClassType();
    EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName("Twin"), nullptr);
    EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName("TestHostObject"), nullptr);
    // Stops the test before m_errors is indexed, and shows that each of the two lookups logged
    // exactly one error.
    ASSERT_EQ(m_errors.size(), 2u);
    const std::string prefix =
        "LuaStringToTypeMapper::GetTypeByName\nThe class name is duplicated in different "
        "namespaces!\nIncluding:\n";
    EXPECT_EQ(m_errors[0], prefix + "BridgeTests.Twin\nBridgeTestsOther.Twin");
    // A type recorded twice is listed twice, although both lines name the same type.
    EXPECT_EQ(m_errors[1], prefix + "BridgeTests.TestHostObject\nBridgeTests.TestHostObject");
    try
    {
        // The Require form turns the null of an ambiguous name into an exception carrying that
        // name. FAIL ends the test if nothing is thrown.
        LuaStringToTypeMapper::RequireTypeByName("Twin");
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "LuaStringToTypeMapper::RequireTypeByName\nThe class name Twin is not found!");
    }
    EXPECT_EQ(LuaStringToTypeMapper::RequireTypeByName("Nested"), &TypeOf<Outer::Nested>());
}

TEST_F(TypeMapper, SealingIsOnceAndClosesRecording)
{
    LuaStringToTypeMapper::FinishAddingClassType();
    try
    {
        LuaStringToTypeMapper::FinishAddingClassType();
        FAIL() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "can not FinishAddingClassType multiple times");
    }
    // The refused second sealing must leave the finished table usable.
    EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName("Outer"), &TypeOf<Outer>()); // unchanged
    try
    {
        LuaStringToTypeMapper::AddClassType(TypeOf<DerivedHostObject>());
        FAIL() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "can not AddClassType after FinishAddingClassType");
    }
    // The refused type must leave no trace, so its name is as unknown as before.
    EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName("DerivedHostObject"), nullptr);
}

// Clear drops both the records and the seal, so the table can go through a second round of adding
// and sealing.
TEST_F(TypeMapper, ClearingForgetsEverythingAndUnseals)
{
    LuaStringToTypeMapper::FinishAddingClassType();
    LuaStringToTypeMapper::Clear();
    EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName("Outer"), nullptr);
    EXPECT_FALSE(LuaStringToTypeMapper::IsValidTypeShortName("Outer"));
    EXPECT_THROW(LuaStringToTypeMapper::RequireTypeByName("Outer"), std::runtime_error);
    LuaStringToTypeMapper::AddClassType(TypeOf<Outer>());
    LuaStringToTypeMapper::FinishAddingClassType();
    EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName("Outer"), &TypeOf<Outer>());
    // Only Outer was recorded in the second round. Finding Nested here would mean that a record
    // had survived Clear.
    EXPECT_EQ(LuaStringToTypeMapper::GetTypeByName("Nested"), nullptr);
}

} // namespace
