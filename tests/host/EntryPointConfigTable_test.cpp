// The Lua table EntryPointConfig that the scripts obtain with require.
#include "EntryPointFixture.h"

#include "host/EntryPoint.h"
#include "platform/engine/Application.h"

#include <gtest/gtest.h>

// Sets fields on an entry component, has it build its Lua configuration, and reads the result back
// through require as a script would. DetermineRuntimeConfig has to run before
// SetupEntryPointConfig, which fills the table from the settings and the platform found.
class EntryPointConfigTableTest : public EntryPointFixture
{
protected:
    void TearDown() override
    {
        // Both prologue settings are static and outlive the entry component.
        EntryPoint::SetShowPrologue(false);
        EntryPoint::SetUsePrologueRes(false);
        EntryPointFixture::TearDown();
    }
};

TEST_F(EntryPointConfigTableTest, FieldsFollowTheSettings)
{
    // The scripts must be in place first, because creating the component runs its creation step at
    // once.
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    entry->m_DevMode = false;
    entry->m_CreateConsole = true;
    entry->m_CheckoutDevAssets = true;
    entry->m_LuaCheckingLevel = 1;
    entry->m_RelativeAssetsPath = "/game/assets";
    EntryPoint::SetShowPrologue(true);
    Ostrel::Application::SetPlatform(Ostrel::RuntimePlatform::WindowsPlayer);
    entry->DetermineRuntimeConfig();
    entry->SetupEntryPointConfig();

    struct Field
    {
        const char* expression;
        const char* value;
    };
    // Values are compared as tostring gives them, which cannot tell the number 1 from the string
    // "1"; the math.type row can.
    const Field fields[] = {
        {"c.LuaCheckingLevel", "1"},
        {"math.type(c.LuaCheckingLevel)", "integer"},
        {"c.DevMode", "false"},
        {"c.AssetsPath", "/game/assets"},
        {"c.LuaPath", "Lua"},
        {"c.CreateConsole", "true"},
        {"c.CheckoutDevAssets", "true"},
        {"c.ShowPrologue", "true"},
        {"c.Platform", "win"},
    };
    for (const Field& f : fields)
        EXPECT_EQ(
            Eval("(function(c) return " + std::string(f.expression) + " end)(require 'EntryPointConfig')"),
            f.value)
            << f.expression;
}

TEST_F(EntryPointConfigTableTest, PlatformTexts)
{
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    struct Case
    {
        int simulated;
        const char* text;
    };
    // 9 stands for no known platform and gives an empty text instead of an error.
    const Case cases[] = {{1, "win"}, {2, "ios"}, {3, "android"}, {9, ""}};
    for (const Case& c : cases)
    {
        entry->m_SimulatedPlatform = c.simulated;
        entry->DetermineRuntimeConfig();
        // The next require must show the platform of this row, not the table contents of the row
        // before.
        entry->SetupEntryPointConfig();
        EXPECT_EQ(Eval("require('EntryPointConfig').Platform"), c.text) << c.simulated;
    }
}
