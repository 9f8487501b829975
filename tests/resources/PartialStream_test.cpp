// Windows over an inner stream: bounds at creation, reads and single bytes
// that stop at the window's end, seeks from every origin and the refused
// negative position, ownership and Detach.
#include "resources/NotImplementedException.h"
#include "resources/PartialStream.h"

#include "tests/resources/StreamErrors.h"
#include "tests/support/VectorStream.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{

// The bytes 0 to 19.
std::unique_ptr<VectorStream> Counting()
{
    // Each byte equals its own offset in the inner stream, so a value read through a window shows
    // which inner position it came from.
    std::vector<std::uint8_t> bytes(20);
    std::iota(bytes.begin(), bytes.end(), 0);
    return std::make_unique<VectorStream>(bytes);
}

TEST(PartialStream, CreationChecksTheWindowAgainstTheInnerStream)
{
    // The window must fit into 20 bytes. 15+6 ends at 21 and is refused, while 20+0 is an empty
    // window at the very end and passes. The INT64_MAX pair would overflow if start and length
    // were added, yet it must still be refused, and by "length".
    struct Case
    {
        std::int64_t start;
        std::int64_t length;
        // The parameter the exception must name, or nullptr where creation has to succeed.
        const char* parameter;
    } const cases[] = {
        {-1, 5, "startIndex"},
        {0, -1, "length"},
        {15, 6, "length"},
        {21, 0, "length"},
        {INT64_MAX, INT64_MAX, "length"},
        {0, 20, nullptr},
        {20, 0, nullptr},
        {5, 10, nullptr},
    };
    for (const Case& c : cases)
    {
        try
        {
            PartialStream window(Counting(), c.start, c.length);
            // Reached when the constructor did not throw, so a case that names a parameter fails
            // here.
            EXPECT_EQ(c.parameter, nullptr) << c.start << "+" << c.length;
            EXPECT_EQ(window.Position(), 0);
        }
        catch (const ArgumentOutOfRangeException& e)
        {
            ASSERT_NE(c.parameter, nullptr) << c.start << "+" << c.length;
            EXPECT_EQ(e.ParamName(), c.parameter);
        }
    }
    EXPECT_THROW(PartialStream(nullptr, 0, 0), ArgumentNullException);
}

TEST(PartialStream, ReadsStopAtTheWindowsEnd)
{
    // Window positions 0 to 9 map to the inner bytes 5 to 14; the inner bytes 15 to 19 lie behind
    // the window and must stay out of reach.
    PartialStream window(Counting(), 5, 10);
    std::vector<std::uint8_t> buffer(4);
    EXPECT_EQ(window.Read(buffer), 4);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{5, 6, 7, 8}));
    EXPECT_EQ(window.Position(), 4);
    std::vector<std::uint8_t> rest(100);
    EXPECT_EQ(window.Read(rest), 6) << "no more than the window holds";
    // Four bytes are already read, so rest[5] is window position 9 and inner byte 5+9 = 14, the
    // last one.
    EXPECT_EQ(rest[5], 14);
    EXPECT_EQ(window.Read(rest), 0);
    EXPECT_EQ(window.ReadByte(), -1) << "the inner stream goes on, the window does not";
    window.Seek(9, SeekOrigin::Begin);
    EXPECT_EQ(window.ReadByte(), 14);
    EXPECT_EQ(window.ReadByte(), -1);
}

TEST(PartialStream, SeeksFromEveryOriginAndRefusesNegativePositions)
{
    PartialStream window(Counting(), 5, 10);
    // The end is position 10, so -4 gives 6. The byte read there is 5+6 = 11 and moves the
    // position to 7, from which -2 gives 5.
    EXPECT_EQ(window.Seek(-4, SeekOrigin::End), 6);
    EXPECT_EQ(window.ReadByte(), 11);
    EXPECT_EQ(window.Seek(-2, SeekOrigin::Current), 5);
    EXPECT_EQ(window.Seek(3, SeekOrigin::Begin), 3);
    window.SetPosition(1);
    EXPECT_EQ(window.Position(), 1);

    // With the position at 1 the three seeks come to -1, 1-2 = -1 and 10-11 = -1, so each origin
    // is tried just below zero.
    for (const auto& seek :
         {std::pair{-1, SeekOrigin::Begin}, {-2, SeekOrigin::Current}, {-11, SeekOrigin::End}})
    {
        EXPECT_EQ(ErrorOf<ArgumentException>([&] { window.Seek(seek.first, seek.second); }),
                  "negative stream pos");
        EXPECT_EQ(window.Position(), 1) << "the position stays";
    }
    EXPECT_EQ(ErrorOf<ArgumentException>([&] { window.SetPosition(-1); }), "negative stream pos");
    // 3 is none of the known origins, and this is reported as another exception type than a
    // negative position.
    EXPECT_EQ(ErrorOf<IOException>([&] { window.Seek(0, static_cast<SeekOrigin>(3)); }), "SeekOrigin wrong");
    EXPECT_EQ(window.ReadByte(), 6) << "reads go on from the kept position";

    EXPECT_EQ(window.Seek(4, SeekOrigin::End), 14) << "past the end is allowed";
    std::vector<std::uint8_t> buffer(4);
    EXPECT_EQ(window.Read(buffer), 0);
    EXPECT_EQ(window.ReadByte(), -1);
}

// A stream that counts its disposals in a place that outlives it.
class DisposeCounting : public VectorStream
{
public:
    explicit DisposeCounting(int& disposed) : VectorStream({2, 3, 4, 5, 6}), m_disposed(disposed) {}
    // Counts and does nothing else, so the bytes stay readable after a disposal.
    void Dispose() override { ++m_disposed; }

private:
    int& m_disposed;
};

TEST(PartialStream, OwnsItsInnerStreamUntilDetached)
{
    int disposed = 0;
    auto inner = std::make_unique<DisposeCounting>(disposed);
    // Kept for comparing identity, since ownership moves into the window on the next line.
    Stream* raw = inner.get();
    auto window = std::make_unique<PartialStream>(std::move(inner), 1, 3);
    std::unique_ptr<Stream> detached = window->Detach();
    ASSERT_EQ(detached.get(), raw);
    // Both the explicit disposal and the destructor run after Detach, and neither may reach the
    // inner stream.
    window->Dispose();
    window.reset();
    EXPECT_EQ(disposed, 0) << "a detached stream stays open";
    // 3 is the inner byte at offset 1: creating the window moved the inner stream there, and
    // Detach did not move it back.
    EXPECT_EQ(detached->ReadByte(), 3) << "at the window's start";

    auto owner = std::make_unique<PartialStream>(std::move(detached), 0, 5);
    owner->Dispose();
    EXPECT_EQ(disposed, 1);
    owner->Dispose();
    owner.reset();
    EXPECT_EQ(disposed, 1) << "disposing again reaches nothing";
}

TEST(PartialStream, IsReadOnly)
{
    PartialStream window(Counting(), 0, 4);
    EXPECT_TRUE(window.CanRead());
    EXPECT_TRUE(window.CanSeek());
    EXPECT_FALSE(window.CanWrite());
    EXPECT_FALSE(window.CanTimeout());
    EXPECT_THROW(window.Flush(), NotImplementedException);
    EXPECT_THROW(window.SetLength(2), NotImplementedException);
    EXPECT_THROW(window.Write(std::vector<std::uint8_t>{1}), NotImplementedException);
}

} // namespace
