// The bound binary writer and its Lua members.
#include "net/BinaryWriterForLua.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaUInt64.h"
#include "net/vexo/common/Octets.h"

#include <stdexcept>

// Gives Lua scripts a binary writer, either over a memory stream of its own or over a stream
// handed in. The memory form keeps a second pointer to its stream, through which Reset and
// ToOctets reach the written bytes; the plain write members need only the BinaryWriter and work in
// both forms. m_memory has to be initialized before m_writer, which is built from it.
BinaryWriterForLua::BinaryWriterForLua() : m_memory(std::make_shared<MemoryStream>()), m_writer(m_memory) {}

// m_memory stays null here, even when the given stream happens to be a MemoryStream, so Memory()
// throws for such a writer.
BinaryWriterForLua::BinaryWriterForLua(std::shared_ptr<Stream> stream) : m_writer(std::move(stream)) {}

MemoryStream& BinaryWriterForLua::Memory()
{
    if (m_memory == nullptr)
        throw std::logic_error("BinaryWriter: the writer does not write to memory");
    return *m_memory;
}

const HostType& BinaryWriterForLua::GetHostType() const
{
    return TypeOf<BinaryWriterForLua>();
}

namespace
{

using VEXO::Common::Octets;

// T is spelled out by each table entry and fixes the C++ type to which the Lua argument is
// converted before the write.
template <auto Write, class T> void Forward(BinaryWriterForLua& self, T value)
{
    (self.Writer().*Write)(value);
}

std::shared_ptr<BinaryWriterForLua> Create()
{
    return std::make_shared<BinaryWriterForLua>();
}

// Position 0 and length 0; the capacity stays.
void Reset(BinaryWriterForLua& self)
{
    // Goes through Memory(), so a writer over a given stream throws std::logic_error instead of
    // being cut.
    self.Memory().SetLength(0);
}

// Takes the whole content and does not reset the writer: later writes follow the same bytes, and
// the next call returns the old ones again unless Reset came between.
std::shared_ptr<Octets> ToOctets(BinaryWriterForLua& self)
{
    return std::make_shared<Octets>(self.Memory().Bytes());
}

int WriteBytesBody(lua_State* L)
{
    BinaryWriterForLua& self = *LuaBind::Detail::ReadSelf<BinaryWriterForLua>(L);
    // Tested before luaL_checklstring, which would accept the number 12 and write it as the
    // characters "12".
    if (LuaDLL::lua_type(L, 2) != LUA_TSTRING)
        throw std::invalid_argument("BinaryWriter.WriteBytes: a string expected");
    self.Writer().WriteBytes(LuaDLL::luaL_checklstring(L, 2));
    return 0;
}

// The 8-byte string's value, written little-endian: its first 8 bytes.
int WriteInt64Body(lua_State* L)
{
    BinaryWriterForLua& self = *LuaBind::Detail::ReadSelf<BinaryWriterForLua>(L);
    // Serves the signed and the unsigned member alike, since both have the same bytes: -1 and
    // 18446744073709551615 are each eight bytes of 0xFF.
    self.Writer().WriteUInt64(LuaUInt64::BytesToUInt64(LuaDLL::luaL_checklstring(L, 2)));
    return 0;
}

void WriteOctets(BinaryWriterForLua& self, std::shared_ptr<Octets> octets)
{
    // Checked here because the next statement dereferences the pointer.
    if (octets == nullptr)
        throw NullReferenceError("BinaryWriter.WriteOctets: the octets are null");
    self.Writer().WriteBytes(octets->Bytes());
}

} // namespace

// Extension entries get converted arguments, while Function entries read the Lua stack themselves,
// which lets WriteBytes check the argument's Lua type.
KT_BIND_CLASS(BinaryWriterForLua, HostObject, "Core.BinaryWriter", true,
              LuaBind::Extension<&Forward<&BinaryWriter::WriteBoolean, bool>>("WriteBoolean"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteByte, std::uint8_t>>("WriteByte"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteDouble, double>>("WriteDouble"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteSingle, float>>("WriteSingle"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteInt32, std::int32_t>>("WriteInt32"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteSByte, std::int8_t>>("WriteSByte"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteInt16, std::int16_t>>("WriteInt16"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteUInt32, std::uint32_t>>("WriteUInt32"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteUInt16, std::uint16_t>>("WriteUInt16"),
              LuaBind::Extension<&Forward<&BinaryWriter::WriteString, std::string_view>>("WriteString"),
              LuaBind::StaticMethod<&Create>("Create"), LuaBind::Extension<&Reset>("Reset"),
              LuaBind::Extension<&ToOctets>("ToOctets"),
              LuaBind::Function("WriteBytes", &LuaCFunction<&WriteBytesBody>),
              LuaBind::Function("WriteUInt64", &LuaCFunction<&WriteInt64Body>),
              LuaBind::Function("WriteInt64", &LuaCFunction<&WriteInt64Body>),
              LuaBind::Extension<&WriteOctets>("WriteOctets"));
