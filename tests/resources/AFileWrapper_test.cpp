// The package file system facade over the standard layer stack with the
// twelve packs: which layer answers in each mode, packed bytes against the
// files they were built from, interned pack names, long paths, whole-file
// reads and their errors, the cache layer's guards and the Lua path
// unification.
#include "resources/AFileMemoryStream.h"
#include "resources/AFileWrapper.h"

#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "tests/resources/StandardStack.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Mounts the standard stack in its modes and asks the facade for the text, the bytes and the real
// location of logical paths. Text shows what is read and RealFile shows which file on disk
// answered; both turn a miss into "<miss>", so one table can hold hits and misses alike. The
// mounted layers and the cache layer number are static state behind the facade, so a test that
// mounts a second time resets first. The last test needs no layers and works on a Lua state of its
// own.
std::string Text(const std::string& path)
{
    // Just IOException counts as a miss; another exception type still fails the test.
    try
    {
        return AFileWrapper::af_ReadAllText(path);
    }
    catch (const IOException&)
    {
        return "<miss>";
    }
}

// The real file that answers path, relative to the stack's tree.
std::string RealFile(const StandardStack& stack, const std::string& path)
{
    KTString name;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool compressed = false;
    if (!AFileWrapper::exp_af_GetFileInfoInRealPckFile(path, name, offset, length, compressed))
        return "<miss>";
    // Made relative to the tree and written with forward slashes, so the expected names depend
    // neither on where the tree lies nor on the platform's separator.
    return std::filesystem::path(*name).lexically_relative(stack.Tree().Root()).generic_string();
}

class StandardLayers : public ::testing::Test
{
protected:
    StandardStack m_stack;
};

TEST_F(StandardLayers, EachModeAnswersFromItsLayers)
{
    // One expected text per mode. only_res.txt tells the modes apart best, since a different layer
    // answers it in each.
    struct Case
    {
        const char* path;
        const char* release;
        const char* preview;
        const char* developer;
    } const cases[] = {
        {"configs/only_resbase.txt", "debug override", "debug override", "debug override"},
        {"configs/text.xml", "<text lang=\"base\">res</text>\n", "<text lang=\"base\">res</text>\n",
         "<miss>"},
        {"configs/only_res.txt", "only in the resource packs\n", "preview", "loose copy"},
        {"configs/loose_only.txt", "loose", "loose", "loose"},
        {"lua/preload.lua", "return function() return true end\n", "return function() return true end\n",
         "<miss>"},
        {"configs/dev_only.txt", "<miss>", "<miss>", "developer"},
    };
    struct Mode
    {
        bool preview;
        bool developer;
        int layers;
        // What Mount returns: the number of the first pack layer, or -1 in developer mode. That
        // mode has no packs, which is why text.xml and preload.lua miss there.
        int firstPacked;
    } const modes[] = {{false, false, 4, 1}, {true, false, 5, 1}, {false, true, 3, -1}};
    for (const Mode& mode : modes)
    {
        // The same stack object is mounted three times, so the layers of the mode before must go
        // first or they would still answer.
        StandardStack::Reset();
        EXPECT_EQ(m_stack.Mount(mode.preview, mode.developer), mode.firstPacked);
        EXPECT_EQ(m_stack.LayerCount(), mode.layers);
        for (const Case& c : cases)
        {
            // Developer is tested first, then preview; no row of modes sets both.
            const char* expected = mode.developer ? c.developer : mode.preview ? c.preview : c.release;
            EXPECT_EQ(Text(c.path), expected)
                << c.path << " preview " << mode.preview << " dev " << mode.developer;
        }
    }
    // The loop ends in developer mode, while the locations below belong to the release stack.
    StandardStack::Reset();
    m_stack.Mount(false, false);
    EXPECT_EQ(RealFile(m_stack, "configs/only_resbase.txt"), "assets/pck/configs/only_resbase.txt");
    EXPECT_EQ(RealFile(m_stack, "configs/only_res.txt"), "assets/package/configs.png");
    EXPECT_EQ(RealFile(m_stack, "configs/loose_only.txt"), "assets/configs/loose_only.txt");
}

TEST_F(StandardLayers, EveryPackedFileReadsAsTheFileItWasBuiltFrom)
{
    m_stack.Mount(false, false);
    const std::filesystem::path sources = StandardStack::FixtureSources("res");
    std::vector<std::string> foldersSeen;
    for (const auto& file : std::filesystem::recursive_directory_iterator(sources))
    {
        // The recursive iterator also yields directories, which have no bytes to compare.
        if (!file.is_regular_file())
            continue;
        const std::string logical = file.path().lexically_relative(sources).generic_string();
        // The first path component names the pack: lua/types/vector3.lua gives "lua", so
        // assets/package/lua.png has to answer.
        const std::string folder = logical.substr(0, logical.find('/'));
        const std::string source = PackTree::ReadReal(file.path().string());
        // Throws on a miss, so a source file that did not reach its pack ends the test here.
        const std::vector<std::uint8_t> packed = AFileWrapper::af_ReadAllBytes(logical);
        EXPECT_EQ(std::string(packed.begin(), packed.end()), source) << logical;
        EXPECT_EQ(RealFile(m_stack, logical), "assets/package/" + folder + ".png") << logical;
        foldersSeen.push_back(folder);
    }
    // std::unique drops equal neighbours only, so the names are sorted before they are counted.
    std::sort(foldersSeen.begin(), foldersSeen.end());
    foldersSeen.erase(std::unique(foldersSeen.begin(), foldersSeen.end()), foldersSeen.end());
    // Guards the loop above, which would pass without checking anything if the source folder were
    // empty.
    EXPECT_EQ(foldersSeen.size(), 12u) << "one fixture file at least per pack";
    EXPECT_EQ(Text("Lua/types/vector3.lua"), Text("lua/types/vector3.lua")) << "the loader's spelling";
    EXPECT_EQ(RealFile(m_stack, "Arts/UI/Logo.png"), "assets/package/arts.png");
}

TEST_F(StandardLayers, LocationQueriesInternThePackName)
{
    m_stack.Mount(false, false);
    KTString first;
    KTString second;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    // Starts as true, so the false expected below proves that the call wrote it.
    bool compressed = true;
    ASSERT_TRUE(AFileWrapper::exp_af_GetFileInfoInRealPckFile("configs/only_res.txt", first, offset, length,
                                                              compressed));
    EXPECT_FALSE(compressed);
    EXPECT_EQ(length, 27);
    ASSERT_TRUE(AFileWrapper::exp_af_GetFileInfoInRealPckFile("configs/text.xml", second, offset, length,
                                                              compressed));
    EXPECT_TRUE(compressed) << ".xml entries are packed compressed";
    // Two entries of configs.png, asked for separately, must give the same pointer and not merely
    // equal text.
    EXPECT_EQ(first.get(), second.get()) << "one text object for one pack";

    EXPECT_FALSE(
        AFileWrapper::exp_af_GetFileInfoInRealPckFile("configs/none.xml", first, offset, length, compressed));
    // first held the pack name until now, so a failed query clears the name and does not leave the
    // old one behind.
    EXPECT_EQ(first, nullptr);
}

TEST_F(StandardLayers, PathsLongerThanTheThreadBufferWork)
{
    m_stack.Mount(false, false);
    std::string path;
    // Adds "./" 2050 times to reach 4100 characters; the file name brings the path to 4122. The
    // added parts do not change which file is meant.
    while (path.size() < 4100)
        path += "./";
    path += "configs/loose_only.txt";
    EXPECT_TRUE(AFileWrapper::exp_af_IsFileExist(path));
    EXPECT_EQ(Text(path), "loose");
    EXPECT_EQ(RealFile(m_stack, path), "assets/configs/loose_only.txt");
    // Nothing of the long path may linger in the buffer and leak into a shorter one.
    EXPECT_EQ(Text("configs/loose_only.txt"), "loose") << "a short path after a long one";
}

TEST_F(StandardLayers, WholeFileReads)
{
    m_stack.Mount(false, false);
    // The literal is split because a hex escape takes as many hex digits as follow, so \xffb would
    // be read as one escape.
    m_stack.Tree().Write("assets/configs/bad.txt", "a\xff"
                                                   "b");
    EXPECT_EQ(AFileWrapper::af_ReadAllText("configs/bad.txt"), "a\xEF\xBF\xBD"
                                                               "b");
    EXPECT_EQ(AFileWrapper::af_ReadFileAllBytes("configs/loose_only.txt"),
              (std::vector<std::uint8_t>{'l', 'o', 'o', 's', 'e'}));
    // This call reports a missing file as an empty optional, whereas af_ReadAllBytes and
    // af_OpenRead throw for it.
    EXPECT_EQ(AFileWrapper::af_ReadFileAllBytes("configs/none.txt"), std::nullopt);
    try
    {
        AFileWrapper::af_ReadAllBytes("configs/none.txt");
        // Records the failure without leaving the test, so the checks after the try block still
        // run.
        ADD_FAILURE() << "no error";
    }
    catch (const IOException& e)
    {
        EXPECT_STREQ(e.what(), "failed to read file: configs/none.txt");
    }
    EXPECT_THROW(AFileWrapper::af_OpenRead("configs/none.txt"), IOException);

    std::unique_ptr<AFileWrapper::AFileMemoryStream> stream = AFileWrapper::af_OpenRead("configs/text.xml");
    const std::string expected = "<text lang=\"base\">res</text>\n";
    ASSERT_EQ(stream->Length(), static_cast<std::int64_t>(expected.size()));
    // Larger than the 29 bytes of the text, so a single read must stop at the end of the data and
    // return the smaller count.
    std::vector<std::uint8_t> bytes(64);
    EXPECT_EQ(stream->Read(bytes), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(stream->ReadByte(), -1);
    // 29 - 3 = 26, the last t of the closing tag, before ">" and the line break.
    EXPECT_EQ(stream->Seek(-3, SeekOrigin::End), static_cast<std::int64_t>(expected.size()) - 3);
    EXPECT_EQ(stream->ReadByte(), 't');
    stream->Dispose();
    stream->Dispose(); // frees once (a second free fails under the sanitizers)
    // A disposed stream can still be asked for its length and then reports 0.
    EXPECT_EQ(stream->Length(), 0);
}

TEST_F(StandardLayers, CacheLayerGuardsAndCopies)
{
    const int firstPacked = m_stack.Mount(false, false);
    // Below 1 the facade makes no native call: layer 0 is read-only and a
    // call would be refused with a warning.
    for (const int layer : {-1, 0})
    {
        // Set before the capture starts, so the text compared below belongs to the uncompress call
        // alone.
        AFileWrapper::SetUncompressCachePackageLayer(layer);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(AFileWrapper::UncompressFileToCacheLayer("lua/preload.lua")) << layer;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << layer;
    }
    // The loop left the number at 0, so -1 has to be set again for the first flush.
    AFileWrapper::SetUncompressCachePackageLayer(-1);
    EXPECT_FALSE(AFileWrapper::FlushAllPackagesOfLayer());
    AFileWrapper::SetUncompressCachePackageLayer(0);
    // The flush guard differs from the uncompress guard: it turns away -1 but lets 0 through.
    EXPECT_TRUE(AFileWrapper::FlushAllPackagesOfLayer()) << "0 is flushed";

    m_stack.MountCacheLayer(firstPacked);
    // A layer at the insert position moves up by one: with the release stack's first pack layer, 1
    // becomes 2.
    EXPECT_EQ(AFileWrapper::LayerNumberAfterInsert(firstPacked, firstPacked), firstPacked + 1);
    // The cache layer is mounted but still holds no copy, so the pack goes on answering.
    EXPECT_EQ(RealFile(m_stack, "lua/preload.lua"), "assets/package/lua.png");
    ASSERT_TRUE(AFileWrapper::UncompressFileToCacheLayer("lua/preload.lua"));
    // The copy now hides the packed entry, since the cache layer is asked first.
    EXPECT_EQ(RealFile(m_stack, "lua/preload.lua"), "cache/package/lua.png");
    EXPECT_EQ(Text("lua/preload.lua"), "return function() return true end\n");
    EXPECT_TRUE(AFileWrapper::FlushAllPackagesOfLayer());
}

TEST_F(StandardLayers, PackFileLengthAndCopyTakeRealPaths)
{
    // No layers are mounted in this test: these calls take paths on disk, not logical ones.
    const std::string pack = m_stack.Tree().Path("assets/package/lua.png");
    std::int64_t length = 0;
    ASSERT_TRUE(AFileWrapper::exp_GetPackageFileLength(pack, length));
    EXPECT_EQ(length, static_cast<std::int64_t>(std::filesystem::file_size(pack)));
    ASSERT_TRUE(AFileWrapper::exp_CopyPackageFile(pack, m_stack.Tree().Path("copy.png")));
    EXPECT_EQ(PackTree::ReadReal(m_stack.Tree().Path("copy.png")), PackTree::ReadReal(pack));
    EXPECT_GT(AFileWrapper::exp_af_GetDiskFreeSpace(pack), 0);
}

// Lets Lua call checkAndUnifyPath, so the test below can see its C++ exception arrive as an
// ordinary Lua error.
int UnifyFirstArgument(lua_State* L)
{
    AFileWrapper::checkAndUnifyPath(L, 1);
    return 0;
}

TEST(CheckAndUnifyPath, UnifiesAStringAndLeavesTheStackAsItWas)
{
    lua_State* L = luaL_newstate();
    LuaDLL::lua_pushstring(L, "Arts\\UI\\Logo.PNG");
    LuaDLL::lua_pushinteger(L, 3);
    EXPECT_EQ(AFileWrapper::checkAndUnifyPath(L, 1), "arts/ui/logo.png");
    EXPECT_EQ(LuaDLL::lua_gettop(L), 2);
    // The unified path is a separate result; the string on the Lua stack keeps its backslashes and
    // capitals.
    EXPECT_EQ(*LuaDLL::lua_tostring(L, 1), "Arts\\UI\\Logo.PNG");

    try
    {
        // Index 2 holds a number. Lua would convert it to a string on request, but here it is
        // refused.
        AFileWrapper::checkAndUnifyPath(L, 2);
        ADD_FAILURE() << "no error";
    }
    catch (const LuaArgError& e)
    {
        EXPECT_EQ(e.Position(), 2);
        EXPECT_EQ(e.GetKind(), LuaArgError::Kind::ExpectedType);
    }
    // The error path must leave the stack as balanced as the normal one.
    EXPECT_EQ(LuaDLL::lua_gettop(L), 2);

    // Clears both values, so the function and its single argument are all that pcall finds.
    LuaDLL::lua_settop(L, 0);
    LuaDLL::lua_pushcfunction(L, LuaCFunction<&UnifyFirstArgument>);
    LuaDLL::lua_pushinteger(L, 5);
    ASSERT_NE(LuaDLL::lua_pcall(L, 1, 0, 0), LUA_OK);
    // pcall pops the function and its argument and pushes the error message in their place.
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1) << "only the error";
    EXPECT_NE(LuaDLL::lua_tostring(L, -1)->find("bad argument #1"), std::string::npos);
    EXPECT_NE(LuaDLL::lua_tostring(L, -1)->find("string expected, got number"), std::string::npos);
    lua_close(L);
}

} // namespace
