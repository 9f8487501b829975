// Reading and writing the bundle header.
#include "resources/KTAssetBundleHeader.h"

#include "util/BinaryReaderEx.h"
#include "util/IOErrors.h"
#include "util/StreamEx.h"
#include "util/StringCacheByChars.h"

#include <algorithm>
#include <memory>

namespace
{

// The thread's reusable header reader, made on the thread's first read.
struct HeaderReader
{
    // Must stay declared before reader, which is constructed over it.
    StreamEx stream;
    BinaryReaderEx reader{stream};
};

HeaderReader& ThreadReader()
{
    // One reader per thread, so headers can be read on several threads without a lock.
    thread_local std::unique_ptr<HeaderReader> s_br;
    if (!s_br)
        s_br = std::make_unique<HeaderReader>();
    return *s_br;
}

// Points the reader at a stream for one header and away from it afterwards.
class Targeting
{
public:
    Targeting(StreamEx& forward, Stream& s) : m_forward(forward) { m_forward.SetStream(s); }
    Targeting(const Targeting&) = delete;
    Targeting& operator=(const Targeting&) = delete;
    // Runs also when a read throws, so the thread's reader is not left pointing at a stream that
    // may be gone.
    ~Targeting() { m_forward.ClearStream(); }

private:
    StreamEx& m_forward;
};

// A dependency entry takes at least two bytes: two empty strings.
constexpr std::int64_t MinEntryBytes = 2;
// Entries made ahead of reading them from a stream that cannot tell its
// remaining length.
constexpr std::size_t UncheckedReserve = 64;

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    // Lowest byte first whatever the machine's byte order: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void PutString(std::vector<std::uint8_t>& out, const KTString& text)
{
    // A null text is written like an empty one, as a single zero length byte.
    const std::string_view bytes = text ? std::string_view(*text) : std::string_view();
    auto length = static_cast<std::uint32_t>(bytes.size());
    // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes AC 02.
    while (length >= 0x80)
    {
        out.push_back(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

void KTAssetBundleHeader::Load(Stream& s)
{
    HeaderReader& thread = ThreadReader();
    Targeting targeting(thread.stream, s);
    BinaryReaderEx& br = thread.reader;
    br.ReadInt32(); // the version
    const auto type = static_cast<BundleSpecialType>(br.ReadInt32());
    const std::int32_t options = br.ReadInt32();
    const std::int32_t count = br.ReadInt32();
    // Checked before the casts to size_t, which would turn a negative count into a huge one.
    if (count < 0)
        throw IOException("Invalid bundle header (dependency count < 0)");
    std::vector<DepInfo> entries;
    // A seekable stream limits count by its remaining bytes before memory is reserved: with 10
    // bytes left, 5 entries pass and 6 raise. For other streams at most 64 entries are reserved
    // and the list grows as entries are really read.
    if (s.CanSeek())
    {
        if (count > (s.Length() - s.Position()) / MinEntryBytes)
            throw EndOfStreamException();
        entries.reserve(static_cast<std::size_t>(count));
    }
    else
        entries.reserve(std::min(static_cast<std::size_t>(count), UncheckedReserve));
    for (std::int32_t i = 0; i < count; ++i)
    {
        DepInfo entry;
        entry.name = StringCacheByChars::ReadUniqueUTF8String(br);
        entry.path = StringCacheByChars::ReadUniqueUTF8String(br);
        entries.push_back(std::move(entry));
    }
    // Assigned only after the last read, so an exception above leaves the old header whole.
    specialType = type;
    option = options;
    deps = std::move(entries);
}

void KTAssetBundleHeader::Save(Stream& s) const
{
    std::vector<std::uint8_t> out;
    PutInt32(out, cur_ver);
    PutInt32(out, static_cast<std::int32_t>(specialType));
    PutInt32(out, option);
    // No list and an empty list both write 0, so a header saved without a list loads with an empty
    // one.
    PutInt32(out, deps ? static_cast<std::int32_t>(deps->size()) : 0);
    if (deps)
    {
        for (const DepInfo& entry : *deps)
        {
            PutString(out, entry.name);
            PutString(out, entry.path);
        }
    }
    s.Write(out);
}
