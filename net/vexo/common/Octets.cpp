// The network library's byte buffer and its Lua members.
#include "net/vexo/common/Octets.h"

#include "luabridge/LuaBind.h"
#include "platform/base/Utf16Codec.h"
#include "resources/TextDecoding.h"
#include "util/ArgumentErrors.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

namespace VEXO::Common
{

namespace
{

// Holds bytes in shared-owned storage plus a count, and every operation works on that pair. Sizes
// pass through CountOf and CheckSlice before any pointer is formed, and room is made through
// RoundUp and Grow, which put the bytes into new storage rather than stretch the old. Text crosses
// the boundary through Encode and Decode, whose charset is either passed in or read from the
// process-wide default kept here. The functions at the end check Lua arguments by hand and then
// call the same members.
std::atomic<OctetsCharset> s_defaultCharset{OctetsCharset::Utf8};

// The capacity for size bytes: 16 doubled until it is not below size.
std::size_t RoundUp(std::int64_t size)
{
    // The top capacity is 2^31 - 1, not a power of two. A size of 2^30 + 1 doubles to 2^31, which
    // the final min cuts back to 2^31 - 1; the 64-bit type keeps that last doubling from
    // overflowing.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (size > kMax)
        throw std::length_error("Octets: more than 2^31 - 1 bytes");
    // Zero and negative sizes also end up here and get 16. A size of 100 goes 16, 32, 64, 128.
    std::int64_t capacity = 16;
    while (capacity < size)
        capacity <<= 1;
    return static_cast<std::size_t>(std::min(capacity, kMax));
}

// pos and size must lie within 0..limit; all in 64-bit arithmetic.
void CheckSlice(std::int64_t pos, std::int64_t size, std::int64_t limit)
{
    // An empty range at the very end passes, so pos == limit with size 0 is valid. With limit 12,
    // the range 5+10 ends at 15 and throws.
    if (pos < 0 || size < 0 || pos + size > limit)
        throw std::out_of_range("Octets: the range " + std::to_string(pos) + "+" + std::to_string(size) +
                                " lies outside 0.." + std::to_string(limit));
}

// Guards the narrowing from size_t, since counts and positions are 32-bit signed and a larger
// length would turn negative.
std::int32_t CountOf(std::size_t n)
{
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("Octets: more than 2^31 - 1 bytes");
    return static_cast<std::int32_t>(n);
}

// The vector is built with its full length at once, zero-filled, because its size serves as the
// capacity.
std::shared_ptr<Octets::Buffer> NewBuffer(std::size_t capacity)
{
    return std::make_shared<Octets::Buffer>(capacity);
}

} // namespace

Octets::Octets() : m_buffer(NewBuffer(DEFAULT_SIZE)) {}

Octets::Octets(std::int32_t size) : m_buffer(NewBuffer(RoundUp(size))) {}

Octets::Octets(const Octets& rhs) : Octets(rhs.Bytes()) {}

// The source receives fresh default storage, because the other members dereference m_buffer
// without a null check. It can therefore be used again as an empty buffer.
Octets::Octets(Octets&& rhs) noexcept
    : HostObject(rhs), std::enable_shared_from_this<Octets>(), m_buffer(std::move(rhs.m_buffer)),
      m_count(rhs.m_count)
{
    rhs.m_buffer = NewBuffer(DEFAULT_SIZE);
    rhs.m_count = 0;
}

Octets::Octets(std::span<const std::uint8_t> rhs) : m_buffer(NewBuffer(RoundUp(CountOf(rhs.size()))))
{
    std::copy(rhs.begin(), rhs.end(), m_buffer->begin());
    m_count = static_cast<std::int32_t>(rhs.size());
}

// The comma operator runs CheckSlice before subspan is evaluated; subspan itself does not check
// its arguments, and a bad range there is undefined behaviour.
Octets::Octets(std::span<const std::uint8_t> rhs, std::int32_t pos, std::int32_t size)
    : Octets((CheckSlice(pos, size, CountOf(rhs.size())),
              rhs.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(size))))
{
}

Octets::Octets(const Octets& rhs, std::int32_t pos, std::int32_t size) : Octets(rhs.Bytes(), pos, size) {}

Octets::Octets(std::string_view str) : Octets(str, DefaultCharset()) {}

Octets::Octets(std::string_view str, OctetsCharset charset)
    : Octets(std::span<const std::uint8_t>(Encode(str, charset)))
{
}

// The adopted storage keeps its own length as the capacity, even when that is not in the doubling
// series, and may be empty. The check rejects a negative length and one beyond the storage.
Octets::Octets(std::shared_ptr<Buffer> bytes, std::int32_t length)
    : m_buffer(bytes != nullptr ? std::move(bytes) : throw ArgumentNullException("bytes"))
{
    CheckSlice(0, length, static_cast<std::int64_t>(m_buffer->size()));
    m_count = length;
}

Octets& Octets::operator=(Octets&& rhs) noexcept
{
    if (this != &rhs)
    {
        m_buffer = std::exchange(rhs.m_buffer, NewBuffer(DEFAULT_SIZE));
        m_count = std::exchange(rhs.m_count, 0);
    }
    return *this;
}

Octets Octets::wrap(std::shared_ptr<Buffer> bytes, std::int32_t length)
{
    return Octets(std::move(bytes), length);
}

Octets Octets::wrap(std::shared_ptr<Buffer> bytes)
{
    // The length is read before the pointer is moved away. Null gets length 0 here only so that
    // the constructor is reached, which raises ArgumentNullException.
    const std::int32_t length = bytes != nullptr ? CountOf(bytes->size()) : 0;
    return Octets(std::move(bytes), length);
}

Octets Octets::wrap(std::string_view str, std::string_view encoding)
{
    auto bytes = std::make_shared<Buffer>(Encode(str, CharsetFromName(encoding)));
    return wrap(std::move(bytes));
}

// Only the valid bytes are carried over; the rest of the new storage is zero. Holders of the old
// storage keep it unchanged, so pointers taken from m_buffer before a call that may grow must be
// fetched again.
void Octets::Grow(std::int64_t size)
{
    auto grown = NewBuffer(RoundUp(size));
    std::copy_n(m_buffer->begin(), m_count, grown->begin());
    m_buffer = std::move(grown);
}

Octets& Octets::reserve(std::int32_t size)
{
    if (size > capacity())
        Grow(size);
    return *this;
}

Octets& Octets::resize(std::int32_t size)
{
    if (size < 0)
        throw std::out_of_range("Octets.resize: negative size");
    // Storage is secured before the count is raised, so the count never runs past the capacity.
    // Shrinking changes only the count.
    reserve(size);
    m_count = size;
    return *this;
}

Octets& Octets::clear()
{
    m_count = 0;
    return *this;
}

// Exchanges pointers and counts without copying a byte. Only the buffer part is exchanged;
// whatever a derived class adds, such as a read position, stays where it was.
Octets& Octets::swap(Octets& rhs) noexcept
{
    std::swap(m_buffer, rhs.m_buffer);
    std::swap(m_count, rhs.m_count);
    return *this;
}

Octets& Octets::push_back(std::uint8_t data)
{
    // Must come before the store, which would otherwise land past the end when the buffer is full.
    // At count 128 and capacity 128 it asks for 129 and gets 256.
    Room(1);
    (*m_buffer)[static_cast<std::size_t>(m_count++)] = data;
    return *this;
}

Octets& Octets::replace(std::span<const std::uint8_t> data)
{
    return replace(data, 0, CountOf(data.size()));
}

Octets& Octets::replace(const Octets& data)
{
    return replace(data.Bytes());
}

Octets& Octets::replace(std::span<const std::uint8_t> data, std::int32_t pos, std::int32_t size)
{
    CheckSlice(pos, size, CountOf(data.size()));
    // The old bytes are not carried over, as they are about to be replaced. A source inside this
    // storage can't be longer than the capacity, so it never takes this branch and loses its
    // memory.
    if (size > capacity())
        m_buffer = NewBuffer(RoundUp(size));
    // memmove: data may be a slice of this buffer's own storage. An empty
    // span may have no storage at all.
    if (size > 0)
        std::memmove(m_buffer->data(), data.data() + pos, static_cast<std::size_t>(size));
    m_count = size;
    return *this;
}

Octets& Octets::replace(const Octets& data, std::int32_t pos, std::int32_t size)
{
    return replace(data.Bytes(), pos, size);
}

Octets& Octets::insert(std::int32_t from, std::span<const std::uint8_t> data, std::int32_t pos,
                       std::int32_t size)
{
    // An insertion point equal to the count is allowed and appends.
    CheckSlice(from, 0, m_count);
    CheckSlice(pos, size, CountOf(data.size()));
    // A source in this storage stays alive across a growth; only when the
    // storage stays is it copied first, since the move below may overwrite
    // it. Any other source is copied straight in.
    const std::shared_ptr<Buffer> keep = m_buffer;
    const std::uint8_t* source = data.data() + pos;
    // std::less gives a total order even for pointers into unrelated arrays, where the built-in
    // comparison promises nothing.
    const std::less<const std::uint8_t*> before;
    const bool inThisStorage =
        size > 0 && !before(source, keep->data()) && before(source, keep->data() + keep->size());
    Buffer copy;
    Room(size);
    // The pointer comparison tells whether Room replaced the storage. If it did, the source still
    // lies untouched in the old storage held by keep and needs no copy.
    if (inThisStorage && m_buffer == keep)
    {
        copy.assign(source, source + size);
        source = copy.data();
    }
    std::uint8_t* bytes = m_buffer->data();
    // The tail moves up first to open the gap. Inserting X Y at 1 into A B C moves B C to position
    // 3, then fills 1 and 2, giving A X Y B C.
    std::memmove(bytes + from + size, bytes + from, static_cast<std::size_t>(m_count - from));
    if (size > 0)
        std::memcpy(bytes + from, source, static_cast<std::size_t>(size));
    m_count += size;
    return *this;
}

Octets& Octets::insert(std::int32_t from, std::span<const std::uint8_t> data)
{
    return insert(from, data, 0, CountOf(data.size()));
}

Octets& Octets::insert(std::int32_t from, const Octets& data)
{
    return insert(from, data.Bytes());
}

Octets& Octets::insert(std::int32_t from, const Octets& data, std::int32_t pos, std::int32_t size)
{
    // Passes the whole storage rather than the valid bytes, so the slice is bounded by the
    // capacity of data, not by its count.
    return insert(from, std::span<const std::uint8_t>(*data.m_buffer), pos, size);
}

Octets& Octets::erase(std::int32_t from, std::int32_t to)
{
    // The difference is taken in 64 bits; a `to` below `from` gives a negative size and throws.
    // With 5 bytes, erase(1, 3) moves the last two down to 1 and leaves a count of 3.
    CheckSlice(from, static_cast<std::int64_t>(to) - from, m_count);
    std::uint8_t* bytes = m_buffer->data();
    std::memmove(bytes + from, bytes + to, static_cast<std::size_t>(m_count - to));
    m_count -= to - from;
    return *this;
}

Octets& Octets::wipeFront(std::int32_t count)
{
    // erase also validates count and lowers m_count, so the memset after it starts right behind
    // the remaining bytes. With 10 bytes and count 4, six move to 0..5 and 6..9 are zeroed.
    erase(0, count);
    std::memset(m_buffer->data() + m_count, 0, static_cast<std::size_t>(count));
    return *this;
}

Octets& Octets::wipe()
{
    // Not a plain memset: the storage may be freed next, and a store to
    // memory about to be freed may be left out.
    if (!m_buffer->empty())
        ::explicit_bzero(m_buffer->data(), m_buffer->size());
    // The zeroing above is done in place, so anyone sharing the storage sees zeros too. The
    // capacity is kept.
    m_count = 0;
    return *this;
}

std::uint8_t Octets::getByte(std::int32_t pos) const
{
    // The bound is the capacity, so bytes past the count can be read. setByte has the same bound
    // and does not raise the count.
    CheckSlice(pos, 1, capacity());
    return (*m_buffer)[static_cast<std::size_t>(pos)];
}

void Octets::setByte(std::int32_t pos, std::uint8_t b)
{
    CheckSlice(pos, 1, capacity());
    (*m_buffer)[static_cast<std::size_t>(pos)] = b;
}

Octets::Buffer Octets::getBytes() const
{
    return Buffer(Bytes().begin(), Bytes().end());
}

Octets::Buffer Octets::array(std::int32_t offset, std::int32_t len) const
{
    // With 10 valid bytes, offset 4 and len -1 give 6 bytes. An offset beyond the count makes n
    // negative and throws, while an explicit len may reach past the count up to the capacity.
    const std::int64_t n = len < 0 ? static_cast<std::int64_t>(m_count) - offset : len;
    CheckSlice(offset, n, capacity());
    return Buffer(m_buffer->begin() + offset, m_buffer->begin() + offset + n);
}

std::shared_ptr<Octets> Octets::Clone() const
{
    return std::make_shared<Octets>(*this);
}

std::int32_t Octets::CompareTo(const Octets& rhs) const
{
    // Length decides first, so a short buffer sorts before a longer one whatever their contents.
    // It also guarantees that mismatch, which is given no end for b, does not run past it.
    if (m_count != rhs.m_count)
        return m_count - rhs.m_count;
    const auto a = Bytes();
    const auto b = rhs.Bytes();
    const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
    return diff.first == a.end() ? 0 : static_cast<std::int32_t>(*diff.first) - *diff.second;
}

std::int32_t Octets::GetHashCode() const
{
    // Unsigned, so that overflow wraps; in signed arithmetic it would be undefined. The bytes 1, 2
    // give 31 * 1 + 1 = 32, then 31 * 32 + 2 = 994.
    std::uint32_t h = 1;
    for (std::uint8_t b : Bytes())
        h = 31 * h + b;
    return static_cast<std::int32_t>(h);
}

OctetsCharset Octets::DefaultCharset()
{
    // Relaxed order is enough because the value stands alone and no other data is published
    // through it.
    return s_defaultCharset.load(std::memory_order_relaxed);
}

void Octets::setDefaultCharset(std::string_view name)
{
    // The name is resolved first, so an unknown one throws and leaves the default as it was.
    s_defaultCharset.store(CharsetFromName(name), std::memory_order_relaxed);
}

OctetsCharset Octets::CharsetFromName(std::string_view name)
{
    switch (TextDecoding::FromName(name))
    {
    case TextDecoding::Encoding::Utf8:
        return OctetsCharset::Utf8;
    case TextDecoding::Encoding::Utf16LE:
        return OctetsCharset::Utf16LE;
    default:
        throw ArgumentException("name", "unsupported charset '" + std::string(name) + "'");
    }
}

Octets::Buffer Octets::Encode(std::string_view str, OctetsCharset charset)
{
    if (charset == OctetsCharset::Utf8)
    {
        // Host text is UTF-8; malformed input is written as U+FFFD.
        const std::string text = TextDecoding::DecodeUtf8(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(str.data()), str.size()));
        return Buffer(text.begin(), text.end());
    }
    return Utf16Codec::EncodeLittleEndian(str);
}

std::string Octets::Decode(std::span<const std::uint8_t> bytes, OctetsCharset charset)
{
    return charset == OctetsCharset::Utf8 ? TextDecoding::DecodeUtf8(bytes)
                                          : TextDecoding::DecodeUtf16(bytes, false);
}

std::string Octets::getString() const
{
    return getString(DefaultCharset());
}

std::string Octets::getString(std::int32_t pos, std::int32_t len) const
{
    return getString(pos, len, DefaultCharset());
}

std::string Octets::getString(std::int32_t pos, std::int32_t len, OctetsCharset charset) const
{
    // Bounded by the count, unlike array and getByte. Positions are bytes, not characters: two
    // ASCII letters in UTF-16 take 4.
    CheckSlice(pos, len, m_count);
    return Decode(Bytes().subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(len)), charset);
}

std::string Octets::getString(std::int32_t pos, std::int32_t len, std::string_view encoding) const
{
    return getString(pos, len, CharsetFromName(encoding));
}

std::string Octets::getString(OctetsCharset charset) const
{
    return Decode(Bytes(), charset);
}

std::string Octets::getString(std::string_view encoding) const
{
    return getString(CharsetFromName(encoding));
}

std::string Octets::getStringUnicode() const
{
    return getString(OctetsCharset::Utf16LE);
}

Octets& Octets::setString(std::string_view str)
{
    // The text is encoded before any member changes, so a failure leaves the octets intact. The
    // old storage is dropped, and the capacity becomes the encoded length even if it was larger
    // before.
    auto bytes = std::make_shared<Buffer>(Encode(str, DefaultCharset()));
    m_count = CountOf(bytes->size());
    m_buffer = std::move(bytes);
    return *this;
}

Octets& Octets::setStringUnicode(std::string_view str)
{
    auto bytes = std::make_shared<Buffer>(Encode(str, OctetsCharset::Utf16LE));
    m_count = CountOf(bytes->size());
    m_buffer = std::move(bytes);
    return *this;
}

void Octets::dump() const
{
    for (std::uint8_t b : Bytes())
        std::printf("%u ", static_cast<unsigned>(b));
    std::printf("\n");
}

const HostType& Octets::GetHostType() const
{
    return TypeOf<Octets>();
}

namespace
{

// Octets.fromString(s): the string is the last argument.
int FromStringBody(lua_State* L)
{
    // Taking the top of the stack lets the call work with a dot or a colon. The type is tested
    // first because Lua's own string check would also accept a number.
    const int top = LuaDLL::lua_gettop(L);
    if (LuaDLL::lua_type(L, top) != LUA_TSTRING)
        throw std::invalid_argument("Octets.fromString: a string expected");
    const LuaDLL::Bytes bytes = LuaDLL::luaL_checklstring(L, top);
    return LuaStatic::AddSceneObject2Lua(L, std::make_shared<Octets>(std::span<const std::uint8_t>(bytes)));
}

int GetBytesBody(lua_State* L)
{
    const Octets* self = LuaBind::Detail::ReadSelf<Octets>(L);
    const auto bytes = self->Bytes();
    // The length is passed explicitly, so zero bytes inside the data survive. Lua makes its own
    // copy of the string.
    LuaDLL::lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    return 1;
}

// replace(data): a ByteArray or a Lua string; a further argument is ignored.
int ReplaceBody(lua_State* L)
{
    const std::shared_ptr<Octets> self = LuaStatic::CheckObj<Octets>(L, 1);
    if (self == nullptr)
        LuaStatic::ThrowNullObject(1, TypeOf<Octets>());
    const int type = LuaDLL::lua_type(L, 2);
    // Types other than string and userdata are not handed to the reader; they become null and end
    // in the error below.
    const std::shared_ptr<const LuaDLL::Bytes> data =
        type == LUA_TSTRING || type == LUA_TUSERDATA ? LuaStatic::ReadBytesFromLua(L, 2) : nullptr;
    if (data == nullptr)
        throw std::invalid_argument("Octets.replace: a ByteArray or a string expected");
    self->replace(std::span<const std::uint8_t>(*data));
    return LuaStatic::AddSceneObject2Lua(L, self);
}

// Returns the shared pointer it was given, so that Lua calls can chain on the same object; the
// member itself returns a plain reference.
std::shared_ptr<Octets> SetStringUnicodeForLua(const std::shared_ptr<Octets>& self, std::string_view str)
{
    self->setStringUnicode(str);
    return self;
}

} // namespace

} // namespace VEXO::Common

using VEXO::Common::Octets;

// The members bound as Function read the Lua stack themselves, as they exchange raw byte strings
// with Lua; the others go through the binder's own conversion.
KT_BIND_CLASS(Octets, HostObject, "VEXO.Common.Octets", true, LuaBind::Ctor<Octets>(),
              LuaBind::Function("fromString", &LuaCFunction<&VEXO::Common::FromStringBody>),
              LuaBind::Function("getBytes", &LuaCFunction<&VEXO::Common::GetBytesBody>),
              LuaBind::Function("replace", &LuaCFunction<&VEXO::Common::ReplaceBody>),
              LuaBind::Method<&Octets::size>("size"),
              LuaBind::Method<&Octets::getStringUnicode>("getStringUnicode"),
              LuaBind::Extension<&VEXO::Common::SetStringUnicodeForLua>("setStringUnicode"));
