// The bundle header: the 16-byte minimal form, dependencies in file order,
// interned paths, the reader stopping exactly at the engine bundle, the
// round trip through Save and the checks of count and lengths against the
// bytes that remain.
#include "resources/AFileStream.h"
#include "resources/KTAssetBundleHeader.h"

#include "tests/resources/StandardStack.h"
#include "tests/resources/StreamErrors.h"
#include "tests/support/VectorStream.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// A growing in-memory stream that Save can write to.
class ByteSink : public Stream
{
public:
    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return true; }
    std::int64_t Length() override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::int64_t Position() override { return m_position; }
    void SetPosition(std::int64_t value) override { m_position = value; }
    void Flush() override {}
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override
    {
        // The offset counts from the length, the current position or 0: with 10 bytes, -4 from the
        // end gives 6.
        m_position = (origin == SeekOrigin::End       ? Length()
                      : origin == SeekOrigin::Current ? m_position
                                                      : 0) +
                     offset;
        return m_position;
    }
    // Growing fills with zeros, and the position stays where it was.
    void SetLength(std::int64_t value) override { m_bytes.resize(static_cast<std::size_t>(value)); }
    std::int32_t Read(std::span<std::uint8_t> buffer) override
    {
        // The count is cut to what is left, so a read at the end returns 0 instead of failing.
        const auto n =
            std::min<std::size_t>(buffer.size(), m_bytes.size() - static_cast<std::size_t>(m_position));
        std::memcpy(buffer.data(), m_bytes.data() + m_position, n);
        m_position += static_cast<std::int64_t>(n);
        return static_cast<std::int32_t>(n);
    }
    std::int32_t ReadByte() override
    {
        return m_position < Length() ? m_bytes[static_cast<std::size_t>(m_position++)] : -1;
    }
    void Write(std::span<const std::uint8_t> buffer) override
    {
        // The buffer grows only by what reaches past its end, and must do so before the copy. With
        // 18 bytes and the position at 18, writing 6 makes 24; a write further in overwrites and
        // keeps the length.
        if (m_bytes.size() < static_cast<std::size_t>(m_position) + buffer.size())
            m_bytes.resize(static_cast<std::size_t>(m_position) + buffer.size());
        std::memcpy(m_bytes.data() + m_position, buffer.data(), buffer.size());
        m_position += static_cast<std::int64_t>(buffer.size());
    }

    // Open to the tests, which compare the written bytes directly.
    std::vector<std::uint8_t> m_bytes;
    // One position serves reading and writing, so a test has to go back to 0 before it loads what
    // it saved.
    std::int64_t m_position = 0;
};

// Lays the values out as the header stores them, four bytes each with the lowest first: 10 becomes
// 0A 00 00 00 and -1 becomes FF FF FF FF.
std::vector<std::uint8_t> Int32s(std::initializer_list<std::int32_t> values)
{
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t value : values)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    }
    return bytes;
}

// Adds the characters alone, with neither length nor terminator; the caller puts the length byte
// in front. Taking a std::string lets a text contain a zero byte.
void Append(std::vector<std::uint8_t>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

TEST(KTAssetBundleHeader, SixteenBytesAreAnOrdinaryBundleWithNoDependencies)
{
    // The optional tells a header that was never loaded from one loaded with a dependency count of
    // 0, which holds an empty list.
    KTAssetBundleHeader fresh;
    EXPECT_FALSE(fresh.deps.has_value()) << "a header never loaded has none";
    EXPECT_EQ(fresh.specialType, KTAssetBundleHeader::BundleSpecialType::None);

    for (const std::int32_t version : {1, 7})
    {
        // The four values are version, special type, option bits and dependency count. Versions 1
        // and 7 load alike.
        std::vector<std::uint8_t> bytes = Int32s({version, 0, 0, 0});
        // Bytes behind the header make the position check mean something: a reader that took too
        // much would end past 16.
        Append(bytes, "ENGINE");
        VectorStream stream(bytes);
        KTAssetBundleHeader header;
        header.Load(stream);
        ASSERT_TRUE(header.deps.has_value()) << version;
        EXPECT_TRUE(header.deps->empty()) << version;
        EXPECT_EQ(header.option, 0);
        EXPECT_EQ(stream.Position(), 16) << version;
    }
}

TEST(KTAssetBundleHeader, DependenciesKeepTheirOrderAndShareInternedPaths)
{
    // 7 + 600 + 14 = 621 characters: too long for a single length byte and above the 512 up to
    // which paths are interned.
    const std::string longPath = "models/" + std::string(600, 'p') + ".prefab.rzbext";
    std::vector<std::uint8_t> bytes = Int32s({1, 3, 2 | 8, 3});
    // The explicit length 1 is needed, as a string built from the bare literal would stop at its
    // zero and lose the empty name. 0x1b is 27, the length of the path.
    Append(bytes, std::string("\0", 1) + "\x1b" + "models/shared.prefab.rzbext");
    // The length stands in a literal of its own because a hex escape takes in every hex digit that
    // follows: joined to the path, 0x10 would swallow the a of arts.
    Append(bytes, std::string("\x04") + "Tex1" + "\x10" + "arts/tex1.rzbext");
    Append(bytes, std::string("\x04") + "Long");
    // Lengths are written seven bits at a time, lowest first, with the top bit set while more
    // follow. 621 is 4 * 128 + 109, so the bytes are 0xED and 0x04.
    bytes.push_back(static_cast<std::uint8_t>(0x80 | (longPath.size() & 0x7F)));
    bytes.push_back(static_cast<std::uint8_t>(longPath.size() >> 7));
    Append(bytes, longPath);
    // Taken before the engine bytes are added, so it is the exact offset at which Load has to
    // stop.
    const std::size_t headerSize = bytes.size();
    Append(bytes, "ENGINE");

    VectorStream first(bytes);
    KTAssetBundleHeader header;
    header.Load(first);
    EXPECT_EQ(first.Position(), static_cast<std::int64_t>(headerSize));
    EXPECT_EQ(header.specialType, KTAssetBundleHeader::BundleSpecialType::Atlas);
    EXPECT_TRUE(header.HasOption(KTAssetBundleHeader::DonotReleaseRes));
    EXPECT_TRUE(header.HasOption(KTAssetBundleHeader::DonotReleaseBundle));
    EXPECT_FALSE(header.HasOption(KTAssetBundleHeader::SepFile));
    ASSERT_EQ(header.deps->size(), 3u);
    EXPECT_EQ(*(*header.deps)[0].name, "");
    EXPECT_EQ(*(*header.deps)[0].path, "models/shared.prefab.rzbext");
    EXPECT_EQ(*(*header.deps)[1].name, "Tex1");
    EXPECT_EQ(*(*header.deps)[1].path, "arts/tex1.rzbext");
    EXPECT_EQ(*(*header.deps)[2].name, "Long");
    EXPECT_EQ(*(*header.deps)[2].path, longPath);

    // The first header stays alive during the second load, so equal addresses below can only mean
    // a shared text, not memory that was used again.
    VectorStream second(bytes);
    KTAssetBundleHeader again;
    again.Load(second);
    // Compares addresses, not contents: both headers must hold the same string object.
    EXPECT_EQ((*again.deps)[1].path.get(), (*header.deps)[1].path.get()) << "one text for one path";
    EXPECT_EQ(*(*again.deps)[2].path, longPath);
    EXPECT_NE((*again.deps)[2].path.get(), (*header.deps)[2].path.get())
        << "over 512 characters: not interned";
}

TEST(KTAssetBundleHeader, SaveThenLoadEndsWhereSaveEnded)
{
    KTAssetBundleHeader header;
    header.specialType = KTAssetBundleHeader::BundleSpecialType::Texture;
    header.option = KTAssetBundleHeader::ManuallyResolve | KTAssetBundleHeader::SepFile;
    // The entries cover an empty name, a path of 300 characters whose length takes two bytes, and
    // null pointers for both texts.
    header.deps = std::vector<KTAssetBundleHeader::DepInfo>{
        {MakeKTString(""), MakeKTString("arts/a.rzbext")},
        {MakeKTString("B"), MakeKTString(std::string(300, 'b'))},
        {nullptr, nullptr},
    };
    ByteSink sink;
    header.Save(sink);
    // Noted before the engine bytes are written, as the sink's position moves on with them.
    const std::int64_t end = sink.Position();
    const std::string engine = "ENGINE";
    sink.Write(std::span(reinterpret_cast<const std::uint8_t*>(engine.data()), engine.size()));
    // Save writes version 1 by itself; the header was given none.
    EXPECT_EQ(std::vector<std::uint8_t>(sink.m_bytes.begin(), sink.m_bytes.begin() + 4), Int32s({1}));

    sink.SetPosition(0);
    KTAssetBundleHeader loaded;
    loaded.Load(sink);
    EXPECT_EQ(sink.Position(), end);
    EXPECT_EQ(loaded.specialType, header.specialType);
    EXPECT_EQ(loaded.option, header.option);
    ASSERT_EQ(loaded.deps->size(), 3u);
    // Stops before the third entry, whose pointers are null in the saved header and must not be
    // followed.
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(*(*loaded.deps)[i].name, *(*header.deps)[i].name);
        EXPECT_EQ(*(*loaded.deps)[i].path, *(*header.deps)[i].path);
    }
    EXPECT_EQ(*(*loaded.deps)[2].path, "") << "a null text is written empty";

    ByteSink minimal;
    // A header without a dependency list is saved with count 0, giving the 16-byte form.
    KTAssetBundleHeader().Save(minimal);
    EXPECT_EQ(minimal.m_bytes, Int32s({1, 0, 0, 0}));
}

TEST(KTAssetBundleHeader, CountAndLengthsAreCheckedAgainstTheBytesLeft)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // The last four cases share the fixed part only; the bytes that make them fail are added below
    // by index, so the order of this list matters.
    std::vector<Case> cases = {
        {"cut in the fixed part", Int32s({1, 0}), "Read beyond the end of the stream."},
        {"negative count", Int32s({1, 0, 0, -1}), "Invalid bundle header (dependency count < 0)"},
        {"count beyond the bytes", Int32s({1, 0, 0, 0x7FFFFFFF}), "Read beyond the end of the stream."},
        {"count one beyond", Int32s({1, 0, 0, 2}), "Read beyond the end of the stream."},
        {"negative string length", Int32s({1, 0, 0, 1}), "Invalid binary file (string len < 0)"},
        {"string length beyond the bytes", Int32s({1, 0, 0, 1}), "Read beyond the end of the stream."},
        {"cut in a string", Int32s({1, 0, 0, 1}), "Read beyond the end of the stream."},
    };
    // A dependency takes at least two bytes, one length for each of its texts. Two of them need 4,
    // and only 3 are there.
    cases[3].bytes.insert(cases[3].bytes.end(), {0, 0, 0});
    // Four groups of seven set bits and 0x0F shifted by 28 fill all 32 bits, which is -1 as a
    // signed length.
    cases[4].bytes.insert(cases[4].bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0});
    // With 0x07 as the last group the length is 2147483647, the largest positive one, against a
    // single byte left.
    cases[5].bytes.insert(cases[5].bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0});
    // The name is empty and complete; the path claims 5 characters and has 2.
    cases[6].bytes.insert(cases[6].bytes.end(), {0, 5, 'a', 'b'});
    for (const Case& c : cases)
    {
        // Both kinds of stream must give the same message, so the checks may not depend on
        // seeking.
        for (const bool seekable : {true, false})
        {
            VectorStream stream(c.bytes, seekable);
            KTAssetBundleHeader header;
            // Caught as the common base, since the cases need not raise the same exception type.
            std::string error = ErrorOf<std::exception>([&] { header.Load(stream); });
            EXPECT_EQ(error, c.error) << c.what << (seekable ? "" : ", not seekable");
            EXPECT_FALSE(header.deps.has_value())
                << c.what << ": the header is changed only by a complete read";
        }
    }
}

TEST(KTAssetBundleHeader, LoadsFromAPackedBundleAndLeavesTheEngineBytes)
{
    StandardStack stack;
    stack.Mount(false, false);
    std::unique_ptr<AFileStream> stream = AFileStream::Open("models/hero.prefab.rzbext");
    KTAssetBundleHeader header;
    header.Load(*stream);
    EXPECT_EQ(header.option, KTAssetBundleHeader::DonotReleaseRes);
    ASSERT_EQ(header.deps->size(), 1u);
    EXPECT_EQ(*(*header.deps)[0].name, "Shared");
    EXPECT_EQ(*(*header.deps)[0].path, "models/shared.prefab.rzbext");
    const std::int64_t engineOffset = stream->Position();
    // The fixed part, then a length byte and the 6 characters of Shared, then a length byte and
    // the 27 of the path: 51.
    EXPECT_EQ(engineOffset, 16 + 1 + 6 + 1 + 27);
    std::vector<std::uint8_t> rest(64);
    // Asks for 64 bytes and keeps as many as were read. The 19 that remain show that the stream
    // ends with its entry in the pack.
    rest.resize(static_cast<std::size_t>(stream->Read(rest)));
    EXPECT_EQ(std::string(rest.begin(), rest.end()), "ENGINE-BUNDLE-BYTES");
}

} // namespace
