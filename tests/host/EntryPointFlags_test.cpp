// The flag files of the assets base folder, the prologue decision and the
// update and evaluation queries.
#include "EntryPointSettingsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// Treats each flag as a file: a setter creates or deletes it below the assets base folder, and a
// query looks whether it exists, so the state lives on disk and not in the settings object.
// InitPrologueSettings combines some of these flags with the dev mode, update and skip fields and
// stores its decision in static values. The update and evaluation queries use no flag files but
// fields of the settings together with the static members of ProgramUpdate.
class EntryPointFlagsTest : public EntryPointSettingsFixture
{
protected:
    void SetUp() override
    {
        EntryPointSettingsFixture::SetUp();
        // FlagFile builds its paths on the same folder, so the two must change together. The
        // folder is not created here, which lets the first test show that setting a flag creates
        // it.
        m_settings.m_RelativeAssetsPath = m_root + "/base";
    }

    std::filesystem::path FlagFile(const std::string& name) const
    {
        return std::filesystem::path(m_root) / "base" / (name + ".flag");
    }

    EntryPointSettings m_settings;
};

TEST_F(EntryPointFlagsTest, SetCreatesFolderAndEmptyFileAndClearDeletesIt)
{
    m_settings.SetFileFlag("some", true);
    // Stops the test here if the file is missing, since file_size would throw.
    ASSERT_TRUE(std::filesystem::is_regular_file(FlagFile("some")));
    EXPECT_EQ(std::filesystem::file_size(FlagFile("some")), 0u);
    EXPECT_TRUE(m_settings.IsFileFlagOn("some"));
    m_settings.SetFileFlag("some", false);
    EXPECT_FALSE(std::filesystem::exists(FlagFile("some")));
    EXPECT_FALSE(m_settings.IsFileFlagOn("some"));
}

TEST_F(EntryPointFlagsTest, SettingAnExistingFlagOrClearingAMissingOneDoesNothing)
{
    // The content is the evidence: if setting the flag again rewrote the file, it would come back
    // empty.
    WriteFile(FlagFile("some"), "kept");
    m_settings.SetFileFlag("some", true);
    std::ifstream in(FlagFile("some"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    m_settings.SetFileFlag("other", false);
    EXPECT_FALSE(std::filesystem::exists(FlagFile("other")));
}

TEST_F(EntryPointFlagsTest, EveryFlagHasItsFileName)
{
    struct Case
    {
        std::string name;
        // The setters are const because they change files and no member of the settings.
        void (EntryPointSettings::*set)(bool) const;
        // Null for the restarted flag, whose query also deletes the file;
        // GameRestartedIsClearedWhenTested covers it.
        bool (EntryPointSettings::*test)() const;
    };
    const Case cases[] = {
        {EntryPointSettings::GetPrologueGameResReadyFlagName(),
         &EntryPointSettings::SetPrologueGameResReadyFlag, &EntryPointSettings::IsPrologueGameResReady},
        {EntryPointSettings::GetForceShowPrologueFlagName(), &EntryPointSettings::SetForceShowPrologueFlag,
         &EntryPointSettings::IsForceShowPrologueEnabled},
        {EntryPointSettings::GetPrologueDevModeFlagName(), &EntryPointSettings::SetPrologueDevModeFlag,
         &EntryPointSettings::IsPrologueDevModeEnabled},
        {EntryPointSettings::GetOrvelFileLoadStatsFlagName(), &EntryPointSettings::SetOrvelFileLoadStatsFlag,
         &EntryPointSettings::IsOrvelFileLoadStatsEnabled},
        {EntryPointSettings::GetPrologueResAutoStatFlagName(),
         &EntryPointSettings::SetPrologueResAutoStatFlag, &EntryPointSettings::IsPrologueResAutoStatEnabled},
        {EntryPointSettings::GetGameCGPlayedFlagName(), &EntryPointSettings::SetGameCGPlayedFlag,
         &EntryPointSettings::IsGameCGPlayed},
        {EntryPointSettings::GetGameRestartedFlagName(), &EntryPointSettings::SetGameRestartedFlag, nullptr},
    };
    // In the order of cases, which are matched by index. Spelling the names out catches a changed
    // getter, which setter and query would otherwise follow unnoticed.
    const char* const names[] = {"prologuegameresready", "forceshowprologue",   "prologuedevmode",
                                 "orvelfileloadstats",   "prologueresautostat", "gamecgplayed",
                                 "gamerestarted"};
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(c.name, names[i]);
        (m_settings.*c.set)(true);
        EXPECT_TRUE(std::filesystem::exists(FlagFile(c.name))) << c.name;
        if (c.test != nullptr)
        {
            // For prologuedevmode this also needs m_DevMode to be on; nothing in this test sets
            // it, so the row relies on its starting value.
            EXPECT_TRUE((m_settings.*c.test)()) << c.name;
        }
        (m_settings.*c.set)(false);
        EXPECT_FALSE(std::filesystem::exists(FlagFile(c.name))) << c.name;
    }
}

TEST_F(EntryPointFlagsTest, GameRestartedIsClearedWhenTested)
{
    EXPECT_FALSE(m_settings.CheckGameRestartedAndClear());
    m_settings.SetGameRestartedFlag(true);
    // The query uses the flag up: it returns true once and deletes the file, so a restart is
    // reported a single time.
    EXPECT_TRUE(m_settings.CheckGameRestartedAndClear());
    EXPECT_FALSE(std::filesystem::exists(FlagFile("gamerestarted")));
    EXPECT_FALSE(m_settings.CheckGameRestartedAndClear());
}

TEST_F(EntryPointFlagsTest, PrologueDevModeNeedsDevMode)
{
    WriteFile(FlagFile("prologuedevmode"), "");
    m_settings.m_DevMode = false;
    EXPECT_FALSE(m_settings.IsPrologueDevModeEnabled());
    m_settings.m_DevMode = true;
    EXPECT_TRUE(m_settings.IsPrologueDevModeEnabled());
}

TEST_F(EntryPointFlagsTest, RunAsNormalVersionSetterDoesNothing)
{
    EXPECT_EQ(EntryPointSettings::GetRunAsNormalVersionOnRWGAFlagName(), "RunAsNormalVersionOnRWGA");
    // Neither value touches the disk: true creates no file here, and false further down leaves the
    // file written by hand. The query, however, does follow the file.
    m_settings.SetRunAsNormalVersionOnRWGAFlag(true);
    EXPECT_FALSE(m_settings.IsRunAsNormalVersionOnRWGA());
    WriteFile(FlagFile("RunAsNormalVersionOnRWGA"), "");
    EXPECT_TRUE(m_settings.IsRunAsNormalVersionOnRWGA());
    m_settings.SetRunAsNormalVersionOnRWGAFlag(false);
    EXPECT_TRUE(m_settings.IsRunAsNormalVersionOnRWGA());
}

TEST_F(EntryPointFlagsTest, PrologueDecision)
{
    struct Case
    {
        const char* name;
        bool devMode, noResourceUpdate, skipPrologue;
        std::vector<std::string> flags;
        bool show, useRes;
    };
    // The force flag wins over dev mode and skipping, and gives both results. The dev-mode flag
    // also shows the prologue despite skipping, but without its resources, and only while dev mode
    // is on; with dev mode off the same flag changes nothing and the skip field hides the
    // prologue. The load statistics flag turns off the resources of a prologue that would be shown
    // anyway, and cannot bring back a skipped one.
    const Case cases[] = {
        {"normal run", false, false, false, {}, true, true},
        {"skipped", false, false, true, {}, false, false},
        {"dev mode", true, false, false, {}, false, false},
        {"no resource update", false, true, false, {}, false, false},
        {"resources ready", false, false, false, {"prologuegameresready"}, false, false},
        {"forced", true, false, true, {"forceshowprologue"}, true, true},
        {"dev-mode flag", true, false, true, {"prologuedevmode"}, true, false},
        {"dev-mode flag without dev mode", false, false, true, {"prologuedevmode"}, false, false},
        {"load statistics", false, false, false, {"orvelfileloadstats"}, true, false},
        {"statistics without prologue", false, false, true, {"orvelfileloadstats"}, false, false},
    };
    for (const Case& c : cases)
    {
        // Removes the flag files of the previous row, which would otherwise still count in this
        // one.
        std::filesystem::remove_all(m_root);
        for (const std::string& flag : c.flags)
            WriteFile(FlagFile(flag), "");
        m_settings.m_DevMode = c.devMode;
        m_settings.m_NoResourceUpdate = c.noResourceUpdate;
        m_settings.m_SkipPrologue = c.skipPrologue;
        m_logs.clear();
        // Reads the fields and the flag files at this moment, so both must be set before the call.
        m_settings.InitPrologueSettings();
        EXPECT_EQ(EntryPointSettings::ShowPrologue(), c.show) << c.name;
        EXPECT_EQ(EntryPointSettings::UsePrologueRes(), c.useRes) << c.name;
        // The message must appear exactly when the prologue resources are used; the log was
        // cleared above so that an earlier row cannot supply it.
        EXPECT_EQ(Logged(Ostrel::LogType::Log, "prologue res mode enabled"), c.useRes) << c.name;
    }
}

TEST_F(EntryPointFlagsTest, UpdateAndEvaluationQueries)
{
    struct Case
    {
        bool noResourceUpdate, devMode, forceEvaluation, evaluation, evaluationUpdate;
        bool isEvaluation, isNoResourceUpdate;
    };
    // Evaluation is on when it is forced or when ProgramUpdate says so. Resource updates are off
    // with m_NoResourceUpdate, in dev mode, or in an evaluation without an evaluation update: the
    // fifth row has evaluation alone and gets no update, the sixth adds the evaluation update and
    // gets one. The last row shows that an evaluation update alone does not make an evaluation.
    const Case cases[] = {
        {false, false, false, false, false, false, false}, {true, false, false, false, false, false, true},
        {false, true, false, false, false, false, true},   {false, false, true, false, false, true, true},
        {false, false, false, true, false, true, true},    {false, false, false, true, true, true, false},
        {false, false, false, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        m_settings.m_NoResourceUpdate = c.noResourceUpdate;
        m_settings.m_DevMode = c.devMode;
        m_settings.m_ForceEvaluation = c.forceEvaluation;
        ProgramUpdate::m_isEvaluation = c.evaluation;
        ProgramUpdate::m_isEvaluationUpdate = c.evaluationUpdate;
        // The row number comes from the address of c within cases, which works because the loop
        // takes a reference and not a copy.
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(m_settings.IsEvaluation(), c.isEvaluation) << "row " << row;
        EXPECT_EQ(EntryPointSettings::IsEvaluationUpdate(), c.evaluationUpdate) << "row " << row;
        EXPECT_EQ(m_settings.IsNoResourceUpdate(), c.isNoResourceUpdate) << "row " << row;
    }
    m_settings.m_ForceGuest = true;
    EXPECT_TRUE(m_settings.IsForceGuest());
}
