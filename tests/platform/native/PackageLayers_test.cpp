// Pack files in the package layers, through the C entries: packed entries
// against the loose files they came from, the search order and layer
// insertion, the cache layer, the package variant, read-only layers, the
// 1024-byte name limit, refused input, concurrent reads, statistics and the
// disk and pack-file queries.
#include "platform/native/PackageFileExports.h"
#include "platform/native/PackageFileSystem.h"

#include "tests/support/PackTree.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Holds one answer of the location query. For a packed entry, offset and length mark its bytes
// inside the pack; for a loose file the offset is 0 and the length is -1, meaning the whole file.
struct Location
{
    std::string real;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool compressed = false;
};

// Gives nothing when the query reports a miss, so the outputs are looked at after a success alone.
std::optional<Location> Locate(const char* path)
{
    // Filling the buffer with 'x' means the name ends correctly only if the query writes its own
    // terminating NUL.
    std::vector<char> name(ExpAfRealPathBufferSize, 'x');
    Location location;
    // 7 is neither of the usual flag values. If the query left it unset, the entry would look
    // compressed and the checks for stored entries would fail.
    std::uint8_t compressed = 7;
    if (exp_af_GetFileInfoInRealPckFile(path, name.data(), &location.offset, &location.length, &compressed) ==
        0)
        return std::nullopt;
    location.real = name.data();
    location.compressed = compressed != 0;
    return location;
}

// The logical file at path, or "<miss>"; the buffer is released either way.
std::string Read(const char* path, bool separateOnly = false)
{
    void* data = nullptr;
    std::int32_t length = 0;
    // With separateOnly the query looks for loose files alone, so a packed entry becomes a miss.
    const bool found = (separateOnly ? exp_af_ReadSepFileAllBytes(path, &data, &length)
                                     : exp_af_ReadFileAllBytes(path, &data, &length)) != 0;
    std::string content = found ? std::string(static_cast<const char*>(data), length) : "<miss>";
    exp_af_ReleaseFileBuffer(data);
    return content;
}

// The warning lines that call writes.
std::vector<std::string> Warnings(const std::function<void()>& call)
{
    ::testing::internal::CaptureStderr();
    // Standard error is captured for the length of the call. The test framework allows one capture
    // at a time, so the call must not start another or use Warnings itself.
    call();
    const std::string log = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    // Cuts the log at each newline: "a\nb\n" gives "a" and "b", and the loop stops as the position
    // reaches the size. Text after the last newline still counts as a line, so an unfinished
    // warning is not lost.
    for (std::size_t at = 0; at < log.size();)
    {
        const std::size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

class PackageLayers : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Open packs, layers and the variant name are all process-wide, so each is reset before and
    // after every test. One left behind would change which file answers in the next.
    static void Reset()
    {
        exp_af_CloseAllFilePackages();
        exp_af_RemoveAllPackageLayers();
        exp_af_SetFilePackageDiffName("");
    }

    // The assertion sits in a helper, so a failure marks the test as failed but returns from the
    // helper alone; the test body goes on.
    void Layer(int index, const std::string& root, bool allowSeparate)
    {
        ASSERT_NE(exp_af_InitPackageLayer(index, m_tree.Path(root).c_str(), allowSeparate), 0) << root;
    }

    PackTree m_tree;
};

// The same files are served first loose and then from a pack, and the bytes read the first time
// are kept as the reference for the second. A caller should not be able to tell the two apart by
// content.
TEST_F(PackageLayers, PackedEntriesReadLikeTheLooseFilesTheyWereBuiltFrom)
{
    // The set covers two compressed texts, a stored binary beginning with a NUL, and an empty
    // file. The binary's length is given explicitly, as its first byte would otherwise end the
    // string.
    const std::vector<PackTree::Entry> files = {
        {"lua/types/vector3.lua", "local Vector3 = {}\nreturn Vector3\n", true},
        {"lua/main.lua", "print('main')", true},
        {"lua/data/table.bin", std::string("\x00\xff\x10\x80", 4), false},
        {"lua/empty.txt", "", false},
    };
    std::vector<PackTree::Entry> packed;
    for (const PackTree::Entry& file : files)
    {
        m_tree.Write("loose/" + file.path, file.content);
        packed.push_back(file);
    }
    m_tree.Pack("assets/package/lua.png", packed);

    Layer(0, "loose", true);
    std::vector<std::string> loose;
    for (const PackTree::Entry& file : files)
    {
        loose.push_back(Read(file.path.c_str()));
        const std::optional<Location> location = Locate(file.path.c_str());
        ASSERT_TRUE(location) << file.path;
        EXPECT_EQ(location->real, m_tree.Path("loose/" + file.path));
        EXPECT_EQ(location->offset, 0);
        EXPECT_EQ(location->length, -1) << "a loose file is the whole real file";
        EXPECT_FALSE(location->compressed);
    }

    // The loose layer goes away and the new one forbids loose files, so any hit from here on has
    // to come from the pack.
    exp_af_RemoveAllPackageLayers();
    Layer(0, "assets", false);
    // The pack's path is relative to the layer's root. The folder is given as "Lua" and still
    // serves paths under lua/, so it is unified too.
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/lua.png", "Lua"), 0);
    const std::string pack = PackTree::ReadReal(m_tree.Path("assets/package/lua.png"));
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(Read(files[i].path.c_str()), loose[i]) << files[i].path;
        EXPECT_EQ(loose[i], files[i].content) << files[i].path;
        const std::optional<Location> location = Locate(files[i].path.c_str());
        ASSERT_TRUE(location) << files[i].path;
        EXPECT_EQ(location->real, m_tree.Path("assets/package/lua.png"));
        EXPECT_EQ(location->compressed, files[i].compressed) << files[i].path;
        // For a stored entry, offset and length must cut the exact content out of the pack file,
        // which lets a caller read it directly. Compressed entries are left out, since their bytes
        // in the pack differ from the content.
        if (!files[i].compressed)
        {
            EXPECT_EQ(pack.substr(location->offset, location->length), files[i].content) << files[i].path;
        }
    }
    EXPECT_EQ(Read("Lua/Types/Vector3.lua"), files[0].content) << "the loader's spelling";
    EXPECT_EQ(Read("lua\\main.lua"), files[1].content);
    EXPECT_NE(exp_af_IsFileExist("LUA/MAIN.LUA"), 0);
    EXPECT_EQ(exp_af_IsFileExist("lua/missing.lua"), 0);
    // The last argument asks for loose files alone; the file exists in the pack, so this shows
    // that the pack was not consulted.
    EXPECT_EQ(Read("lua/main.lua", true), "<miss>") << "packed entries are not separate files";
    EXPECT_FALSE(Locate("lua")) << "the folder itself is no entry";
}

// Every file's text names the layer and form it came from, so each read shows who answered. The
// same logical paths are spread over a, b and c on purpose, and d is kept for the later insertion.
TEST_F(PackageLayers, LayersAnswerInOrderAndAnInsertMovesTheLaterOnesUp)
{
    m_tree.Write("a/configs/only_a.xml", "a");
    m_tree.Write("c/configs/x.xml", "c loose");
    m_tree.Write("c/configs/y.xml", "c loose");
    m_tree.Write("d/configs/x.xml", "d loose");
    m_tree.Pack("b/package/configs.png", {{"configs/x.xml", "b packed"}, {"configs/only_a.xml", "b packed"}});
    m_tree.Write("b/configs/y.xml", "b loose, not allowed");
    m_tree.Pack("c/package/configs.png", {{"configs/y.xml", "c packed"}});
    Layer(0, "a", true);
    Layer(1, "b", false);
    Layer(2, "c", true);
    ASSERT_NE(exp_af_OpenFilePackage(1, "package/configs.png", "configs"), 0);
    ASSERT_NE(exp_af_OpenFilePackage(2, "package/configs.png", "configs"), 0);

    // Both a and b hold this path, and layer 0 is searched first.
    EXPECT_EQ(Read("configs/only_a.xml"), "a");
    EXPECT_EQ(Read("configs/x.xml"), "b packed");
    // The loose copy in b is passed over because that layer allows none. Layer c holds the path
    // both packed and loose, and its pack wins.
    EXPECT_EQ(Read("configs/y.xml"), "c packed") << "within a layer the pack answers before loose files";

    // The order becomes a, d, b, c. The loose x.xml of d now hides the packed one of b, while
    // y.xml still comes from the pack of c, so opened packs move along with their layers.
    ASSERT_NE(exp_af_InsertPackageLayer(1, m_tree.Path("d").c_str(), 1), 0);
    EXPECT_EQ(PackageFileSystem::Instance().LayerCount(), 4);
    EXPECT_EQ(Read("configs/x.xml"), "d loose") << "the inserted layer is searched ahead of the former 1";
    EXPECT_EQ(Read("configs/y.xml"), "c packed");

    // Numbers are positions: the former layer 1 is now 2.
    exp_af_SetReadOnly(PackageFileSystem::LayerNumberAfterInsert(1, 1), 1);
    // Layer b moved from 1 to 2 and was made read-only under its new number, so creating a pack
    // there is refused. The success on layer 1 below shows that the setting did not land on d.
    EXPECT_EQ(Warnings([&] { EXPECT_EQ(exp_af_CreateFilePackage(2, "package/new.png", "new"), 0); }).size(),
              1u);
    std::filesystem::create_directories(m_tree.Path("d/package"));
    EXPECT_NE(exp_af_CreateFilePackage(1, "package/new.png", "new"), 0) << "the inserted layer is writable";

    // A recorded number at or above the inserted one goes up by one, as 1 becomes 2 and 3 becomes
    // 4 for an insert at 1. A lower number stays, and so does -1, so a caller can keep a negative
    // number as "no layer" through inserts.
    struct Case
    {
        int recorded;
        int inserted;
        int now;
    } const numbers[] = {{0, 1, 0}, {1, 1, 2}, {3, 1, 4}, {-1, 1, -1}, {2, 0, 3}};
    for (const Case& c : numbers)
        EXPECT_EQ(PackageFileSystem::LayerNumberAfterInsert(c.recorded, c.inserted), c.now) << c.recorded;

    // Four layers exist, so 4 is the first free position and appends. That makes five, and 6 would
    // leave a gap, which is refused.
    EXPECT_NE(exp_af_InsertPackageLayer(4, m_tree.Path("a").c_str(), 1), 0) << "insert at the count appends";
    EXPECT_EQ(
        Warnings([&] { EXPECT_EQ(exp_af_InsertPackageLayer(6, m_tree.Path("a").c_str(), 1), 0); }).size(),
        1u);
}

// Follows one compressed entry as it gains an uncompressed copy in a layer searched earlier, then
// checks that the copy answers, that copying again does nothing, and that it outlives closing the
// packs.
TEST_F(PackageLayers, CacheLayerKeepsAStoredCopyOfACompressedEntry)
{
    // The 5000 dashes make the source compress well, so the stored copy and the packed original
    // clearly differ in form.
    const std::string source = "local Vector3 = {}\n" + std::string(5000, '-') + "\nreturn Vector3\n";
    m_tree.Pack("assets/package/lua.png", {{"lua/types/vector3.lua", source, true}, {"lua/raw.txt", "raw"}});
    m_tree.Pack("assets/package/arts.png", {{"arts/a.lua", "art", true}});
    Layer(0, "assets", false);
    // Both layers use the same root, but the packs are opened on layer 0. After the cache is
    // inserted at 0 the two move to 1 and 2, which is why the pack is opened again on layer 1
    // further down.
    Layer(1, "assets", true);
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/lua.png", "lua"), 0);
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/arts.png", "arts"), 0);
    ASSERT_TRUE(Locate("lua/types/vector3.lua")->compressed);

    std::filesystem::create_directories(m_tree.Path("cache/package"));
    ASSERT_NE(exp_af_InsertPackageLayer(0, m_tree.Path("cache").c_str(), 0), 0);
    // The cache pack serves the folder lua and none serves arts, which one of the cases below
    // depends on.
    ASSERT_NE(exp_af_CreateFilePackage(0, "package/lua.png", "lua"), 0);
    EXPECT_TRUE(Locate("lua/types/vector3.lua")->compressed) << "an empty cache pack answers nothing";

    // The path is given with capitals, so it is unified before the entry is looked up. The copy
    // goes into the pack of layer 0 that serves its folder.
    ASSERT_NE(exp_af_UncompressFileToCacheLayer("Lua/Types/Vector3.lua", 0), 0);
    std::optional<Location> copy = Locate("lua/types/vector3.lua");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->compressed);
    EXPECT_EQ(copy->real, m_tree.Path("cache/package/lua.png"));
    EXPECT_EQ(copy->length, static_cast<std::int64_t>(source.size()));
    // Offset and length taken from the query must yield the plain source straight from the pack
    // file, which proves the copy is stored and complete.
    EXPECT_EQ(PackTree::ReadReal(copy->real).substr(copy->offset, copy->length), source);
    EXPECT_EQ(Read("lua/types/vector3.lua"), source);

    // Nothing to copy: the answer is stored already, or no cache pack serves
    // the folder. Normal misses, without warnings.
    EXPECT_TRUE(Warnings(
                    []
                    {
                        // The four calls copy nothing for different reasons: the copy from before
                        // already answers, raw.txt is stored in its pack, no cache pack serves
                        // arts, and the last file does not exist.
                        EXPECT_EQ(exp_af_UncompressFileToCacheLayer("lua/types/vector3.lua", 0), 0);
                        EXPECT_EQ(exp_af_UncompressFileToCacheLayer("lua/raw.txt", 0), 0);
                        EXPECT_EQ(exp_af_UncompressFileToCacheLayer("arts/a.lua", 0), 0);
                        EXPECT_EQ(exp_af_UncompressFileToCacheLayer("lua/missing.lua", 0), 0);
                    })
                    .empty());

    // The copy survives flushing, closing and opening the cache pack again.
    ASSERT_NE(exp_af_FlushAllPackagesOfLayer(0), 0);
    // Closing drops the packs but keeps the layers. No loose lua file exists under the roots, so
    // the lookup below has nothing to find until the packs are opened again.
    exp_af_CloseAllFilePackages();
    EXPECT_FALSE(Locate("lua/types/vector3.lua")) << "closing forgets every pack";
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/lua.png", "lua"), 0);
    ASSERT_NE(exp_af_OpenFilePackage(1, "package/lua.png", "lua"), 0);
    copy = Locate("lua/types/vector3.lua");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->real, m_tree.Path("cache/package/lua.png"));
    EXPECT_EQ(Read("lua/types/vector3.lua"), source);
    // The cache pack serves the same folder but lacks this entry. Its miss must let the search go
    // on to the assets pack behind it.
    EXPECT_TRUE(Locate("lua/raw.txt")) << "the cache pack holds only the copy";
    EXPECT_EQ(Locate("lua/raw.txt")->real, m_tree.Path("assets/package/lua.png"));
}

// The entry sits compressed in layer 1, between an empty cache pack in layer 0 and another empty
// pack in layer 2. A copy helps only if it lands in a layer searched before 1, and each case
// breaks that or another condition.
TEST_F(PackageLayers, CacheLayerRefusesWhatCouldNotShadowTheEntry)
{
    m_tree.Pack("assets/package/lua.png", {{"lua/a.lua", "a", true}});
    std::filesystem::create_directories(m_tree.Path("cache/package"));
    Layer(0, "cache", false);
    Layer(1, "assets", false);
    Layer(2, "late", false);
    ASSERT_NE(exp_af_CreateFilePackage(0, "package/lua.png", "lua"), 0);
    ASSERT_NE(exp_af_OpenFilePackage(1, "package/lua.png", "lua"), 0);
    std::filesystem::create_directories(m_tree.Path("late/package"));
    ASSERT_NE(exp_af_CreateFilePackage(2, "package/lua.png", "lua"), 0);

    struct Case
    {
        const char* what;
        std::function<bool()> call;
    } const cases[] = {
        {"read-only cache layer",
         []
         {
             // The layer is made writable again before the case ends, since the later cases and
             // the final copy use layer 0 too.
             exp_af_SetReadOnly(0, 1);
             const bool copied = exp_af_UncompressFileToCacheLayer("lua/a.lua", 0) != 0;
             exp_af_SetReadOnly(0, 0);
             return copied;
         }},
        {"cache layer searched after the entry",
         [] { return exp_af_UncompressFileToCacheLayer("lua/a.lua", 2); }},
        {"the entry's own layer", [] { return exp_af_UncompressFileToCacheLayer("lua/a.lua", 1); }},
        {"no such layer", [] { return exp_af_UncompressFileToCacheLayer("lua/a.lua", 7); }},
        {"refused path", [] { return exp_af_UncompressFileToCacheLayer("../lua/a.lua", 0); }},
    };
    // A copy written to layer 2 would be hidden by the entry in layer 1, so the request is refused
    // instead of wasting the space.
    for (const Case& c : cases)
    {
        // Starting from true means the check fails unless the call ran and returned false.
        bool copied = true;
        EXPECT_EQ(Warnings([&] { copied = c.call(); }).size(), 1u) << c.what;
        EXPECT_FALSE(copied) << c.what;
        // The entry is still found compressed, so the refused request left no copy behind.
        EXPECT_TRUE(Locate("lua/a.lua")->compressed) << c.what;
    }
    // The plain request succeeds at last, which shows that the refusals came from their arguments
    // and did not spoil the cache layer.
    EXPECT_NE(exp_af_UncompressFileToCacheLayer("lua/a.lua", 0), 0);
}

// A variant copy carries the suffix "@tw". Within one layer it is preferred to the base file, but
// a layer holding just the base still answers before any later layer is asked.
TEST_F(PackageLayers, VariantCopiesShadowTheirBaseWithinEachLayer)
{
    m_tree.Pack(
        "assets/package/configs.png",
        {{"configs/a.xml", "a base", true}, {"configs/a.xml@tw", "a tw", true}, {"configs/d.xml", "d base"}});
    m_tree.Write("loose/configs/b.txt", "b base");
    m_tree.Write("loose/configs/b.txt@tw", "b tw");
    m_tree.Write("loose/configs/c.txt", "c base");
    // The variant of d.xml lies in layer 2 while its base is packed in layer 1, so the base wins.
    // The same holds for e.txt, whose base is in layer 0.
    m_tree.Write("loose/configs/d.xml@tw", "d tw, later layer");
    m_tree.Write("first/configs/e.txt", "e base, first layer");
    m_tree.Write("loose/configs/e.txt@tw", "e tw, later layer");
    Layer(0, "first", true);
    Layer(1, "assets", false);
    Layer(2, "loose", true);
    ASSERT_NE(exp_af_OpenFilePackage(1, "package/configs.png", "configs"), 0);

    struct Case
    {
        const char* path;
        const char* base;
        const char* tw;
    } const cases[] = {
        {"configs/a.xml", "a base", "a tw"},
        {"configs/b.txt", "b base", "b tw"},
        {"configs/c.txt", "c base", "c base"},
        {"configs/d.xml", "d base", "d base"},
        {"configs/e.txt", "e base, first layer", "e base, first layer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.path), c.base) << c.path;
    // The name is given in capitals and matches files ending in "@tw", so it is brought to lower
    // case first.
    exp_af_SetFilePackageDiffName("TW");
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.path), c.tw) << c.path;
    // A packed entry's data starts behind the pack header, so an offset above 0 is expected here,
    // unlike for a loose file.
    EXPECT_NE(Locate("configs/a.xml")->offset, 0);

    // The name becomes part of a file name, so separators, dot names, a second "@" and malformed
    // UTF-8 are refused. The variant set before stays in force, which the read after each refusal
    // confirms.
    for (const char* refused : {"a/b", "a\\b", "..", ".", "x@y", "\xff"})
    {
        EXPECT_EQ(Warnings([&] { exp_af_SetFilePackageDiffName(refused); }).size(), 1u) << refused;
        EXPECT_EQ(Read("configs/a.xml"), std::string("a tw")) << "a refused name keeps the variant";
    }
    // Passing null switches the variant off, and the base file answers again.
    exp_af_SetFilePackageDiffName(nullptr);
    EXPECT_EQ(Read("configs/a.xml"), std::string("a base"));
}

TEST_F(PackageLayers, RealPathsOf1024BytesOrMoreFailTheLocationQuery)
{
    // A loose file whose real path has `bytes` bytes.
    const auto fileOf = [&](std::size_t bytes)
    {
        // The real path is the root, a slash and the logical path. The temporary folder's path
        // must be well below 1023 bytes, because the subtraction below is unsigned.
        const std::string root = m_tree.Path("deep" + std::to_string(bytes));
        std::string logical;
        std::size_t left = bytes - root.size() - 1;
        // Folders of 150 letters plus a slash use up the length, as a single name may not be that
        // long on common file systems. With a root of 60 bytes and 1024 wanted, 963 are left; six
        // folders take 906, and the file name gets the other 57. At least 50 letters remain for
        // the name.
        while (left > 200)
        {
            logical += std::string(150, 'd') + "/";
            left -= 151;
        }
        logical += std::string(left, 'f');
        m_tree.Write("deep" + std::to_string(bytes) + "/" + logical, "deep");
        return std::make_pair(root, logical);
    };
    for (const std::size_t bytes : {1023u, 1024u, 1500u})
    {
        const std::pair<std::string, std::string> file = fileOf(bytes);
        const std::string& root = file.first;
        const std::string& logical = file.second;
        exp_af_RemoveAllPackageLayers();
        ASSERT_NE(exp_af_InitPackageLayer(0, root.c_str(), 1), 0);
        std::optional<Location> location;
        const std::vector<std::string> warnings = Warnings([&] { location = Locate(logical.c_str()); });
        // 1023 bytes and the terminating NUL just fill a buffer of 1024. One byte more fails the
        // query with a warning instead of giving a cut name.
        if (bytes < 1024)
        {
            ASSERT_TRUE(location);
            EXPECT_EQ(location->real.size(), bytes);
            EXPECT_TRUE(warnings.empty());
        }
        else
        {
            EXPECT_FALSE(location) << bytes;
            EXPECT_EQ(warnings.size(), 1u) << bytes;
        }
        // A whole-file read hands back content and no real path, so the caller's name buffer plays
        // no part in it.
        EXPECT_EQ(Read(logical.c_str()), "deep") << "whole-file reads have no such limit";
    }
}

// Refused input must be told from an ordinary miss through the log: the first table expects
// exactly one warning per call, and the block after it expects none at all.
TEST_F(PackageLayers, RefusedInputToAnyEntryLogsOneWarningAndMissesLogNone)
{
    m_tree.Pack("assets/package/lua.png", {{"lua/a.lua", "a"}});
    // The text is 47 bytes long, so opening it gets past the check for a cut header and is refused
    // because of its content.
    m_tree.Write("assets/package/bad.png", "not a pack at all, but long enough for a header");
    m_tree.Write("assets/lua/loose.lua", "loose");
    Layer(0, "assets", true);
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/lua.png", "lua"), 0);

    struct Case
    {
        const char* what;
        std::function<bool()> call;
    } const refused[] = {
        {"exists: parent folder", [] { return exp_af_IsFileExist("lua/../../x") != 0; }},
        {"exists: absolute", [] { return exp_af_IsFileExist("/lua/a.lua") != 0; }},
        {"location: backslash root", [] { return Locate("\\lua\\a.lua").has_value(); }},
        {"location: malformed UTF-8", [] { return Locate("lua/\xc3.lua").has_value(); }},
        {"location: no name buffer",
         []
         {
             // The path names an entry that exists, so the missing name buffer is the one thing
             // that can fail the query.
             std::int64_t offset = 0, length = 0;
             std::uint8_t compressed = 0;
             return exp_af_GetFileInfoInRealPckFile("lua/a.lua", nullptr, &offset, &length, &compressed) != 0;
         }},
        {"read: malformed UTF-8", [] { return Read("lua/\xff\xfe") != "<miss>"; }},
        {"separate read: parent", [] { return Read("../assets/lua/loose.lua", true) != "<miss>"; }},
        {"open: parent pack path", [] { return exp_af_OpenFilePackage(0, "../lua.png", "lua") != 0; }},
        {"open: absolute pack path", [] { return exp_af_OpenFilePackage(0, "/tmp/lua.png", "lua") != 0; }},
        {"open: empty folder", [] { return exp_af_OpenFilePackage(0, "package/lua.png", "") != 0; }},
        {"open: folder with parent",
         [] { return exp_af_OpenFilePackage(0, "package/lua.png", "../lua") != 0; }},
        {"open: unknown layer", [] { return exp_af_OpenFilePackage(3, "package/lua.png", "lua") != 0; }},
        {"open: not a pack", [] { return exp_af_OpenFilePackage(0, "package/bad.png", "bad") != 0; }},
        {"open: no folder", [] { return exp_af_OpenFilePackage(0, "package/lua.png", nullptr) != 0; }},
        {"create: unknown layer", [] { return exp_af_CreateFilePackage(-1, "package/x.png", "x") != 0; }},
        {"flush: unknown layer", [] { return exp_af_FlushAllPackagesOfLayer(1) != 0; }},
        {"read-only: unknown layer",
         []
         {
             // Setting the flag returns nothing, so the case reports false itself and rests on the
             // warning count alone. The algorithm case below works the same way.
             exp_af_SetReadOnly(5, 1);
             return false;
         }},
        {"algorithm",
         []
         {
             exp_af_SetAlgorithmID(7);
             return false;
         }},
    };
    for (const Case& c : refused)
    {
        bool result = true;
        const std::vector<std::string> warnings = Warnings([&] { result = c.call(); });
        EXPECT_FALSE(result) << c.what;
        // This one ends the test on failure, because the next line reads the first element and
        // would be out of range on an empty list.
        ASSERT_EQ(warnings.size(), 1u) << c.what;
        EXPECT_EQ(warnings[0].rfind("OrvelMobile warning: ", 0), 0u) << c.what;
    }

    EXPECT_TRUE(Warnings(
                    []
                    {
                        // 161 is accepted quietly, whereas the table above showed a warning for 7.
                        exp_af_SetAlgorithmID(161);
                        // A pack file that does not exist is a normal miss. It is silent, in
                        // contrast to bad.png, which exists but is malformed.
                        EXPECT_EQ(exp_af_OpenFilePackage(0, "package/missing.png", "missing"), 0);
                        EXPECT_EQ(exp_af_IsFileExist("lua/missing.lua"), 0);
                        EXPECT_FALSE(Locate("lua/missing.lua"));
                        EXPECT_EQ(Read("lua/missing.lua"), "<miss>");
                        EXPECT_EQ(Read(""), "<miss>");
                        EXPECT_NE(exp_af_FlushAllPackagesOfLayer(0), 0);
                    })
                    .empty());
    // The refused calls, among them several opens of this same pack with bad folders, must not
    // have disturbed the pack or the layer.
    EXPECT_EQ(Read("lua/a.lua"), "a");
    EXPECT_EQ(Read("lua/loose.lua"), "loose");
}

// Four threads read all entries of one open pack 20 times each. If reads shared a file position or
// a buffer, a thread would get bytes of another entry.
TEST_F(PackageLayers, ThreadsReadingOnePackAtOnceSeeTheirOwnBytes)
{
    std::vector<PackTree::Entry> entries;
    for (int i = 0; i < 32; ++i)
    {
        // Sizes run from 1000 to 4007 bytes. The letter repeats after 26 entries, but size and
        // appended number still differ, so content from the wrong entry cannot pass as right.
        std::string content(1000 + 97 * i, static_cast<char>('a' + i % 26));
        content += std::to_string(i);
        // Even entries are compressed and odd ones stored, so both ways of reading run side by
        // side.
        entries.push_back({"data/e" + std::to_string(i) + ".bin", content, i % 2 == 0});
    }
    m_tree.Pack("assets/package/data.png", entries);
    Layer(0, "assets", false);
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/data.png", "data"), 0);

    // Each thread changes its own element, so no lock is needed, and the totals are compared after
    // all threads have been joined.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value, since the loop changes t while earlier threads
        // are already running. The rest is shared by reference and has to outlive the joins.
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 20; ++round)
                {
                    for (std::size_t i = 0; i < entries.size(); ++i)
                    {
                        // The threads begin at entries 0, 7, 14 and 21, so they tend to read
                        // different entries at the same moment. The remainder wraps the index
                        // after entry 31.
                        const PackTree::Entry& entry =
                            entries[(i + static_cast<std::size_t>(t) * 7) % entries.size()];
                        if (Read(entry.path.c_str()) != entry.content)
                            ++mismatches[t];
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_F(PackageLayers, LoadingStatisticsCountWhileStarted)
{
    m_tree.Pack("assets/package/lua.png", {{"lua/a.lua", "12345"}});
    Layer(0, "assets", false);
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/lua.png", "lua"), 0);
    // This query comes before the start, and another follows the finish; neither may appear in the
    // totals.
    Locate("lua/a.lua");
    exp_af_start_res_loading_stats();
    Locate("lua/a.lua");
    Locate("lua/missing.lua");
    EXPECT_EQ(Read("lua/a.lua"), "12345");
    exp_af_finish_res_loading_stats(m_tree.Path("stats.txt").c_str());
    Locate("lua/a.lua");
    // Two location queries are counted, since the miss counts as well as the hit. The single read
    // adds the 5 bytes of "12345", and nothing was copied to a cache layer.
    EXPECT_EQ(PackTree::ReadReal(m_tree.Path("stats.txt")),
              "location_queries 2\nwhole_file_reads 1\nbytes_read 5\ncache_copies 0\n");
}

TEST_F(PackageLayers, DiskAndPackFileQueries)
{
    m_tree.Write("package/lua.png", "0123456789");
    EXPECT_GT(exp_af_GetDiskFreeSpace(m_tree.Root().c_str()), 0);
    // Other processes write to the same disk meanwhile, so the two readings
    // agree only roughly.
    const double unmade =
        static_cast<double>(exp_af_GetDiskFreeSpace(m_tree.Path("not/yet/made.png").c_str()));
    // Compared as floating-point values with a tolerance of 4 GiB, which still shows that both
    // paths were measured on the same disk.
    const double root = static_cast<double>(exp_af_GetDiskFreeSpace(m_tree.Root().c_str()));
    EXPECT_GT(unmade, 0) << "a path still to be made counts on its nearest folder";
    EXPECT_NEAR(unmade, root, 4.0 * 1024 * 1024 * 1024);

    // -1 cannot be a real length, so the 10 below must have been written by the query.
    std::int64_t length = -1;
    EXPECT_NE(exp_GetPackageFileLength(m_tree.Path("package/lua.png").c_str(), &length), 0);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(exp_GetPackageFileLength(m_tree.Path("package/none.png").c_str(), &length), 0);

    EXPECT_NE(exp_CopyPackageFile(m_tree.Path("package/lua.png").c_str(), m_tree.Path("copy.png").c_str()),
              0);
    EXPECT_EQ(PackTree::ReadReal(m_tree.Path("copy.png")), "0123456789");
    // A missing source has to be reported as a failure even though the target already exists from
    // the copy before.
    EXPECT_EQ(exp_CopyPackageFile(m_tree.Path("package/none.png").c_str(), m_tree.Path("copy.png").c_str()),
              0);
}

// The function works on the top of the Lua stack in place: the string is swapped for its unified
// form and the number of stack entries stays the same.
TEST(LuaUnifyPath, ReplacesTheTopStringByItsUnifiedForm)
{
    lua_State* L = luaL_newstate();
    // The number sits below the string to show that lower entries are left alone; it is used again
    // for the last check.
    lua_pushinteger(L, 5);
    lua_pushstring(L, "Arts\\UI\\Logo.PNG");
    exp_lua_unifypath(L);
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_STREQ(lua_tostring(L, -1), "arts/ui/logo.png");
    // This rule lowers case and turns backslashes into slashes but leaves "." and ".." as they
    // are, where the package file system would refuse the climbing path.
    lua_pushstring(L, "../already/unified/./kept");
    exp_lua_unifypath(L);
    EXPECT_STREQ(lua_tostring(L, -1), "../already/unified/./kept")
        << "the resource rule, not the file system's";
    // Drops both strings, so that the number pushed first becomes the top.
    lua_settop(L, 1);
    exp_lua_unifypath(L);
    EXPECT_EQ(lua_gettop(L), 1);
    // The type is asked for instead of the text, because lua_tostring would itself turn the number
    // on the stack into a string.
    EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER) << "a number is left as it is";
    lua_close(L);
}

} // namespace
