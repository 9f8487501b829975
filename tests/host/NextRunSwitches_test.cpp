// The next-run switches: the preview mode from resource update, the
// preview server, the preview version and the flag file with its per-run
// cache; the package variant from "afile_diff_name.xml" or the language
// table of the default configuration (names in any letter case, numbers,
// names that are no language, the misspelt child tag), malformed XML, a
// missing root, the refused names of the writer and the per-run cache.
#include "EntryPointFixture.h"
#include "host/AFilePackageDiffUtility.h"
#include "host/EntryPointParam.h"
#include "host/PreviewServerUtility.h"
#include "update/ProgramUpdate.h"
#include "util/ArgumentErrors.h"

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

// Each test prepares the state that the two utilities read, which is files in the assets folder,
// the ProgramUpdate statics, the entry's switches and the device language, and then checks the
// decision they make. Both utilities keep their answer for the rest of the run, so a changed file
// shows only through the "next run" calls or after InitStaticFields. SetUp creates the entry and
// the assets folder before it clears those caches, and TearDown puts the statics back so that no
// test inherits another's choice.
class NextRunSwitches : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        WriteGame(kPrintingGame);
        m_entry = CreateEntry();
        m_entry->m_NoResourceUpdate = false;
        m_entry->m_DevMode = false;
        // An empty path would send the files of the tests to the working directory, so the set-up
        // ends here in that case.
        ASSERT_FALSE(EntryPointParam::AssetsPath().empty());
        m_assets = EntryPointParam::AssetsPath();
        fs::create_directories(m_assets);
        PreviewServerUtility::InitStaticFields();
        AFilePackageDiffUtility::InitStaticFields();
    }

    void TearDown() override
    {
        // These statics belong to the process and not to the entry, so the fixture's own clean-up
        // cannot be relied on for them.
        ProgramUpdate::m_hasPreviewDirServer = false;
        ProgramUpdate::m_versionParam.reset();
        PreviewServerUtility::InitStaticFields();
        AFilePackageDiffUtility::InitStaticFields();
        EntryPointFixture::TearDown();
    }

    static void SetPreviewVersion(std::int32_t version)
    {
        ProgramUpdate::VersionParam param;
        param.previewVersion = version;
        ProgramUpdate::m_versionParam = param;
    }

    // Writes the default configuration with the given child elements. The root has "dflt" as its
    // general variant and "eval" for evaluation builds, the two names the tests expect when no
    // child matches.
    void WriteDefaults(std::string_view children)
    {
        WriteStreamingAsset("config/afile_default_diff_name_config.xml",
                            "<config default_diff_name=\"dflt\" evaluation_diff_name=\"eval\">" +
                                std::string(children) + "</config>");
    }

    // Counts the logged exceptions since m_logs was last cleared, so tests that need a count per
    // call clear it first.
    int ExceptionLogs() const
    {
        return static_cast<int>(std::count_if(m_logs.begin(), m_logs.end(),
                                              [](const auto& m)
                                              { return m.type == Ostrel::LogType::Exception; }));
    }

    EntryPoint* m_entry = nullptr;
    std::string m_assets;
};

TEST_F(NextRunSwitches, PreviewModeFollowsUpdateServerVersionAndFlag)
{
    // The temporary stream creates an empty file and closes it at once; the presence of the file
    // is the whole flag.
    std::ofstream(fs::path(m_assets) / "preview_mode.flag");
    // No preview server: off, even with the flag.
    EXPECT_FALSE(PreviewServerUtility::GetPreviewMode());
    ProgramUpdate::m_hasPreviewDirServer = true;
    EXPECT_TRUE(PreviewServerUtility::GetPreviewMode());
    // Resource update off: off.
    m_entry->m_NoResourceUpdate = true;
    // The entry's switch wins over both the server and the flag, and it is read anew at each call,
    // so turning it back needs no cache reset.
    EXPECT_FALSE(PreviewServerUtility::GetPreviewMode());
    m_entry->m_NoResourceUpdate = false;

    // A preview version the program (100) has reached forces it without the
    // flag, and it cannot be turned off.
    PreviewServerUtility::SetPreviewModeFlagImmediate(false);
    // The flag was cached as set by the calls above, so only the immediate setter can make this
    // false within the same run.
    EXPECT_FALSE(PreviewServerUtility::GetPreviewMode());
    EXPECT_TRUE(PreviewServerUtility::CanTurnOffPreviewMode());
    SetPreviewVersion(101);
    // The program is at 100 and has not reached 101 yet; at 100 the condition holds, so the limit
    // itself is included.
    EXPECT_FALSE(PreviewServerUtility::IsCurrentVersionPreviewSpecified());
    SetPreviewVersion(100);
    EXPECT_TRUE(PreviewServerUtility::GetPreviewMode());
    EXPECT_FALSE(PreviewServerUtility::CanTurnOffPreviewMode());
    // The given version takes the place of the program's own: 150 is past 100, while 99 is not.
    EXPECT_TRUE(PreviewServerUtility::IsProgramVersionPreviewSpecified(150));
    EXPECT_FALSE(PreviewServerUtility::IsProgramVersionPreviewSpecified(99));
    // Zero stands for no preview version. Without that rule 150 would count as having reached it.
    SetPreviewVersion(0);
    EXPECT_FALSE(PreviewServerUtility::IsProgramVersionPreviewSpecified(150));
}

TEST_F(NextRunSwitches, TheFlagIsCachedPerRunUnlessSetImmediately)
{
    EXPECT_EQ(PreviewServerUtility::GetPreviewModeFlagPath(), m_assets + "/preview_mode.flag");
    // This first read finds no file and fixes the cached answer to false for the run.
    EXPECT_FALSE(PreviewServerUtility::HasPreviewModeFlag());
    PreviewServerUtility::SetPreviewModeForNextRun(true);
    EXPECT_TRUE(fs::exists(m_assets + "/preview_mode.flag"));
    // The next-run getter looks at the file and sees the change, while the cached flag below still
    // gives the answer of this run.
    EXPECT_TRUE(PreviewServerUtility::GetPreviewModeForNextRun());
    EXPECT_FALSE(PreviewServerUtility::HasPreviewModeFlag());
    PreviewServerUtility::SetPreviewModeFlagImmediate(true);
    EXPECT_TRUE(PreviewServerUtility::HasPreviewModeFlag());
    // Now the two differ the other way round: the file goes, and the cached true stays.
    PreviewServerUtility::SetPreviewModeForNextRun(false);
    EXPECT_FALSE(PreviewServerUtility::GetPreviewModeForNextRun());
    EXPECT_TRUE(PreviewServerUtility::HasPreviewModeFlag());
    // The game-stop reset keeps the cache.
    StopGameCleaner::ClearAll();
    // The file is gone by now, so true can come only from the cache. A restart of the game inside
    // one process therefore keeps its preview mode.
    EXPECT_TRUE(PreviewServerUtility::HasPreviewModeFlag());
}

TEST_F(NextRunSwitches, AFailedFlagChangeIsLoggedAsAWarning)
{
    // A folder where the flag file belongs: neither made nor deleted.
    fs::create_directories(m_assets + "/preview_mode.flag/inner");
    // Turning on fails because a folder cannot be opened for writing, and turning off fails
    // because a folder with something in it is not removed. Neither call throws; each leaves one
    // warning.
    PreviewServerUtility::SetPreviewModeForNextRun(true);
    PreviewServerUtility::SetPreviewModeForNextRun(false);
    const auto warnings = std::count_if(m_logs.begin(), m_logs.end(),
                                        [](const auto& m) {
                                            return m.type == Ostrel::LogType::Warning &&
                                                   m.condition.find("preview flag file") != std::string::npos;
                                        });
    EXPECT_EQ(warnings, 2);
}

TEST_F(NextRunSwitches, TheDefaultVariantFollowsTheDeviceLanguage)
{
    // Only the tag spelt "system_langauage" counts, so "spelt" is never chosen. Names match in any
    // letter case and the first match wins: English gives "en" from the fourth child, not
    // "en-second" from the last. "41" is the number of ChineseTraditional. Klingon and the child
    // without a name are the two bad entries, and they stand before all the matching ones so that
    // each lookup passes them.
    WriteDefaults(R"(<system_language language_name="English" diff_name="spelt"/>)"
                  R"(<system_langauage language_name="Klingon" diff_name="none"/>)"
                  R"(<system_langauage diff_name="nameless"/>)"
                  R"(<system_langauage language_name="english" diff_name="en"/>)"
                  R"(<system_langauage language_name="Chinese" diff_name="zh"/>)"
                  R"(<system_langauage language_name="41" diff_name="zh-tw"/>)"
                  R"(<system_langauage language_name="ENGLISH" diff_name="en-second"/>)");
    struct Case
    {
        SystemLanguage language;
        const char* diffName;
    };
    const Case cases[] = {{SystemLanguage::English, "en"},
                          {SystemLanguage::Chinese, "zh"},
                          {SystemLanguage::ChineseTraditional, "zh-tw"},
                          {SystemLanguage::German, "dflt"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.diffName);
        DeviceServices::SetSystemLanguage(c.language);
        // Without this the two exceptions of each lookup would add up over the cases.
        m_logs.clear();
        EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDefaultDiffName()), c.diffName);
        // The two children that name no language are logged each time they
        // are passed.
        EXPECT_EQ(ExceptionLogs(), 2);
    }
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetEvaluationDiffName()), "eval");
    EXPECT_EQ(ParseSystemLanguage("serbocroatian"), SystemLanguage::SerboCroatian);
    // 42 is the highest number with a language, and it is Unknown. That is a valid result, unlike
    // the empty optional for numbers outside the range.
    EXPECT_EQ(ParseSystemLanguage("42"), SystemLanguage::Unknown);
    EXPECT_EQ(ParseSystemLanguage("43"), std::nullopt);
    EXPECT_EQ(ParseSystemLanguage("-1"), std::nullopt);
}

TEST_F(NextRunSwitches, TheVariantFileWinsAndBadFilesGiveTheEmptyText)
{
    WriteDefaults("");
    const std::string file = AFilePackageDiffUtility::GetDiffConfigPath();
    EXPECT_EQ(file, m_assets + "/afile_diff_name.xml");
    // Missing: the default; no children: the root's default.
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDiffNameForNextRun()), "dflt");

    struct Case
    {
        const char* what;
        const char* text;
        KTString expected;
    };
    // The last three cases differ in kind: a well-formed file without the attribute gives a null
    // string, while a file that cannot be parsed or has no root gives an empty one. None of them
    // falls back to "dflt", since the file exists.
    const Case cases[] = {
        {"stored", R"(<afile_diff_name diff_name="v2" />)", MakeKTString("v2")},
        {"no attribute", "<afile_diff_name/>", nullptr},
        {"malformed", "<afile_diff_name diff_name=\"v2\"", MakeKTString("")},
        {"no root", "", MakeKTString("")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::trunc) << c.text;
        const KTString name = AFilePackageDiffUtility::GetDiffNameForNextRun();
        // TextOrEmpty turns null into an empty text, so null has to be compared separately or the
        // two results would look the same.
        EXPECT_EQ(name == nullptr, c.expected == nullptr);
        EXPECT_EQ(TextOrEmpty(name), TextOrEmpty(c.expected));
    }
    EXPECT_EQ(ExceptionLogs(), 0);

    // A malformed default configuration, with the variant file missing.
    fs::remove(file);
    WriteStreamingAsset("config/afile_default_diff_name_config.xml", "<config");
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDiffNameForNextRun()), "");
    WriteStreamingAsset("config/afile_default_diff_name_config.xml", "");
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDefaultDiffName()), "");
    // Bad XML in either file is answered with the empty text and no logged exception, unlike a bad
    // language name.
    EXPECT_EQ(ExceptionLogs(), 0);
}

TEST_F(NextRunSwitches, TheWriterRefusesNamesThatNeedEscaping)
{
    const std::string file = AFilePackageDiffUtility::GetDiffConfigPath();
    AFilePackageDiffUtility::SetDiffNameForNextRun(MakeKTString("variant_b-2.x"));
    // Binary mode compares the exact bytes, so a changed line ending would fail too.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "<afile_diff_name diff_name=\"variant_b-2.x\" />\n");
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDiffNameForNextRun()), "variant_b-2.x");
    // Five characters with a meaning in XML, then three control characters. The writer does no
    // escaping, so it has to refuse them for the file to stay readable.
    for (const char* bad : {"a<b", "a>b", "a&b", "a\"b", "a'b", "a\nb", "a\tb", "a\x7f"})
    {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AFilePackageDiffUtility::SetDiffNameForNextRun(MakeKTString(bad)), ArgumentException);
    }
    EXPECT_THROW(AFilePackageDiffUtility::SetDiffNameForNextRun(nullptr), ArgumentNullException);
    // A refused name must leave the earlier file as it was, so the check comes before the file is
    // opened.
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDiffNameForNextRun()), "variant_b-2.x");
    // A write error is logged and goes no further.
    AFilePackageDiffUtility::WriteDiffNameConfigFile(m_assets + "/missing/folder/x.xml", MakeKTString("v"));
    // The refused names above threw to the caller and logged nothing, so the one entry is from the
    // failed write.
    EXPECT_EQ(ExceptionLogs(), 1);
}

TEST_F(NextRunSwitches, TheVariantIsDecidedOncePerProcess)
{
    WriteDefaults("");
    AFilePackageDiffUtility::SetDiffNameForNextRun(MakeKTString("first"));
    // This first call reads the file and stores "first"; the later calls show how long that holds.
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDiffName()), "first");
    fs::remove(AFilePackageDiffUtility::GetDiffConfigPath());
    StopGameCleaner::ClearAll();
    // The file is gone and the game was stopped, yet the name stays, because files of this variant
    // may be in use for as long as the process lives.
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDiffName()), "first");
    // Stands for a new process: the cache is empty, the file is missing, and the default is
    // chosen.
    AFilePackageDiffUtility::InitStaticFields();
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDiffName()), "dflt");
    // Evaluation builds take the evaluation variant.
    AFilePackageDiffUtility::InitStaticFields();
    // The caches are cleared before this, as "dflt" was stored by the call above and would hide
    // the switch.
    m_entry->m_ForceEvaluation = true;
    EXPECT_EQ(TextOrEmpty(AFilePackageDiffUtility::GetDiffName()), "eval");
}

} // namespace
