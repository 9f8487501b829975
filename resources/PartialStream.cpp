// Windows over inner streams.
#include "resources/PartialStream.h"

#include "resources/NotImplementedException.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"
#include "util/SeekPosition.h"

#include <algorithm>
#include <stdexcept>

namespace
{

// Presents a stretch of an owned inner stream as a read-only stream. The window stores no
// position: it is the inner position less the start, so with a start of 100, inner position 130 is
// window position 30, and moving the inner stream moves the window. After Detach or Dispose there
// is no inner stream, and Inner raises for the methods that need one.
constexpr const char* OutOfRange = "Specified argument was out of the range of valid values.";

} // namespace

PartialStream::PartialStream(std::unique_ptr<Stream> originalStream, std::int64_t startIndex,
                             std::int64_t length)
{
    // The parameter already owns the stream, so when a check here throws, the stream is destroyed
    // with it.
    if (!originalStream)
        throw ArgumentNullException("originalStream");
    if (startIndex < 0)
        throw ArgumentOutOfRangeException("startIndex", OutOfRange);
    // Subtracting avoids the overflow that startIndex + length could cause. An inner length of 100
    // and a start of 40 allow up to 60.
    if (length < 0 || length > originalStream->Length() - startIndex)
        throw ArgumentOutOfRangeException("length", OutOfRange);
    m_originalStream = std::move(originalStream);
    m_startIndex = startIndex;
    m_length = length;
    Seek(0, SeekOrigin::Begin);
}

PartialStream::~PartialStream()
{
    Dispose();
}

Stream& PartialStream::Inner() const
{
    if (!m_originalStream)
        throw std::logic_error("PartialStream has no inner stream");
    return *m_originalStream;
}

std::unique_ptr<Stream> PartialStream::Detach()
{
    return std::move(m_originalStream);
}

std::int64_t PartialStream::Position()
{
    return Inner().Position() - m_startIndex;
}

void PartialStream::Dispose()
{
    if (!m_originalStream)
        return;
    m_originalStream->Dispose();
    m_originalStream.reset();
}

void PartialStream::Flush()
{
    throw NotImplementedException();
}

std::int64_t PartialStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = Position();
    else if (origin == SeekOrigin::End)
        base = m_length;
    else if (origin != SeekOrigin::Begin)
        throw IOException("SeekOrigin wrong");
    // The limit keeps m_startIndex + position within 64 bits; m_length is not the limit, so a
    // position past the end is accepted.
    const std::int64_t position = SeekPosition(base, offset, INT64_MAX - m_startIndex, OutOfRange);
    Inner().Seek(m_startIndex + position, SeekOrigin::Begin);
    return position;
}

void PartialStream::SetLength(std::int64_t)
{
    throw NotImplementedException();
}

std::int32_t PartialStream::Read(std::span<std::uint8_t> buffer)
{
    // Past the window's end the difference is negative and counts as 0. With a length of 10 at
    // position 7, a buffer of 8 gets at most 3 bytes.
    const std::int64_t left = std::max<std::int64_t>(0, m_length - Position());
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), left));
    return Inner().Read(buffer.first(n));
}

std::int32_t PartialStream::ReadByte()
{
    if (Position() + 1 > m_length)
        return -1;
    return Inner().ReadByte();
}

void PartialStream::Write(std::span<const std::uint8_t>)
{
    throw NotImplementedException();
}
