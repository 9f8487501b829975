// The core functions of the "GameUtil" library and its registered functions
// without effect.
#include "host/EntryPoint.h"
#include "luabridge/HostValue.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/reflection/HostTypeObject.h"
#include "net/vexo/Random.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/services/DeviceServices.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"

#include <nettle/md5.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <thread>

using GameLuaConventions::RequireEntry;

namespace
{

// The host type of argument 2: a type name through the mapper, or a type
// handle.
const HostType& TypeArgument(lua_State* L)
{
    // Only a real Lua string is taken as a type name. lua_type is used instead of lua_isstring,
    // which also accepts numbers, so a number goes on to the type handle check below.
    if (LuaDLL::lua_type(L, 2) == LUA_TSTRING)
        return *LuaStringToTypeMapper::RequireTypeByName(*LuaDLL::lua_tostring(L, 2));
    return LuaStatic::CheckRequiredObj<HostTypeObject>(L, 2).Type();
}

} // namespace

// Blocks the calling thread for the whole time, so the script and whatever else runs on that
// thread wait until it is over.
int GameLuaInterface::Sleep(lua_State* L)
{
    const double seconds = LuaDLL::luaL_checknumber(L, 1);
    // Rounded to whole milliseconds; NaN, negative times and times beyond a
    // 32-bit count of milliseconds are refused.
    const double ms = std::round(seconds * 1000.0);
    // The range test is negated so that NaN, which fails both comparisons, ends in the throw. The
    // test sees the rounded value: 2147483.647 seconds gives 2147483647 ms and passes, and 0.0004
    // seconds gives 0 ms and passes too.
    if (!(ms >= 0.0 && ms <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        throw LuaArgError(1, "time must be between 0 and 2147483.647 seconds");
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
    return 0;
}

int GameLuaInterface::RestartGame(lua_State*)
{
    RequireEntry().RestartGame();
    return 0;
}

int GameLuaInterface::StopGame(lua_State*)
{
    RequireEntry().StopGame();
    return 0;
}

// Answers false, without an error, for a value that holds no object reference or whose object
// yields no type. The type argument is resolved first, so it is checked even then.
int GameLuaInterface::IsInstanceOfType(lua_State* L)
{
    const HostValue value = LuaStatic::CheckObj<HostValue>(L, 1);
    const HostType& type = TypeArgument(L);
    const ObjectRef* object = value.TryGet<ObjectRef>();
    // A null type stands for "no object to ask" and is turned into false by the test below.
    const HostType* own = object != nullptr ? object->DynamicType(HostTypeOf<HostObject>::info) : nullptr;
    LuaDLL::lua_pushboolean(L, own != nullptr && own->IsSubtypeOf(type));
    return 1;
}

int GameLuaInterface::NewGUID(lua_State* L)
{
    VEXO::Common::Octets random(16);
    VEXO::Common::Security::Random().Update(random);
    // Fetched after Update, so the pointer refers to the filled buffer. It is valid only while the
    // octets live and keep their size.
    const std::uint8_t* b = random.buffer()->data();
    // Version 4, variant 1, as a random GUID is formed.
    const std::uint8_t version = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    // Byte 6 keeps its low four bits and byte 8 its low six, which leaves 122 random bits. For
    // example, 0xA7 in byte 6 becomes 0x47, and 0xFF in byte 8 becomes 0xBF.
    const std::uint8_t variant = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    // Room for 32 hex digits, four hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], version, b[7], variant, b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15]);
    LuaDLL::lua_pushstring(L, text);
    return 1;
}

int GameLuaInterface::ReleaseAll(lua_State*)
{
    EntryPoint::SetReleaseAllFlag();
    return 0;
}

// Derives the seed from the wall clock and the device identifier, so devices with different
// identifiers hash different text even at the same moment. Equal text gives an equal seed.
int GameLuaInterface::GenRandomSeed(lua_State* L)
{
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    char number[32];
    // Fifteen significant digits leave five decimals beside a ten-digit count of seconds, so the
    // text changes in steps of about 10 microseconds.
    std::snprintf(number, sizeof number, "%.15g", now);
    const std::string text = std::string(number) + "," + DeviceServices::DeviceUniqueIdentifier();
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    // Puts the first four digest bytes together with the lowest first, whatever the byte order of
    // the machine. Each byte is widened before its shift so that the top one cannot run into the
    // sign bit of an int.
    const std::uint32_t seed =
        static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
        static_cast<std::uint32_t>(digest[2]) << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
    // Clearing the top bit keeps the seed from 0 to 2147483647, so it is not negative as a signed
    // 32-bit integer. Bytes 01 02 03 84 give 0x84030201 and then 0x04030201.
    LuaDLL::lua_pushinteger(L, seed & 0x7fffffffu);
    return 1;
}

int GameLuaInterface::Go(lua_State* L)
{
    const HostValue value = LuaStatic::GetValue(L, 1);
    const ObjectRef* object = value.TryGet<ObjectRef>();
    // The cast gives null for another kind of engine object as well as for a null pointer, so the
    // one test below covers each of these cases.
    auto* sceneObject =
        object != nullptr ? dynamic_cast<Ostrel::SceneObject*>(object->GetEngineObject()) : nullptr;
    if (sceneObject == nullptr)
        throw std::invalid_argument("Go: a scene object expected");
    Ostrel::Transform* transform = sceneObject->GetTransform();
    // The step is added to the present position, so calls add up: five of them move the object by
    // 1.0 along x.
    transform->SetPosition(transform->Position() + Ostrel::Vector3{0.2f, 0.0f, 0.0f});
    return 0;
}

int GameLuaInterface::AvoidStripping(lua_State*)
{
    return 0;
}

// Reads its arguments only when their types fit and drops the values, so a call with missing or
// wrong arguments raises no error here.
int GameLuaInterface::PauseTrigger(lua_State* L)
{
    if (LuaDLL::lua_isnumber(L, 1))
        (void)LuaDLL::lua_tointeger(L, 1);
    if (LuaDLL::lua_type(L, 2) == LUA_TSTRING)
        (void)LuaDLL::lua_tostring(L, 2);
    return 0;
}

int GameLuaInterface::SetProgress(lua_State*)
{
    return 0;
}

int GameLuaInterface::BeginSample(lua_State* L)
{
    (void)LuaDLL::lua_tostring(L, 1);
    return 0;
}

int GameLuaInterface::EndSample(lua_State*)
{
    return 0;
}

int GameLuaInterface::UIReleaseInactive(lua_State*)
{
    return 0;
}

int GameLuaInterface::ShouldNotPlaySoundInChildren(lua_State*)
{
    return 0;
}

// Pushes two zeros so that a script assigning two results gets numbers and not nil.
int GameLuaInterface::GetStringCacheSize(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, 0);
    LuaDLL::lua_pushinteger(L, 0);
    return 2;
}

// The answer is false whatever the argument, which tells the script that nothing was changed.
int GameLuaInterface::SetWindowResizability(lua_State* L)
{
    (void)LuaDLL::lua_toboolean(L, 1);
    LuaDLL::lua_pushboolean(L, false);
    return 1;
}

// Both arguments must be strings or numbers, or the check raises a Lua error, even though the
// values are not used.
int GameLuaInterface::VantixAddSceneData(lua_State* L)
{
    (void)LuaDLL::luaL_checkstring(L, 1);
    (void)LuaDLL::luaL_checkstring(L, 2);
    return 0;
}
