// The log ignore filter: only errors and warnings are dropped, exact texts
// and prefixes (at the start only), entries added at run time and an empty
// prefix.
#include "host/KTOstrelHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

bool Passes(Ostrel::LogType type, std::string condition)
{
    std::string stackTrace = "trace";
    const std::string conditionBefore = condition;
    const bool passes = KTOstrelHelper::PreprocessLog(condition, stackTrace, type);
    EXPECT_EQ(condition, conditionBefore);
    EXPECT_EQ(stackTrace, "trace");
    return passes;
}

constexpr Ostrel::LogType kOtherType = static_cast<Ostrel::LogType>(7);

TEST(KTOstrelHelperTest, IgnoreFilterTable)
{
    KTOstrelHelper::AddIgoredLog("harmless added text");
    KTOstrelHelper::AddIgoredLogStart("harmless prefix: ");
    const std::string splat = "Failed to get pixels of splat texture";
    const std::string physics = "[Physics.PhysX] cleaning the mesh failed";
    const std::string terrain = "Terrain data is missing the splat texture grass_01";
    const struct
    {
        Ostrel::LogType type;
        std::string text;
        bool passes;
    } rows[] = {
        {Ostrel::LogType::Error, splat, false},
        {Ostrel::LogType::Warning, splat, false},
        {Ostrel::LogType::Assert, splat, true},
        {Ostrel::LogType::Log, splat, true},
        {Ostrel::LogType::Exception, splat, true},
        {kOtherType, splat, true},
        {Ostrel::LogType::Error, physics, false},
        {Ostrel::LogType::Error, splat + ".", true},                             // exact texts only
        {Ostrel::LogType::Error, "failed to get pixels of splat texture", true}, // case counts
        {Ostrel::LogType::Warning, terrain, false},
        {Ostrel::LogType::Warning, "Note: " + terrain, true}, // prefixes match at the start only
        {Ostrel::LogType::Error, "harmless added text", false},
        {Ostrel::LogType::Warning, "harmless prefix: anything", false},
        {Ostrel::LogType::Warning, "harmless prefix", true},
        {Ostrel::LogType::Error, "a real error", true},
        {Ostrel::LogType::Error, "", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Passes(row.type, row.text), row.passes) << static_cast<int>(row.type) << " " << row.text;
}

// The filter only grows, so the empty prefix is tried in a child process.
TEST(KTOstrelHelperDeathTest, EmptyPrefixDropsEveryErrorAndWarning)
{
    EXPECT_EXIT(
        {
            KTOstrelHelper::AddIgoredLogStart("");
            const bool dropped =
                !Passes(Ostrel::LogType::Error, "x") && !Passes(Ostrel::LogType::Warning, "");
            const bool others = Passes(Ostrel::LogType::Log, "x") && Passes(Ostrel::LogType::Exception, "x");
            std::exit(dropped && others ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
