// The marshalling stream: compact integers, length-prefixed reads,
// transactions and the stream's Lua members.
#include "net/vexo/common/OctetsStream.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaUInt64.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace VEXO::Common
{

// Appends values at the end of an octets buffer and reads them back from a separate read position,
// m_pos. Integers can be written in a compact form whose leading bits tell the reader the width
// and sign, and byte blocks and strings are that form of their length followed by the bytes. For
// input that may be incomplete, the order is Begin to mark the position, the reads, then Rollback
// to return to the mark or Commit to drop what was read. wrap swaps storage instead of copying, so
// the octets passed in give up their bytes. The Lua functions at the end add null checks and
// 64-bit values passed as strings.
std::shared_ptr<OctetsStream> OctetsStream::wrap(Octets& o)
{
    auto stream = std::make_shared<OctetsStream>();
    stream->swap(o);
    return stream;
}

std::int32_t OctetsStream::position(std::int32_t pos)
{
    // A position equal to the size is valid and means that nothing is left to read.
    if (pos < 0 || pos > size())
        throw std::out_of_range("OctetsStream.position: outside the valid bytes");
    m_pos = pos;
    return m_pos;
}

// Rewinds reading and the mark but keeps the bytes, so the same content can be read again.
OctetsStream& OctetsStream::Reset()
{
    m_pos = 0;
    m_tranpos = 0;
    return *this;
}

OctetsStream& OctetsStream::Begin()
{
    m_tranpos = m_pos;
    return *this;
}

OctetsStream& OctetsStream::Rollback()
{
    m_pos = m_tranpos;
    return *this;
}

OctetsStream& OctetsStream::Commit()
{
    // Consumed bytes are removed only once enough have gathered, because each removal moves all
    // unread bytes to the front; below the limit the position simply stays.
    if (m_pos >= MAXSPARE)
    {
        erase(0, m_pos);
        // Positions count from the start of the storage, so after the erase the first unread byte
        // is at 0.
        m_pos = 0;
    }
    return *this;
}

std::shared_ptr<OctetsStream> OctetsStream::Clone() const
{
    // The cast selects construction from plain octets, which brings no positions along, so both
    // are set by hand. The copy's mark is its current read position, so a Rollback on it returns
    // to the point of cloning.
    auto copy = std::make_shared<OctetsStream>(static_cast<const Octets&>(*this));
    copy->m_pos = m_pos;
    copy->m_tranpos = m_pos;
    return copy;
}

// Writes no length in front, so the reader has to know the size and use the unmarshal overload
// that takes one.
OctetsStream& OctetsStream::push_bytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("OctetsStream.push_bytes: more than 2^31 - 1 bytes");
    // The old storage stays alive across a growth, in case bytes lie in it.
    const std::shared_ptr<Buffer> keep = buffer();
    Room(static_cast<std::int64_t>(bytes.size()));
    // Data() is fetched after Room, since growth replaces the storage. The count is raised last,
    // once the bytes are in place.
    std::copy(bytes.begin(), bytes.end(), Data() + size());
    SetCount(size() + static_cast<std::int32_t>(bytes.size()));
    return *this;
}

OctetsStream& OctetsStream::marshal(std::uint8_t x)
{
    push_back(x);
    return *this;
}

OctetsStream& OctetsStream::marshal(const Octets& o)
{
    return marshal(o.Bytes());
}

OctetsStream& OctetsStream::marshal(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("OctetsStream.marshal: more than 2^31 - 1 bytes");
    // Uses the signed form although ReadLength reads the unsigned one; for values from 0 up the
    // two agree. A length of 10000 (0x2710) goes out as C0 00 27 10, and the reader masks
    // 0xC0002710 back to 0x2710.
    compact_sint32(static_cast<std::int32_t>(bytes.size()));
    return push_bytes(bytes);
}

OctetsStream& OctetsStream::marshal(std::string_view str, std::string_view charset)
{
    try
    {
        // Encoding is finished before anything is written, so an unknown charset leaves the stream
        // as it was.
        const Buffer bytes = Encode(str, CharsetFromName(charset));
        return marshal(std::span<const std::uint8_t>(bytes));
    }
    catch (const std::exception& e)
    {
        // Any failure reaches the caller as a runtime_error with the same text, so the original
        // exception type can't be caught here.
        throw std::runtime_error(e.what());
    }
}

// The charset is fixed to UTF-8 and does not follow setDefaultCharset.
OctetsStream& OctetsStream::marshal(std::string_view str)
{
    const Buffer bytes = Encode(str, OctetsCharset::Utf8);
    return marshal(std::span<const std::uint8_t>(bytes));
}

// The top bits of the first byte give the width: below 0x80 one byte, 10 two bytes, 110 four
// bytes, and 0xE0 a marker before four full bytes. The reader looks at the first byte, so the high
// byte has to go out first. For example, 300 (0x12C) becomes 0x812C, and 0x20000000 becomes E0 20
// 00 00 00.
OctetsStream& OctetsStream::compact_uint32(std::uint32_t x)
{
    if (x <= 0x3F)
        return marshal(static_cast<std::uint8_t>(x));
    if (x < 0x4000)
        return marshal(static_cast<std::uint16_t>(x | 0x8000));
    if (x < 0x20000000)
        return marshal(x | 0xC0000000u);
    marshal(static_cast<std::uint8_t>(0xE0));
    return marshal(x);
}

// One more leading bit than in the unsigned form carries the sign, so the two- and four-byte
// ranges are smaller: 0x1FFF and 0x0FFFFFFF are their largest magnitudes. Raising either limit
// would let value bits run into the sign bit.
OctetsStream& OctetsStream::compact_sint32(std::int32_t x)
{
    if (x >= 0)
    {
        const auto u = static_cast<std::uint32_t>(x);
        if (u <= 0x3F)
            return marshal(static_cast<std::uint8_t>(u));
        if (u < 0x2000)
            return marshal(static_cast<std::uint16_t>(u | 0x8000));
        if (u <= 0x0FFFFFFF)
            return marshal(u | 0xC0000000u);
        marshal(static_cast<std::uint8_t>(0xE0));
        return marshal(u);
    }
    // The magnitude in unsigned arithmetic, so the smallest value gives 2^31.
    const std::uint32_t n = 0u - static_cast<std::uint32_t>(x);
    // Negative values store the magnitude under a tag of their own: -5 becomes 0x45, and -300
    // becomes 0xA12C.
    if (n <= 0x3F)
        return marshal(static_cast<std::uint8_t>(n | 0x40));
    if (n < 0x2000)
        return marshal(static_cast<std::uint16_t>(n | 0xA000));
    if (n <= 0x0FFFFFFF)
        return marshal(n | 0xD0000000u);
    // The smallest value has magnitude 0x80000000 and goes out as F0 80 00 00 00.
    marshal(static_cast<std::uint8_t>(0xF0));
    return marshal(n);
}

std::uint32_t OctetsStream::uncompact_uint32()
{
    // The byte is only looked at, because in the shorter forms it also holds value bits and is
    // read again with the rest.
    switch (PeekByte() & 0xE0)
    {
    case 0xE0:
        // Here the first byte is a pure marker, so it is skipped before the four value bytes are
        // read.
        ++m_pos;
        return unmarshal_uint();
    case 0xC0:
        return unmarshal_uint() & 0x3FFFFFFF;
    case 0xA0:
    case 0x80:
        // Both tags belong to the two-byte form, as the third bit is already part of the value:
        // 10000 is written as 0xA710 and masks back to 0x2710.
        return unmarshal_ushort() & 0x7FFFu;
    default:
        return unmarshal_byte();
    }
}

std::int32_t OctetsStream::uncompact_sint32()
{
    switch (PeekByte() & 0xF0)
    {
    case 0xF0:
        ++m_pos;
        // Negated in unsigned arithmetic, so that a magnitude of 2^31 comes back as the smallest
        // int instead of overflowing.
        return static_cast<std::int32_t>(0u - unmarshal_uint());
    case 0xE0:
        ++m_pos;
        return unmarshal_int();
    case 0xD0:
        return -static_cast<std::int32_t>(unmarshal_uint() & 0x0FFFFFFF);
    case 0xC0:
        return static_cast<std::int32_t>(unmarshal_uint() & 0x3FFFFFFF);
    case 0xA0:
    case 0xB0:
        // The mask drops the sign bit along with the tag: 0xA12C & 0x1FFF is 0x12C, giving -300.
        return -static_cast<std::int32_t>(unmarshal_ushort() & 0x1FFF);
    case 0x80:
    case 0x90:
        return unmarshal_ushort() & 0x7FFF;
    case 0x40:
    case 0x50:
    case 0x60:
    case 0x70:
        // The bits below 0x40 are the magnitude, so 0x45 gives -5.
        return -(unmarshal_byte() - 0x40);
    default:
        return unmarshal_byte();
    }
}

std::int32_t OctetsStream::ReadLength()
{
    const std::uint32_t n = uncompact_uint32();
    // The length comes from the stream, so it is checked while still unsigned, before the cast and
    // before a caller takes a slice or allocates by it.
    Need(n);
    return static_cast<std::int32_t>(n);
}

OctetsStream& OctetsStream::unmarshal(Octets& os)
{
    const std::int32_t n = ReadLength();
    // Replaces the former content of os and reuses its storage when that is large enough. The read
    // position moves on only after the copy has succeeded.
    os.replace(Bytes(), m_pos, n);
    m_pos += n;
    return *this;
}

// Reads a block without a length in front, the counterpart of push_bytes.
OctetsStream& OctetsStream::unmarshal(Octets& os, std::int32_t size)
{
    if (size < 0)
        throw std::out_of_range("OctetsStream.unmarshal: negative size");
    Need(size);
    os.replace(Bytes(), m_pos, size);
    m_pos += size;
    return *this;
}

std::shared_ptr<Octets> OctetsStream::unmarshal_Octets()
{
    auto o = std::make_shared<Octets>();
    unmarshal(*o);
    return o;
}

// Returns the filled octets, whereas unmarshal returns the stream for chaining further reads.
Octets& OctetsStream::unmarshal_Octets(Octets& o)
{
    unmarshal(o);
    return o;
}

Octets::Buffer OctetsStream::unmarshal_bytes()
{
    const std::int32_t n = ReadLength();
    // A view into the stream's storage; moving m_pos does not affect it, and the return copies the
    // bytes out.
    const auto bytes = Bytes().subspan(static_cast<std::size_t>(m_pos), static_cast<std::size_t>(n));
    m_pos += n;
    return Buffer(bytes.begin(), bytes.end());
}

std::string OctetsStream::unmarshal_String(std::string_view charset)
{
    try
    {
        // The name is resolved before any byte is read, so an unknown charset leaves the read
        // position unchanged.
        const OctetsCharset encoding = CharsetFromName(charset);
        const Buffer bytes = unmarshal_bytes();
        return Decode(bytes, encoding);
    }
    catch (const std::exception& e)
    {
        throw std::runtime_error(e.what());
    }
}

// Decodes with the process default charset at the time of the call. Running out of bytes also
// arrives as a runtime_error here, carrying only the text of the original exception.
std::string OctetsStream::unmarshal_String()
{
    try
    {
        const Buffer bytes = unmarshal_bytes();
        return Decode(bytes, DefaultCharset());
    }
    catch (const std::exception& e)
    {
        throw std::runtime_error(e.what());
    }
}

const HostType& OctetsStream::GetHostType() const
{
    return TypeOf<OctetsStream>();
}

namespace
{

OctetsStream* Self(lua_State* L)
{
    return LuaBind::Detail::ReadSelf<OctetsStream>(L);
}

// marshal_long(s), marshal_ulong(s): the 8-byte string's value, big-endian.
int MarshalLongBody(lua_State* L)
{
    OctetsStream* self = Self(L);
    const LuaDLL::Bytes bytes = LuaDLL::luaL_checklstring(L, 2);
    // One body serves the signed and the unsigned name, since both write the same 64 bits.
    self->marshal(LuaUInt64::BytesToUInt64(bytes));
    return 0;
}

// unmarshal_long(), unmarshal_ulong(): 8 bytes big-endian, handed to Lua as
// the 8-byte little-endian string.
int UnmarshalLongBody(lua_State* L)
{
    const Int64Bytes bytes = LuaUInt64::UInt64ToBytes(Self(L)->unmarshal_ulong());
    LuaDLL::lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    return 1;
}

std::shared_ptr<OctetsStream> FromOctets(std::shared_ptr<Octets> o)
{
    if (o == nullptr)
        throw NullReferenceError("OctetsStream: the octets are null");
    return std::make_shared<OctetsStream>(*o);
}

std::shared_ptr<OctetsStream> WrapForLua(std::shared_ptr<Octets> o)
{
    if (o == nullptr)
        throw NullReferenceError("OctetsStream.wrap: the octets are null");
    // The swap takes the bytes out of the Lua object, which afterwards holds what the new stream
    // started with.
    return OctetsStream::wrap(*o);
}

void MarshalOctetsForLua(OctetsStream& self, std::shared_ptr<Octets> o)
{
    if (o == nullptr)
        throw NullReferenceError("OctetsStream.marshal_Octets: the octets are null");
    self.marshal(*o);
}

// Picks the overload that creates new octets, so each call hands Lua an object of its own.
std::shared_ptr<Octets> UnmarshalOctetsForLua(OctetsStream& self)
{
    return self.unmarshal_Octets();
}

} // namespace

} // namespace VEXO::Common

using VEXO::Common::Octets;
using VEXO::Common::OctetsStream;
namespace Common = VEXO::Common;

// The compact writers are bound under two names each, and both lead to the lua_ variant. The long
// forms are hand-written functions because their values travel as 8-byte strings.
KT_BIND_CLASS(OctetsStream, Octets, "VEXO.Common.OctetsStream", true, LuaBind::Ctor<OctetsStream>(),
              LuaBind::Constructor<&Common::FromOctets>(), LuaBind::StaticMethod<&Common::WrapForLua>("wrap"),
              LuaBind::Method<&OctetsStream::eos>("eos"),
              LuaBind::Method<&OctetsStream::marshal_byte>("marshal_byte"),
              LuaBind::Method<&OctetsStream::marshal_sbyte>("marshal_sbyte"),
              LuaBind::Method<&OctetsStream::marshal_boolean>("marshal_boolean"),
              LuaBind::Method<&OctetsStream::marshal_short>("marshal_short"),
              LuaBind::Method<&OctetsStream::marshal_ushort>("marshal_ushort"),
              LuaBind::Method<&OctetsStream::marshal_int>("marshal_int"),
              LuaBind::Method<&OctetsStream::marshal_uint>("marshal_uint"),
              LuaBind::Function("marshal_long", &LuaCFunction<&Common::MarshalLongBody>),
              LuaBind::Function("marshal_ulong", &LuaCFunction<&Common::MarshalLongBody>),
              LuaBind::Method<&OctetsStream::marshal_float>("marshal_float"),
              LuaBind::Method<&OctetsStream::marshal_double>("marshal_double"),
              LuaBind::Extension<&Common::MarshalOctetsForLua>("marshal_Octets"),
              LuaBind::Method<&OctetsStream::lua_compact_uint32>("compact_uint32"),
              LuaBind::Method<&OctetsStream::lua_compact_sint32>("compact_sint32"),
              LuaBind::Method<&OctetsStream::lua_compact_uint32>("lua_compact_uint32"),
              LuaBind::Method<&OctetsStream::lua_compact_sint32>("lua_compact_sint32"),
              LuaBind::Method<&OctetsStream::unmarshal_byte>("unmarshal_byte"),
              LuaBind::Method<&OctetsStream::unmarshal_sbyte>("unmarshal_sbyte"),
              LuaBind::Method<&OctetsStream::unmarshal_boolean>("unmarshal_boolean"),
              LuaBind::Method<&OctetsStream::unmarshal_short>("unmarshal_short"),
              LuaBind::Method<&OctetsStream::unmarshal_ushort>("unmarshal_ushort"),
              LuaBind::Method<&OctetsStream::unmarshal_int>("unmarshal_int"),
              LuaBind::Method<&OctetsStream::unmarshal_uint>("unmarshal_uint"),
              LuaBind::Function("unmarshal_long", &LuaCFunction<&Common::UnmarshalLongBody>),
              LuaBind::Function("unmarshal_ulong", &LuaCFunction<&Common::UnmarshalLongBody>),
              LuaBind::Method<&OctetsStream::unmarshal_float>("unmarshal_float"),
              LuaBind::Method<&OctetsStream::unmarshal_double>("unmarshal_double"),
              LuaBind::Extension<&Common::UnmarshalOctetsForLua>("unmarshal_Octets"),
              LuaBind::Method<&OctetsStream::uncompact_uint32>("uncompact_uint32"),
              LuaBind::Method<&OctetsStream::uncompact_sint32>("uncompact_sint32"));
