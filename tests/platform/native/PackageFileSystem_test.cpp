// The loose-file layers of the package file system, through its C entries:
// hits, misses, path unification, layer order and refused paths.
#include "platform/native/PackageFileExports.h"
#include "platform/native/PackageFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Each test gets a folder named after itself, and the package layers are cleared on both sides of
// it, because they belong to the process and would otherwise carry over into the next test.
class PackageFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = fs::path(::testing::TempDir()) /
                 ("kt_pck_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since TearDown would not have run
        // then.
        fs::remove_all(m_root);
        exp_af_RemoveAllPackageLayers();
    }
    void TearDown() override
    {
        exp_af_RemoveAllPackageLayers();
        fs::remove_all(m_root);
    }

    void Write(const std::string& relative, const std::string& content)
    {
        const fs::path file = m_root / relative;
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before a test reads it.
        std::ofstream(file, std::ios::binary) << content;
    }

    std::string Layer(const std::string& name) const { return (m_root / name).string(); }

    // The file behind path, or "<miss>"; the buffer is released either way.
    static std::string Read(const char* path)
    {
        // The outputs start at values no miss may leave behind. A miss has to set the pointer to
        // null and the length to 0 itself, which the checks below confirm.
        void* data = reinterpret_cast<void*>(1);
        std::int32_t length = -1;
        const bool found = exp_af_ReadFileAllBytes(path, &data, &length) != 0;
        std::string content = found ? std::string(static_cast<const char*>(data), length) : "<miss>";
        if (!found)
        {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(length, 0);
        }
        // On a miss this releases a null pointer, which the entry has to accept.
        exp_af_ReleaseFileBuffer(data);
        return content;
    }

    fs::path m_root;
};

TEST_F(PackageFiles, LooseFilesAnswerUnifiedLogicalPaths)
{
    Write("assets/Lua/types/Vector3.lua", "v3");
    Write("assets/lua/empty.lua", "");
    // These two names differ in case alone and share one unified path; a.txt is expected to answer
    // for both spellings. The test needs a file system that tells case apart, since otherwise the
    // second write would replace the first.
    Write("assets/Both/a.txt", "lower");
    Write("assets/Both/A.txt", "upper");
    ASSERT_NE(exp_af_InitPackageLayer(0, Layer("assets").c_str(), 1), 0);

    // The empty file is a hit with length 0 and must stay distinct from a miss. A folder and the
    // empty path are misses, even though lua/types exists on disk.
    struct Case
    {
        const char* path;
        const char* content;
    } const cases[] = {
        {"Lua/types/Vector3.lua", "v3"},
        {"lua/types/vector3.lua", "v3"},
        {"LUA\\Types\\VECTOR3.LUA", "v3"},
        {"./lua/./types//vector3.lua", "v3"},

        {"lua/empty.lua", ""},
        {"both/a.txt", "lower"},
        {"Both/A.txt", "lower"},
        {"lua/types/vector2.lua", "<miss>"},
        {"lua/types", "<miss>"},
        {"", "<miss>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.path), c.content) << c.path;
}

// Three layers hold overlapping files, so each result shows which one answered. The packed layer
// forbids loose files, and c.xml, which lies there loose, is therefore a miss.
TEST_F(PackageFiles, FirstLayerHoldingThePathAnswers)
{
    Write("debug/configs/a.xml", "debug");
    Write("assets/configs/a.xml", "assets");
    Write("assets/configs/b.xml", "assets b");
    Write("packed/configs/c.xml", "packed");
    ASSERT_NE(exp_af_InitPackageLayer(0, Layer("debug").c_str(), 1), 0);
    ASSERT_NE(exp_af_InitPackageLayer(1, Layer("packed").c_str(), 0), 0); // no loose files allowed
    ASSERT_NE(exp_af_InitPackageLayer(2, Layer("assets").c_str(), 1), 0);

    EXPECT_EQ(Read("configs/a.xml"), "debug");
    EXPECT_EQ(Read("configs/b.xml"), "assets b");
    EXPECT_EQ(Read("configs/c.xml"), "<miss>");

    // Initialising a number already in use replaces that layer's root. The debug folder is then no
    // longer searched, so a.xml comes from assets.
    ASSERT_NE(exp_af_InitPackageLayer(0, Layer("assets").c_str(), 1), 0); // redefines layer 0
    EXPECT_EQ(Read("configs/a.xml"), "assets");
    exp_af_RemoveAllPackageLayers();
    EXPECT_EQ(Read("configs/a.xml"), "<miss>");
}

TEST_F(PackageFiles, RefusedInputLogsOneWarning)
{
    // The file really exists one level above the layer's root, so a path that climbed out would
    // return "outside" and fail the test.
    Write("assets/secret.txt", "outside");
    Write("assets/lua/a.lua", "a");
    ASSERT_NE(exp_af_InitPackageLayer(0, Layer("assets/lua").c_str(), 1), 0);

    struct Case
    {
        const char* what;
        // Each call gives true when the input was accepted, so a refusal reads the same for paths,
        // layer numbers and roots. With just layer 0 set, the next free number is 1, which is why
        // 2 counts as skipped.
        std::function<bool()> call;
    } const cases[] = {
        {"parent folder", [] { return Read("../secret.txt") != "<miss>"; }},
        {"parent in the middle", [] { return Read("x/../../secret.txt") != "<miss>"; }},
        {"parent with backslashes", [] { return Read("..\\secret.txt") != "<miss>"; }},
        {"absolute path", [] { return Read("/lua/a.lua") != "<miss>"; }},
        {"NUL in the path",
         []
         {
             void* data = nullptr;
             std::int32_t length = 0;
             // The view spans all 7 bytes including the NUL. This goes past the C entry, where the
             // string would end at the NUL and a.lua, which exists, would be found.
             return PackageFileSystem::Instance().ReadFileAllBytes(std::string_view("a.lua\0x", 7), &data,
                                                                   &length);
         }},
        {"no path", [] { return Read(nullptr) != "<miss>"; }},
        {"skipped layer number", [] { return exp_af_InitPackageLayer(2, "/tmp", 1) != 0; }},
        {"negative layer number", [] { return exp_af_InitPackageLayer(-1, "/tmp", 1) != 0; }},
        {"empty root", [] { return exp_af_InitPackageLayer(0, "", 1) != 0; }},
    };
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(c.call()) << c.what;
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.rfind("OrvelMobile warning: ", 0), 0u) << c.what << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": " << log;
    }

    ::testing::internal::CaptureStderr();
    // A plain miss and a hit must keep the log quiet, so that a warning line marks refused input.
    EXPECT_EQ(Read("missing.lua"), "<miss>");
    EXPECT_EQ(Read("a.lua"), "a");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a normal miss logs nothing";
    exp_af_ReleaseFileBuffer(nullptr);
}

} // namespace
