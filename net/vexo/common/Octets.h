// Octets: the network library's growable byte buffer, an array of storage
// whose length is the capacity and a count of valid bytes from its start.
// Socket buffers, protocol bodies, filter data, keys and digests are Octets.
//
// Capacities come from the series 16, 32, 64, ... (the smallest that holds
// the request) and only grow. The storage is shared-owned and never changes
// its length: growing puts the bytes into new storage, so a reader that took
// a share of the old storage (a binary reader over the octets) keeps reading
// the bytes it was made over. Operations that change the buffer return it,
// so calls chain. Every position and length is checked in 64-bit arithmetic
// and a bad one raises std::out_of_range. Not locked: one thread at a time.
#pragma once

#include "luabridge/HostObject.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VEXO::Common
{

// The text encodings of the string conversions.
enum class OctetsCharset
{
    Utf8,
    Utf16LE,
};

class Octets : public HostObject, public std::enable_shared_from_this<Octets>
{
public:
    using Buffer = std::vector<std::uint8_t>;

    static constexpr std::int32_t DEFAULT_SIZE = 128;

    // Empty, capacity DEFAULT_SIZE.
    Octets();
    // Empty, capacity rounded up from size.
    explicit Octets(std::int32_t size);
    // A copy of the valid bytes of rhs.
    Octets(const Octets& rhs);
    Octets(Octets&& rhs) noexcept;
    // A copy of the whole array.
    explicit Octets(std::span<const std::uint8_t> rhs);
    // A copy of size bytes of rhs from pos.
    Octets(std::span<const std::uint8_t> rhs, std::int32_t pos, std::int32_t size);
    Octets(const Octets& rhs, std::int32_t pos, std::int32_t size);
    // The bytes of str in the default charset (in the given one).
    explicit Octets(std::string_view str);
    Octets(std::string_view str, OctetsCharset charset);
    // Adopts the caller's storage without copying; count = length.
    Octets(std::shared_ptr<Buffer> bytes, std::int32_t length);
    ~Octets() override = default;

    Octets& operator=(const Octets&) = delete;
    Octets& operator=(Octets&& rhs) noexcept;

    static Octets wrap(std::shared_ptr<Buffer> bytes, std::int32_t length);
    static Octets wrap(std::shared_ptr<Buffer> bytes);
    // The bytes of str in the named encoding; an unknown name raises
    // ArgumentException.
    static Octets wrap(std::string_view str, std::string_view encoding);

    Octets& reserve(std::int32_t size);
    // reserve(size), then count = size; bytes past the old count are
    // whatever the storage held.
    Octets& resize(std::int32_t size);
    std::int32_t size() const { return m_count; }
    std::int32_t capacity() const { return static_cast<std::int32_t>(m_buffer->size()); }
    Octets& clear();
    Octets& swap(Octets& rhs) noexcept;
    Octets& push_back(std::uint8_t data);
    Octets& replace(std::span<const std::uint8_t> data);
    Octets& replace(const Octets& data);
    Octets& replace(std::span<const std::uint8_t> data, std::int32_t pos, std::int32_t size);
    Octets& replace(const Octets& data, std::int32_t pos, std::int32_t size);
    // Moves the bytes from `from` on up by size and copies size bytes of
    // data from pos to `from`. The Octets forms take the valid bytes, or a
    // slice of the storage.
    Octets& insert(std::int32_t from, std::span<const std::uint8_t> data, std::int32_t pos,
                   std::int32_t size);
    Octets& insert(std::int32_t from, std::span<const std::uint8_t> data);
    Octets& insert(std::int32_t from, const Octets& data);
    Octets& insert(std::int32_t from, const Octets& data, std::int32_t pos, std::int32_t size);
    // Removes the bytes from `from` up to but not including `to`.
    Octets& erase(std::int32_t from, std::int32_t to);
    // Removes the first count bytes and zeroes the storage they leave free
    // behind the rest, so that no copy of them stays in the storage.
    Octets& wipeFront(std::int32_t count);
    // Zeroes the whole storage and empties the octets: for buffers a secret
    // went through.
    Octets& wipe();

    // Raw access to the storage, bounded by the capacity.
    std::uint8_t getByte(std::int32_t pos) const;
    void setByte(std::int32_t pos, std::uint8_t b);

    // A new array of the valid bytes.
    Buffer getBytes() const;
    // len bytes from offset; a negative len means up to the count.
    Buffer array(std::int32_t offset, std::int32_t len) const;
    Buffer array() const { return array(0, -1); }
    // The storage itself.
    const std::shared_ptr<Buffer>& buffer() const { return m_buffer; }
    // The valid bytes, valid until the storage changes.
    std::span<const std::uint8_t> Bytes() const
    {
        return {m_buffer->data(), static_cast<std::size_t>(m_count)};
    }

    std::shared_ptr<Octets> Clone() const;
    // The count difference when the counts differ, else the difference of
    // the first differing bytes (unsigned), else 0.
    std::int32_t CompareTo(const Octets& rhs) const;
    bool Equals(const Octets& rhs) const { return this == &rhs || CompareTo(rhs) == 0; }
    bool operator==(const Octets& rhs) const { return Equals(rhs); }
    // h = 31 * h + b over the valid bytes, from h = 1.
    std::int32_t GetHashCode() const;

    std::string getString() const;
    std::string ToString() const { return getString(); }
    std::string getString(std::int32_t pos, std::int32_t len) const;
    std::string getString(std::int32_t pos, std::int32_t len, OctetsCharset charset) const;
    std::string getString(std::int32_t pos, std::int32_t len, std::string_view encoding) const;
    std::string getString(OctetsCharset charset) const;
    std::string getString(std::string_view encoding) const;
    // All valid bytes as UTF-16 little-endian text.
    std::string getStringUnicode() const;
    // The storage becomes exactly the encoded bytes.
    Octets& setString(std::string_view str);
    Octets& setStringUnicode(std::string_view str);

    static OctetsCharset DefaultCharset();
    // The charset of that name for the whole process; an unknown name raises
    // ArgumentException.
    static void setDefaultCharset(std::string_view name);
    static OctetsCharset CharsetFromName(std::string_view name);
    // The bytes of str in the charset.
    static Buffer Encode(std::string_view str, OctetsCharset charset);
    static std::string Decode(std::span<const std::uint8_t> bytes, OctetsCharset charset);

    // Every valid byte in decimal and a blank, then a line end, to stdout.
    void dump() const;

    const HostType& GetHostType() const override;

protected:
    // The valid bytes as a writable pointer for the stream's appends.
    std::uint8_t* Data() { return m_buffer->data(); }
    const std::uint8_t* Data() const { return m_buffer->data(); }
    void SetCount(std::int32_t count) { m_count = count; }
    // Grows the storage so that n more bytes fit after the count.
    void Room(std::int64_t n)
    {
        if (m_count + n > static_cast<std::int64_t>(m_buffer->size()))
            Grow(m_count + n);
    }

private:
    void Grow(std::int64_t size);

    std::shared_ptr<Buffer> m_buffer;
    std::int32_t m_count = 0;
};

} // namespace VEXO::Common

KT_HOST_TYPE(VEXO::Common::Octets);
