// Opening logical files as windows over the standard stack: loose files,
// stored and compressed entries, the cache layer, the private-handle mode
// and the error of a path that resolves nowhere.
#include "resources/AFileStream.h"
#include "resources/ANativeFileStream.h"
#include "resources/ASharedNativeFileStream.h"

#include "tests/resources/StandardStack.h"
#include "tests/resources/StreamErrors.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

namespace
{

// Each test mounts the layer stack, opens logical paths through AFileStream and checks both how
// the window describes itself (loose or packed, compressed, real file name, offset, length) and
// the bytes that come through it. ReadAll drains a stream from its current position, so it gives
// the whole content after an open and the tail after a seek. Whether pack handles are shared is a
// static switch, so a change made in one test would reach the next unless it is put back.
std::string ReadAll(Stream& stream)
{
    std::string text;
    // The piece is smaller than the longer texts, so they need several reads: 27 bytes take at
    // least four.
    std::vector<std::uint8_t> piece(7);
    // Zero or a negative count ends the loop. Just the first got bytes are appended, since the
    // rest of piece may still hold bytes of the read before.
    for (std::int32_t got; (got = stream.Read(piece)) > 0;)
        text.append(piece.begin(), piece.begin() + got);
    return text;
}

class AFileStreams : public ::testing::Test
{
protected:
    // Restored here and not at the end of the test, because TearDown also runs after a fatal
    // assertion has left the test early.
    void TearDown() override { AFileStream::SetSharedNativeFile(true); }

    StandardStack m_stack;
};

TEST_F(AFileStreams, LooseFileIsAWindowOverTheWholeFile)
{
    m_stack.Mount(false, false);
    // Opened in mixed case on purpose: the real name expected below is all lower case.
    std::unique_ptr<AFileStream> stream = AFileStream::Open("Configs/Loose_Only.txt");
    EXPECT_TRUE(stream->isSepFile());
    EXPECT_FALSE(stream->isCompressed());
    EXPECT_EQ(*stream->FileName(), m_stack.Tree().Path("assets/configs/loose_only.txt"));
    EXPECT_EQ(stream->FileOffset(), 0);
    EXPECT_EQ(stream->Length(), 5);
    EXPECT_EQ(ReadAll(*stream), "loose");
}

TEST_F(AFileStreams, StoredEntriesAreWindowsOnOneSharedPackHandle)
{
    m_stack.Mount(false, false);
    const std::string pack = m_stack.Tree().Path("assets/package/configs.png");
    std::unique_ptr<AFileStream> first = AFileStream::Open("configs/only_res.txt");
    std::unique_ptr<AFileStream> second = AFileStream::Open("configs/only_res.txt");
    EXPECT_FALSE(first->isSepFile());
    EXPECT_FALSE(first->isCompressed());
    EXPECT_EQ(*first->FileName(), pack);
    // Compares the pointers, not the characters: both streams must hold the same string object.
    EXPECT_EQ(first->FileName().get(), second->FileName().get()) << "interned";
    EXPECT_GE(first->FileOffset(), 32);
    EXPECT_EQ(first->Length(), 27);
    // One count for each open stream on the pack, though both read the same entry.
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(pack), 2);
    EXPECT_EQ(ReadAll(*first), "only in the resource packs\n");
    EXPECT_EQ(first->ReadByte(), -1) << "the pack goes on, the window does not";
    // 27 - 4 = 23, counted from the end of the entry and not of the pack, which leaves "cks\n" to
    // read.
    EXPECT_EQ(second->Seek(-4, SeekOrigin::End), 23);
    EXPECT_EQ(ReadAll(*second), "cks\n");
    // Both streams have to go before the count can drop to 0.
    first.reset();
    second.reset();
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(pack), 0);

    // Set before the open, so the next stream gets a handle of its own and the shared count stays
    // at 0.
    AFileStream::SetSharedNativeFile(false);
    std::unique_ptr<AFileStream> own = AFileStream::Open("configs/only_res.txt");
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(pack), 0);
    EXPECT_EQ(ReadAll(*own), "only in the resource packs\n");
    EXPECT_NE(dynamic_cast<ANativeFileStream*>(own->Detach().get()), nullptr);
}

TEST_F(AFileStreams, CompressedEntryIsAWindowOverItsDecompressedBytes)
{
    m_stack.Mount(false, false);
    // With no cache layer to copy into, both ways of opening must give the same result.
    for (const bool uncompressed : {false, true})
    {
        std::unique_ptr<AFileStream> stream = uncompressed
                                                  ? AFileStream::OpenAsUncompressed("configs/text.xml")
                                                  : AFileStream::Open("configs/text.xml");
        EXPECT_TRUE(stream->isCompressed()) << "without a cache layer";
        EXPECT_FALSE(stream->isSepFile());
        // No real file holds the decompressed bytes, so there is no name to give and the offset
        // starts at 0.
        EXPECT_EQ(stream->FileName(), nullptr);
        EXPECT_EQ(stream->FileOffset(), 0);
        EXPECT_EQ(ReadAll(*stream), "<text lang=\"base\">res</text>\n");
    }
}

TEST_F(AFileStreams, WithACacheLayerTheStreamReadsTheStoredCopy)
{
    const int firstPacked = m_stack.Mount(false, false);
    m_stack.MountCacheLayer(firstPacked);
    const std::string cachePack = m_stack.Tree().Path("cache/package/lua.png");

    // This has to come before OpenAsUncompressed: once the copy exists, a plain Open finds it too
    // and would no longer show a compressed entry.
    EXPECT_TRUE(AFileStream::Open("lua/types/vector3.lua")->isCompressed())
        << "Open leaves the entry as it is";
    std::unique_ptr<AFileStream> stream = AFileStream::OpenAsUncompressed("lua/types/vector3.lua");
    EXPECT_FALSE(stream->isCompressed());
    EXPECT_EQ(*stream->FileName(), cachePack);
    const std::string source =
        PackTree::ReadReal((StandardStack::FixtureSources("res") / "lua/types/vector3.lua").string());
    EXPECT_EQ(ReadAll(*stream), source);
    // A plain Open now lands in the cache pack, as the cache layer answers ahead of the pack the
    // entry came from.
    EXPECT_EQ(*AFileStream::Open("lua/types/vector3.lua")->FileName(), cachePack) << "the copy stays";
}

TEST_F(AFileStreams, PathThatResolvesNowhere)
{
    m_stack.Mount(false, false);
    for (const bool uncompressed : {false, true})
    {
        // The message ends with the logical path as it was asked for, and is the same for both
        // ways of opening.
        EXPECT_EQ(ErrorOf<IOException>(
                      [&]
                      {
                          uncompressed ? AFileStream::OpenAsUncompressed("configs/none.xml")
                                       : AFileStream::Open("configs/none.xml");
                      }),
                  "failed to call exp_af_GetFileInfoInRealPckFile: configs/none.xml");
    }
}

} // namespace
