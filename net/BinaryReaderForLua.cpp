// The bound binary reader and its Lua members.
#include "net/BinaryReaderForLua.h"

#include "luabridge/LuaBind.h"
#include "net/vexo/common/Octets.h"
#include "resources/TextDecoding.h"
#include "util/MemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// Gives Lua scripts a binary reader over a shared stream. The wrapper keeps the stream beside a
// BinaryReader built on it, so typed reads through Reader() and the bodies that go straight to
// BaseStream() move the same position. The constructor relies on m_stream being declared before
// m_reader, since the reader is made from the member after the parameter was moved away. The
// functions below are either typed ones, whose arguments the binding converts, or raw Lua bodies
// that read the stack themselves; the table at the end joins both to the host type.
BinaryReaderForLua::BinaryReaderForLua(std::shared_ptr<Stream> stream)
    : m_stream(std::move(stream)), m_reader(m_stream)
{
}

const HostType& BinaryReaderForLua::GetHostType() const
{
    return TypeOf<BinaryReaderForLua>();
}

namespace
{

using VEXO::Common::Octets;

// Turns a BinaryReader member function into a free function that takes the wrapper first, the form
// the Extension entries bind; each entry makes its own instantiation.
template <auto Read> auto Forward(BinaryReaderForLua& self)
{
    return (self.Reader().*Read)();
}

// The reader a raw body was called on; the script's own arguments therefore start at index 2.
BinaryReaderForLua& Self(lua_State* L)
{
    return *LuaBind::Detail::ReadSelf<BinaryReaderForLua>(L);
}

// The length is passed explicitly, so zero bytes inside the data reach Lua intact.
void PushBytes(lua_State* L, std::span<const std::uint8_t> bytes)
{
    LuaDLL::lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// A reader over the octets' own storage (shared, not copied), from 0 for
// its count of bytes.
std::shared_ptr<BinaryReaderForLua> Create(std::shared_ptr<Octets> octets)
{
    if (octets == nullptr)
        throw NullReferenceError("BinaryReader.Create: the octets are null");
    return std::make_shared<BinaryReaderForLua>(
        std::make_shared<MemoryStream>(octets->buffer(), 0, octets->size()));
}

int CreateFromLuaStringBody(lua_State* L)
{
    // The type is tested first because luaL_checklstring also accepts a number and would turn 12
    // into the two characters "12".
    if (LuaDLL::lua_type(L, 1) != LUA_TSTRING)
        throw std::invalid_argument("BinaryReader.CreateFromLuaString: a string expected");
    // The stream gets its own copy, since Lua may collect the string while the reader is still in
    // use.
    auto bytes = std::make_shared<const MemoryStream::Buffer>(LuaDLL::luaL_checklstring(L, 1));
    const auto size = static_cast<std::int64_t>(bytes->size());
    return LuaStatic::AddSceneObject2Lua(
        L, std::make_shared<BinaryReaderForLua>(std::make_shared<MemoryStream>(std::move(bytes), 0, size)));
}

// The optional count at 2: absent, nil or not an integral number is 0.
int ReadBytesBody(lua_State* L)
{
    BinaryReaderForLua& self = Self(L);
    const std::vector<std::uint8_t> bytes = self.Reader().ReadBytes(LuaDLL::lua_tointeger(L, 2));
    PushBytes(L, bytes);
    return 1;
}

// The same read as ReadBytes, but the count comes as a converted parameter and the result is a
// host object instead of a Lua string.
std::shared_ptr<Octets> ReadOctets(BinaryReaderForLua& self, std::int32_t count)
{
    const std::vector<std::uint8_t> bytes = self.Reader().ReadBytes(count);
    return std::make_shared<Octets>(std::span<const std::uint8_t>(bytes));
}

// UTF-16 little-endian; the text ends at a decoded zero character.
int ReadUnicodeStringBody(lua_State* L)
{
    BinaryReaderForLua& self = Self(L);
    // The count is in bytes, two for each UTF-16 unit, so "ab" needs 4. Bytes after a zero
    // character are consumed too, though they do not reach the text.
    const std::vector<std::uint8_t> bytes = self.Reader().ReadBytes(LuaDLL::lua_tointeger(L, 2));
    std::string text = TextDecoding::DecodeUtf16(bytes, false);
    // Without a zero, find gives npos and min keeps the full size. With "ab", a zero and "cd", the
    // size is 5 and the zero is at 2, so 2 characters stay.
    text.resize(std::min(text.size(), text.find('\0')));
    LuaDLL::lua_pushlstring(L, text.data(), static_cast<int>(text.size()));
    return 1;
}

// The bytes from the position to the end; the position ends at the end (or
// stays where it is when it lies past it).
int ReadAllBytesBody(lua_State* L)
{
    Stream& stream = Self(L).BaseStream();
    const std::int64_t position = stream.Position();
    // A position of 12 in a stream of 10 gives -2, raised to 0; unclamped, the cast to size_t
    // below would ask for a huge vector.
    const std::int64_t left = std::max<std::int64_t>(stream.Length() - position, 0);
    // lua_pushlstring takes its length as an int here, so a longer rest is refused before memory
    // is allocated for it.
    if (left > INT32_MAX)
        throw std::length_error("BinaryReader.ReadAllBytes: the stream is too long");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(left));
    std::size_t done = 0;
    // One Read may give less than asked: of 10 bytes, 6 may come first and then 4. If nothing
    // follows the 6, the loop ends and the resize drops the 4 unfilled bytes.
    while (done < bytes.size())
    {
        const std::int32_t n = stream.Read(std::span<std::uint8_t>(bytes).subspan(done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    PushBytes(L, bytes);
    return 1;
}

// The stream and the 64-bit form are both little-endian: the string holds
// the 8 bytes read.
int ReadInt64Body(lua_State* L)
{
    // The value travels as a string because a double holds integers exactly only up to 2^53.
    std::uint8_t bytes[8];
    if (Self(L).BaseStream().Read(bytes) != 8)
        throw EndOfStreamException();
    PushBytes(L, bytes);
    return 1;
}

double Position(BinaryReaderForLua& self)
{
    return static_cast<double>(self.BaseStream().Position());
}

double Length(BinaryReaderForLua& self)
{
    return static_cast<double>(self.BaseStream().Length());
}

} // namespace

// ReadUInt64 and ReadInt64 share one body, as the sign does not change the 8 bytes. The two
// properties name no setter.
KT_BIND_CLASS(BinaryReaderForLua, HostObject, "Core.BinaryReader", true,
              LuaBind::Extension<&Forward<&BinaryReader::ReadBoolean>>("ReadBoolean"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadByte>>("ReadByte"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadDouble>>("ReadDouble"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadInt16>>("ReadInt16"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadInt32>>("ReadInt32"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadSByte>>("ReadSByte"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadSingle>>("ReadSingle"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadUInt16>>("ReadUInt16"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadUInt32>>("ReadUInt32"),
              LuaBind::Extension<&Forward<&BinaryReader::ReadString>>("ReadString"),
              LuaBind::StaticMethod<&Create>("Create"),
              LuaBind::Function("CreateFromLuaString", &LuaCFunction<&CreateFromLuaStringBody>),
              LuaBind::Function("ReadBytes", &LuaCFunction<&ReadBytesBody>),
              LuaBind::Extension<&ReadOctets>("ReadOctets"),
              LuaBind::Function("ReadUnicodeString", &LuaCFunction<&ReadUnicodeStringBody>),
              LuaBind::Function("ReadAllBytes", &LuaCFunction<&ReadAllBytesBody>),
              LuaBind::Function("ReadUInt64", &LuaCFunction<&ReadInt64Body>),
              LuaBind::Function("ReadInt64", &LuaCFunction<&ReadInt64Body>),
              LuaBind::Property<&Position, nullptr>("position"),
              LuaBind::Property<&Length, nullptr>("length"));
