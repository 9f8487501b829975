// The package file-system functions of "GameUtil" over the standard layer
// stack: whole reads of package files (the package file system's own path
// checks refusing a path that leaves it), where a file really lies and the
// zeros of a miss, the debug folders, streaming assets, added layers and the
// cache layer's guards.
#include "host/KTGame.h"
#include "platform/engine/Application.h"
#include "resources/StreamingAssetHelper.h"
#include "support/GameUtilState.h"

#include "tests/resources/StandardStack.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace
{

// One Lua state lasts for a whole test, so globals set by one Run can be read by a later Eval.
// File layers, debug folders and the game object live outside that state and are reset separately
// in TearDown.
class GameUtilPackages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_L = NewGameUtilState();
        Run("G = GameUtil");
    }
    void TearDown() override
    {
        LuaDLL::lua_close(m_L);
        // These settings are static and outlive both the state and the fixture. A debug folder
        // left set could change the answers of a later test, such as the one that expects none at
        // its start.
        StreamingAssetHelper::ClearDebugBaseDir();
        AFileWrapper::SetPckDebugDir("");
        KTGame::ClearStaticState();
        StandardStack::Reset();
    }

    // Gives "ok" when the chunk runs through, otherwise the error text.
    std::string Run(const std::string& chunk) { return LuaRun(m_L, chunk); }
    // The results of an expression as text, joined by ",".
    std::string Eval(const std::string& expression) { return EvalGameUtilExpression(m_L, expression); }

    lua_State* m_L = nullptr;
};

TEST_F(GameUtilPackages, ReadFileAllContentReadsLogicalFilesOrGivesNil)
{
    StandardStack stack;
    stack.Mount(false, false);
    EXPECT_EQ(Eval("G.ReadFileAllContent('configs/loose_only.txt')"), "loose");
    EXPECT_EQ(Eval("G.ReadFileAllContent('configs/only_resbase.txt')"), "debug override");
    // The C++ and Lua escapes together leave DATA\Items.txt, so this checks that letter case and
    // the kind of slash do not matter.
    EXPECT_EQ(Eval("G.ReadFileAllContent('data/items.txt') == G.ReadFileAllContent('DATA\\\\Items.txt')"),
              "true");
    // The second path leaves the package root and comes back to a file that was read above under
    // its logical name. It must give nil like a missing file, not an error and not the content.
    for (const char* path : {"configs/missing.txt", "../assets/configs/loose_only.txt", "/etc/passwd", ""})
        EXPECT_EQ(Eval(std::string("G.ReadFileAllContent('") + path + "')"), "nil") << path;
    // The whole message is compared: this function words its own error, unlike the "bad argument"
    // text of its neighbours.
    EXPECT_EQ(Run("G.ReadFileAllContent({})"), "ReadFileAllContent: #1 param must be string");
    EXPECT_EQ(Run("G.ReadFileAllContent()"), "ReadFileAllContent: #1 param must be string");
}

TEST_F(GameUtilPackages, GetFileInfoInRealPckFileTellsWhereTheBytesLie)
{
    StandardStack stack;
    stack.Mount(false, false);
    // The five results go into globals for the checks below, which mean nothing if this call
    // fails, so it is an ASSERT.
    ASSERT_EQ(Run("found, file, offset, length, compressed = G.GetFileInfoInRealPckFile('data/items.txt')"),
              "ok");
    EXPECT_EQ(Eval("found, type(offset), offset >= 0, length > 0, type(compressed)"),
              "true,number,true,true,boolean");
    // For a packed file the path is that of the container, and offset and length locate the bytes
    // inside it.
    EXPECT_THAT(Eval("file"), HasSubstr("assets/package/data.png"));
    // Length is the fourth result. select returns everything from there on, so the extra
    // parentheses cut the list to one value. A loose file reports -1, and the ".0" shows that the
    // number is a Lua float.
    EXPECT_EQ(Eval("(select(4, G.GetFileInfoInRealPckFile('configs/loose_only.txt')))"), "-1.0")
        << "a loose file";
    EXPECT_THAT(Eval("(select(2, G.GetFileInfoInRealPckFile('configs/loose_only.txt')))"),
                HasSubstr("assets/configs/loose_only.txt"));
    // A miss: all five results, with zeros.
    EXPECT_EQ(Eval("G.GetFileInfoInRealPckFile('configs/missing.txt')"), "false,nil,0.0,0.0,false");
    // A path that leaves the package is reported exactly like a missing file.
    EXPECT_EQ(Eval("G.GetFileInfoInRealPckFile('../x')"), "false,nil,0.0,0.0,false");
    EXPECT_THAT(Run("G.GetFileInfoInRealPckFile(nil)"), HasSubstr("bad argument #1"));
}

TEST_F(GameUtilPackages, DebugFoldersCountOnlyWhenTheyHoldSomething)
{
    PackTree tree;
    // Both folders exist but are empty, so the second check below shows that being set and present
    // is not enough.
    fs::create_directories(tree.Root() / "pck");
    fs::create_directories(tree.Root() / "base/streamingassets");
    EXPECT_EQ(Eval("G.HasDebugResourcePath(), G.HasDebugStreamingAssetPath()"), "false,false") << "none set";
    AFileWrapper::SetPckDebugDir(tree.Path("pck"));
    StreamingAssetHelper::SetDebugBaseDir(tree.Path("base"));
    EXPECT_EQ(Eval("G.HasDebugResourcePath(), G.HasDebugStreamingAssetPath()"), "false,false") << "empty";
    // The folders are not set again, yet the answers turn true, so the content is looked up on
    // each call. For the resource folder a bare subfolder is enough.
    fs::create_directories(tree.Root() / "pck/configs");
    tree.Write("base/streamingassets/a.txt", "override");
    EXPECT_EQ(Eval("G.HasDebugResourcePath(), G.HasDebugStreamingAssetPath()"), "true,true");
    EXPECT_EQ(
        Eval("G.ReadStreamingAssetFileAllContent('a.txt'), G.ReadStreamingAssetFileAllContent('b.txt')"),
        "override,nil");
    EXPECT_THAT(Run("G.ReadStreamingAssetFileAllContent()"), HasSubstr("bad argument #1"));
}

TEST_F(GameUtilPackages, AppendedLayersAnswerAndTheCacheLayerOpensOnce)
{
    PackTree tree;
    // The layer root is "extra", which makes the logical name configs/added.txt.
    tree.Write("extra/configs/added.txt", "added");
    EXPECT_EQ(Eval("G.AppendFilePackageLayer('" + tree.Path("extra") + "', true, true)"), "true");
    EXPECT_EQ(Eval("G.ReadFileAllContent('configs/added.txt')"), "added");
    EXPECT_EQ(KTGame::Instance().AFilePackageLayerCount(), 1);

    EXPECT_EQ(Eval("G.FlushUncompressCachePackageLayer()"), "false") << "no cache layer";
    EXPECT_EQ(Eval("G.OpenUncompressCachePackageLayer('" + tree.Path("cache") + "', true)"), "false")
        << "no packed layer";
    // Marks a cache layer as open without building one. There is still no packed layer, so the
    // error shows that an open cache layer is refused before the missing packed layer can give
    // false.
    AFileWrapper::SetUncompressCachePackageLayer(2);
    EXPECT_THAT(Run("G.OpenUncompressCachePackageLayer('" + tree.Path("cache") + "', true)"),
                HasSubstr("should not open uncompress cache package layer more than once"));
}

TEST_F(GameUtilPackages, GifConversionPassesTheNativeCodeOn)
{
    PackTree tree;
    const std::string missing = tree.Path("missing.gif");
    // The expected code comes from a direct native call on the same path, so no particular number
    // is fixed here.
    EXPECT_EQ(Eval("G.gifConvertPng('" + missing + "')"),
              std::to_string(AFileWrapper::gifConvertPng(missing)));
    // Rules out a binding that gives 0 whatever the native call returned.
    EXPECT_NE(Eval("G.gifConvertPng('" + missing + "')"), "0");
}

} // namespace
