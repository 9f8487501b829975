// The pack format: packs written by PackWriter read back entry by entry, and
// every malformed header or index is refused with its reason before anything
// is read from it.
#include "platform/native/PackFile.h"
#include "platform/native/PackFormat.h"
#include "platform/native/PackWriter.h"

#include "tests/support/PackTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

// A failed read comes back as text starting with "<error: ", so callers can compare success and
// failure as plain strings. ReadAll hands over a buffer that the caller must release with free,
// which happens here after the copy.
std::string ReadEntry(const PackFile& pack, const PackEntry& entry)
{
    void* data = nullptr;
    std::int32_t length = 0;
    std::string error;
    if (!pack.ReadAll(entry, &data, &length, error))
        return "<error: " + error + ">";
    // The length is passed explicitly because entries may hold NUL bytes, which would cut a copy
    // that stops at the first one.
    std::string content(static_cast<const char*>(data), static_cast<std::size_t>(length));
    std::free(data);
    return content;
}

TEST(PackFormat, WrittenEntriesReadBackStoredRawOrInflated)
{
    PackTree tree;
    // A long run of one byte deflates well, which makes the later check that the stored size is
    // below 100000 certain to be meaningful.
    const std::string big(100000, 'z');
    tree.Pack("p.png", {{"Lua/Types/Vector3.lua", "return {}", true},
                        {"lua\\raw.bin", std::string("\0\1\2", 3), false},
                        {"lua/empty.txt", "", false},
                        {"lua/empty.lua", "", true},
                        {"lua/big.lua", big, true}});
    std::string error;
    const std::shared_ptr<PackFile> pack = PackFile::Open(tree.Path("p.png"), error);
    ASSERT_TRUE(pack) << error;

    const std::vector<PackEntry> entries = pack->Entries();
    std::vector<std::string> paths;
    for (const PackEntry& entry : entries)
        paths.push_back(entry.path);
    // Entries come back sorted by unified path, not in the order they were added: lua/big.lua was
    // added last and is listed first. Capitals and backslashes given to the writer are gone from
    // the stored paths.
    EXPECT_EQ(paths, (std::vector<std::string>{"lua/big.lua", "lua/empty.lua", "lua/empty.txt", "lua/raw.bin",
                                               "lua/types/vector3.lua"}));

    const std::optional<PackEntry> raw = pack->Find("lua/raw.bin");
    ASSERT_TRUE(raw);
    EXPECT_FALSE(raw->compressed);
    EXPECT_EQ(raw->storedSize, 3u);
    // A stored entry is the file's own bytes at its offset.
    EXPECT_EQ(PackTree::ReadReal(tree.Path("p.png")).substr(raw->offset, 3), std::string("\0\1\2", 3));
    EXPECT_EQ(ReadEntry(*pack, *raw), std::string("\0\1\2", 3));

    const std::optional<PackEntry> bigEntry = pack->Find("lua/big.lua");
    ASSERT_TRUE(bigEntry);
    EXPECT_TRUE(bigEntry->compressed);
    EXPECT_LT(bigEntry->storedSize, big.size());
    EXPECT_EQ(ReadEntry(*pack, *bigEntry), big);
    EXPECT_EQ(ReadEntry(*pack, *pack->Find("lua/types/vector3.lua")), "return {}");
    EXPECT_EQ(ReadEntry(*pack, *pack->Find("lua/empty.lua")), "");
    EXPECT_EQ(ReadEntry(*pack, *pack->Find("lua/empty.txt")), "");
    // Find compares the path as given. A caller holding a path with capitals or backslashes has to
    // unify it before the lookup.
    EXPECT_FALSE(pack->Find("Lua/raw.bin")) << "lookups take unified paths";
}

TEST(PackFormat, WriterRefusesPathsThatNameNoFileOrOneAlreadyAdded)
{
    PackTree tree;
    PackWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(tree.Path("p.png"), error)) << error;
    const std::uint8_t byte = 1;
    ASSERT_TRUE(writer.Add("a/b.txt", std::span(&byte, 1), false, error)) << error;
    // The first two paths have nothing left once unified, the next two climb above the root, two
    // are absolute, and one is not valid UTF-8. The last, A/B.TXT, unifies to a/b.txt, which was
    // added just before.
    for (const char* path : {"", "./", "../x", "a/../../x", "/abs", "\\abs", "a/\xff", "A/B.TXT"})
    {
        // Clearing the text first makes each refusal prove that it sets a reason of its own,
        // instead of passing on the one left by the path before.
        error.clear();
        EXPECT_FALSE(writer.Add(path, std::span(&byte, 1), false, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    // A refused Add must leave the writer usable, so the pack with its one accepted entry can
    // still be finished.
    ASSERT_TRUE(writer.Finish(error)) << error;
}

// A pack of two entries, one stored and one compressed, with helpers to
// change its bytes.
class MalformedPack : public ::testing::Test
{
public:
    // The pack is built by the real writer and then held in memory, where tests change single
    // bytes. Both paths must keep 7 bytes, because Record computes its positions from that length.
    void SetUp() override
    {
        m_tree.Pack("good.png", {{"a/x.txt", "hello", false}, {"a/y.txt", "compressed text", true}});
        const std::string good = PackTree::ReadReal(m_tree.Path("good.png"));
        m_bytes.assign(good.begin(), good.end());
    }

    // Reads count bytes with the lowest first, so the bytes 34 12 (hex) give 0x1234. The range
    // from at to at + count must lie inside m_bytes.
    std::uint64_t Get(std::size_t at, int count) const
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= static_cast<std::uint64_t>(m_bytes[at + i]) << (8 * i);
        return value;
    }
    // Writes in the same byte order as Get and keeps the size of m_bytes. Bits above the count
    // bytes are dropped, so a 2-byte Put can hold at most 0xFFFF.
    void Put(std::size_t at, std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            m_bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // The header stores the place of the index as 8 bytes at offset 16. Reading it from the bytes
    // keeps Record right for whatever data sizes the writer produced, but it follows any change a
    // case has made to that field.
    std::size_t Index() const { return static_cast<std::size_t>(Get(16, 8)); }
    // The start of record n of the index; both paths have 7 bytes.
    std::size_t Record(int n) const { return Index() + static_cast<std::size_t>(n) * (2 + 7 + 1 + 24); }

    // The open's error for the changed bytes; "<opened>" when it opened.
    std::string OpenError()
    {
        // The changed bytes go to a second file, so good.png stays as the writer made it.
        m_tree.Write("bad.png", std::string(m_bytes.begin(), m_bytes.end()));
        std::string error;
        return PackFile::Open(m_tree.Path("bad.png"), error) ? "<opened>" : error;
    }

    PackTree m_tree;
    std::vector<std::uint8_t> m_bytes;
};

TEST_F(MalformedPack, IsRefusedWithItsReason)
{
    // Header fields used below: version at 4, algorithm at 8, entry count at 12, index offset at
    // 16 and index size at 24. A record takes 34 bytes: path length at 0, path at 2, flags at 9,
    // then 8 bytes each for data offset at 10, stored size at 18 and original size at 26. The
    // paths sort to a/x.txt as record 0, stored, and a/y.txt as record 1, compressed.
    struct Case
    {
        // This text just labels a failure message. The verdict rests on the reason, which has to
        // appear somewhere inside the error.
        const char* what;
        // The change works on the fixture's own bytes. Values of ~0ull check that the bounds test
        // survives wrapping: an offset plus 2^64 - 1 comes out as the offset minus 1, which would
        // look like it lies inside the file.
        std::function<void(MalformedPack&)> change;
        const char* reason;
    } const cases[] = {
        {"cut header", [](MalformedPack& p) { p.m_bytes.resize(20); }, "shorter than a pack header"},
        {"magic", [](MalformedPack& p) { p.m_bytes[0] = 'X'; }, "not a pack file"},
        {"version", [](MalformedPack& p) { p.Put(4, 2, 4); }, "unknown pack version 2"},
        {"algorithm", [](MalformedPack& p) { p.Put(8, 7, 4); }, "made for package algorithm 7"},
        {"index past the end", [](MalformedPack& p) { p.Put(16, p.m_bytes.size() + 1, 8); },
         "index outside the file"},
        {"index size past the end", [](MalformedPack& p) { p.Put(24, p.m_bytes.size(), 8); },
         "index outside the file"},
        {"huge index size", [](MalformedPack& p) { p.Put(24, ~0ull, 8); }, "index outside the file"},
        {"count beyond the index", [](MalformedPack& p) { p.Put(12, 0xFFFFFFFF, 4); },
         "more entries than the index can hold"},
        {"path length", [](MalformedPack& p) { p.Put(p.Record(0), 0xFFFF, 2); }, "path length out of bounds"},
        {"empty path", [](MalformedPack& p) { p.Put(p.Record(0), 0, 2); }, "path length out of bounds"},
        {"upper case path", [](MalformedPack& p) { p.m_bytes[p.Record(0) + 2] = 'A'; },
         "not in unified form"},
        {"parent path",
         [](MalformedPack& p)
         {
             // The replacement has 7 bytes like the path it overwrites, so the record's layout
             // stays intact and the refusal can come from the ".." alone.
             const std::string path = "../x.tx";
             std::copy(path.begin(), path.end(), p.m_bytes.begin() + static_cast<long>(p.Record(0) + 2));
         },
         "not in unified form"},
        {"unknown flag", [](MalformedPack& p) { p.m_bytes[p.Record(0) + 9] = 0x82; }, "unknown flags"},
        {"data into the index", [](MalformedPack& p) { p.Put(p.Record(0) + 10, p.Index() - 2, 8); },
         "data outside the file's data area"},
        {"data before the header end", [](MalformedPack& p) { p.Put(p.Record(0) + 10, 8, 8); },
         "data outside the file's data area"},
        {"huge stored size", [](MalformedPack& p) { p.Put(p.Record(0) + 18, ~0ull, 8); },
         "data outside the file's data area"},
        {"stored sizes differ", [](MalformedPack& p) { p.Put(p.Record(0) + 26, 6, 8); },
         "wrong original size"},
        {"huge compressed size", [](MalformedPack& p) { p.Put(p.Record(1) + 26, 1ull << 40, 8); },
         "wrong original size"},
        {"compressed size past what its bytes inflate to",
         [](MalformedPack& p)
         { p.Put(p.Record(1) + 26, p.Get(p.Record(1) + 18, 8) * PackFormat::MaxInflateRatio + 1, 8); },
         "original size more than the compressed bytes can inflate to"},
        {"largest compressed size for few bytes",
         [](MalformedPack& p) { p.Put(p.Record(1) + 26, PackFormat::MaxCompressedOriginalSize, 8); },
         "original size more than the compressed bytes can inflate to"},
        {"compressed size at what its bytes can inflate to",
         [](MalformedPack& p)
         { p.Put(p.Record(1) + 26, p.Get(p.Record(1) + 18, 8) * PackFormat::MaxInflateRatio, 8); },
         "<opened>"},
        {"path twice", [](MalformedPack& p) { p.m_bytes[p.Record(1) + 2 + 2] = 'x'; }, "listed twice"},
        {"bytes after the records", [](MalformedPack& p) { p.Put(12, 1, 4); },
         "bytes after the last index record"},
    };
    // The unchanged pack has to open first; otherwise a refusal below could have a cause other
    // than the change.
    ASSERT_EQ(OpenError(), "<opened>");
    const std::vector<std::uint8_t> good = m_bytes;
    for (const Case& c : cases)
    {
        // Every case starts from the good bytes again. Without this the changes would pile up, and
        // the case that cuts the pack to 20 bytes would leave too few for the later ones.
        m_bytes = good;
        c.change(*this);
        // One case expects "<opened>": an original size of exactly the stored size times
        // MaxInflateRatio passes, while one byte more is refused. Opening thus checks the size
        // against a bound and leaves the inflating to the read.
        EXPECT_NE(OpenError().find(c.reason), std::string::npos) << c.what << ": " << OpenError();
    }
}

TEST_F(MalformedPack, MissingFileIsAMissWithoutReason)
{
    // The text set beforehand shows that Open clears the error itself. An empty error after a
    // failed open is how a caller tells a missing file from a malformed one.
    std::string error = "untouched";
    EXPECT_FALSE(PackFile::Open(m_tree.Path("missing.png"), error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(PackFile::Open(m_tree.Path("missing/folder/x.png"), error));
    EXPECT_EQ(error, "");
}

TEST_F(MalformedPack, CorruptCompressedBytesFailTheirReadOnly)
{
    // Offset 10 of a record holds the place of its data, so this finds the compressed bytes of
    // a/y.txt.
    const std::size_t compressedAt = static_cast<std::size_t>(Get(Record(1) + 10, 8));
    // Flipping all bits of one byte inside the compressed data leaves header and index valid. The
    // pack therefore opens, a/x.txt still reads, and the damage shows up when a/y.txt is inflated.
    m_bytes[compressedAt + 3] ^= 0xFF;
    m_tree.Write("bad.png", std::string(m_bytes.begin(), m_bytes.end()));
    std::string error;
    const std::shared_ptr<PackFile> pack = PackFile::Open(m_tree.Path("bad.png"), error);
    ASSERT_TRUE(pack) << error;
    EXPECT_EQ(ReadEntry(*pack, *pack->Find("a/x.txt")), "hello");
    EXPECT_EQ(ReadEntry(*pack, *pack->Find("a/y.txt")).rfind("<error: ", 0), 0u);
}

} // namespace
