// ByteArray handles in Lua: the bytes and string properties, empty arrays,
// zero bytes, and the failure of a self that is no ByteArray.
#include "BridgeFixture.h"
#include "luabridge/ByteArray.h"

#include <memory>
#include <string>

namespace
{

// Puts ByteArray host objects into Lua globals and checks what Lua reads from them, and what
// happens when a getter gets another kind of self. Every check is a Lua chunk given to Run, which
// returns "ok" or the error text.
class ByteArrays : public BridgeFixture
{
protected:
    void Publish(const char* name, LuaDLL::Bytes bytes)
    {
        LuaStatic::AddSceneObject2Lua(L, std::make_shared<ByteArray>(std::move(bytes)));
        LuaDLL::lua_setglobal(L, name);
    }
};

TEST_F(ByteArrays, PropertiesGiveAnArrayOfBytesAndAStringOfThem)
{
    // The zero in the middle would cut a value handled as a C string, and 255 would come out
    // negative if a byte were read as signed.
    Publish("ba", LuaDLL::Bytes{97, 0, 255});
    Publish("empty", LuaDLL::Bytes{});
    const char* checks[] = {
        "local t = ba.bytes assert(#t == 3 and t[1] == 97 and t[2] == 0 and t[3] == 255 and math.type(t[3]) "
        "== "
        "'integer')",
        "assert(ba.string == 'a\\0\\255' and #ba.string == 3)",
        "assert(ba.bytes ~= ba.bytes)", // a new table each time
        "assert(next(empty.bytes) == nil and empty.string == '')",
    };
    for (const char* check : checks)
        EXPECT_EQ(Run(check), "ok") << check;
}

TEST_F(ByteArrays, ASelfThatIsNoByteArrayFailsWithItsTextAndATraceback)
{
    // With the class table as a global, the getters can be called with a dot and so be given any
    // value as self.
    LuaStatic::GetClassTable(L, TypeOf<ByteArray>());
    LuaDLL::lua_setglobal(L, "ByteArrayClass");
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<BridgeTests::TestHostObject>());
    LuaDLL::lua_setglobal(L, "other");
    struct Case
    {
        const char* call;
        const char* message;
    };
    for (const Case c :
         {Case{"ByteArrayClass.get_string(other)",
               "std::invalid_argument: ByteArray expected, got BridgeTests.TestHostObject\nstack traceback:"},
          Case{"ByteArrayClass.get_bytes(nil)", "std::invalid_argument: ByteArray expected, got nil\n"}})
    {
        const std::string error = Run(std::string("return ") + c.call);
        // A search limited to position 0 gives 0 only when the error starts with the message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.call << " -> " << error;
    }
}

} // namespace
