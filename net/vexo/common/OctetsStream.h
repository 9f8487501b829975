// OctetsStream: an Octets with a read position and a transaction mark, the
// marshalling stream of the game and directory protocols. Writes append at
// the end; reads consume from the read position. Fixed-width integers are
// big-endian; two compact forms, one unsigned and one signed, carry lengths,
// types and counts (1, 2, 4 or 5 bytes, chosen by the top bits of the first).
//
// A read that would pass the count raises MarshalException and consumes
// nothing, except that the five-byte compact forms consume their lead byte
// first: callers that retry return to their mark with Rollback. Length
// prefixes are read unsigned and checked against the bytes left in 64-bit
// arithmetic, so a prefix of 2^31 or more is a short read, never a negative
// count.
#pragma once

#include "net/vexo/common/Marshal.h"
#include "net/vexo/common/MarshalException.h"
#include "net/vexo/common/Octets.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace VEXO::Common
{

class OctetsStream : public Octets
{
public:
    // Commit compacts only when at least this many bytes have been read.
    static constexpr std::int32_t MAXSPARE = 16384;

    OctetsStream() = default;
    explicit OctetsStream(std::int32_t size) : Octets(size) {}
    // Over a copy of the valid bytes of o.
    explicit OctetsStream(const Octets& o) : Octets(o) {}
    OctetsStream(const OctetsStream& rhs) = delete;
    OctetsStream& operator=(const OctetsStream&) = delete;

    // A new stream that takes over the storage and count of o, leaving o
    // with fresh empty storage of capacity 128. Nothing is copied.
    static std::shared_ptr<OctetsStream> wrap(Octets& o);

    std::int32_t position() const { return m_pos; }
    std::int32_t position(std::int32_t pos);
    std::int32_t remain() const { return size() - m_pos; }
    bool eos() const { return m_pos == size(); }
    OctetsStream& Reset();
    OctetsStream& Begin();
    OctetsStream& Rollback();
    // Removes the read bytes once at least MAXSPARE of them have been read;
    // the mark is left alone.
    OctetsStream& Commit();
    // A copy of the valid bytes; position and mark both at this position.
    std::shared_ptr<OctetsStream> Clone() const;

    OctetsStream& marshal(const Marshal& m) { return m.marshal(*this); }
    OctetsStream& unmarshal(Marshal& m) { return m.unmarshal(*this); }

    // Appends the bytes with no length in front.
    OctetsStream& push_bytes(std::span<const std::uint8_t> bytes);

    // ---- Writes ----
    OctetsStream& marshal(std::uint8_t x);
    OctetsStream& marshal(std::int8_t x) { return marshal(static_cast<std::uint8_t>(x)); }
    OctetsStream& marshal(bool b) { return marshal(static_cast<std::uint8_t>(b ? 1 : 0)); }
    OctetsStream& marshal(std::int16_t x) { return PutBE<std::uint16_t>(static_cast<std::uint16_t>(x)); }
    OctetsStream& marshal(std::uint16_t x) { return PutBE<std::uint16_t>(x); }
    OctetsStream& marshal(std::int32_t x) { return PutBE<std::uint32_t>(static_cast<std::uint32_t>(x)); }
    OctetsStream& marshal(std::uint32_t x) { return PutBE<std::uint32_t>(x); }
    OctetsStream& marshal(std::int64_t x) { return PutBE<std::uint64_t>(static_cast<std::uint64_t>(x)); }
    OctetsStream& marshal(std::uint64_t x) { return PutBE<std::uint64_t>(x); }
    OctetsStream& marshal(float x) { return PutBE<std::uint32_t>(std::bit_cast<std::uint32_t>(x)); }
    OctetsStream& marshal(double x) { return PutBE<std::uint64_t>(std::bit_cast<std::uint64_t>(x)); }
    // The signed compact count, then the valid bytes.
    OctetsStream& marshal(const Octets& o);
    // The signed compact count, then the bytes.
    OctetsStream& marshal(std::span<const std::uint8_t> bytes);
    // The text's bytes in the named encoding (UTF-8 without a name), as
    // the byte form.
    OctetsStream& marshal(std::string_view str, std::string_view charset);
    OctetsStream& marshal(std::string_view str);
    OctetsStream& compact_uint32(std::uint32_t x);
    OctetsStream& compact_sint32(std::int32_t x);

    // The same writes without a result, under the names the scripts use.
    void marshal_byte(std::uint8_t x) { marshal(x); }
    void marshal_sbyte(std::int8_t x) { marshal(x); }
    void marshal_boolean(bool b) { marshal(b); }
    void marshal_short(std::int16_t x) { marshal(x); }
    void marshal_ushort(std::uint16_t x) { marshal(x); }
    void marshal_int(std::int32_t x) { marshal(x); }
    void marshal_uint(std::uint32_t x) { marshal(x); }
    void marshal_long(std::int64_t x) { marshal(x); }
    void marshal_ulong(std::uint64_t x) { marshal(x); }
    void marshal_float(float x) { marshal(x); }
    void marshal_double(double x) { marshal(x); }
    void marshal_Octets(const Octets& o) { marshal(o); }
    void lua_compact_uint32(std::uint32_t x) { compact_uint32(x); }
    void lua_compact_sint32(std::int32_t x) { compact_sint32(x); }

    // ---- Reads ----
    std::uint8_t unmarshal_byte()
    {
        Need(1);
        return Data()[m_pos++];
    }
    std::int8_t unmarshal_sbyte() { return static_cast<std::int8_t>(unmarshal_byte()); }
    // True only for the byte 1.
    bool unmarshal_boolean() { return unmarshal_byte() == 1; }
    std::int16_t unmarshal_short() { return static_cast<std::int16_t>(GetBE<std::uint16_t>()); }
    std::uint16_t unmarshal_ushort() { return GetBE<std::uint16_t>(); }
    std::int32_t unmarshal_int() { return static_cast<std::int32_t>(GetBE<std::uint32_t>()); }
    std::uint32_t unmarshal_uint() { return GetBE<std::uint32_t>(); }
    std::int64_t unmarshal_long() { return static_cast<std::int64_t>(GetBE<std::uint64_t>()); }
    std::uint64_t unmarshal_ulong() { return GetBE<std::uint64_t>(); }
    float unmarshal_float() { return std::bit_cast<float>(GetBE<std::uint32_t>()); }
    double unmarshal_double() { return std::bit_cast<double>(GetBE<std::uint64_t>()); }
    std::uint32_t uncompact_uint32();
    std::int32_t uncompact_sint32();

    // Length-prefixed reads: the unsigned compact count, then that many bytes.
    OctetsStream& unmarshal(Octets& os);
    // size bytes with no prefix.
    OctetsStream& unmarshal(Octets& os, std::int32_t size);
    std::shared_ptr<Octets> unmarshal_Octets();
    Octets& unmarshal_Octets(Octets& o);
    Buffer unmarshal_bytes();
    // The bytes decoded in the named encoding (the default one without a
    // name); any failure, a short read too, raises std::runtime_error with
    // the failure's text.
    std::string unmarshal_String(std::string_view charset);
    std::string unmarshal_String();

    const HostType& GetHostType() const override;

private:
    // MarshalException unless n more bytes are there.
    void Need(std::int64_t n) const
    {
        if (m_pos + n > size())
            throw MarshalException();
    }
    // The length prefix, checked against the bytes left.
    std::int32_t ReadLength();

    template <class U> OctetsStream& PutBE(U x)
    {
        Room(sizeof(U));
        std::uint8_t* out = Data() + size();
        for (std::size_t i = 0; i < sizeof(U); ++i)
            out[i] = static_cast<std::uint8_t>(x >> (8 * (sizeof(U) - 1 - i)));
        SetCount(size() + static_cast<std::int32_t>(sizeof(U)));
        return *this;
    }
    template <class U> U GetBE()
    {
        Need(sizeof(U));
        const std::uint8_t* in = Data() + m_pos;
        U x = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            x = static_cast<U>(x << 8 | in[i]);
        m_pos += static_cast<std::int32_t>(sizeof(U));
        return x;
    }
    std::uint8_t PeekByte() const
    {
        Need(1);
        return Data()[m_pos];
    }

    std::int32_t m_pos = 0;
    std::int32_t m_tranpos = 0;
};

} // namespace VEXO::Common

KT_HOST_TYPE(VEXO::Common::OctetsStream);
