// Sprite names and sprites of an atlas as Lua tables.
#include "luabridge/SpriteAtlasLuaFunctions.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaStatic.h"
#include "platform/base/Utf16Codec.h"
#include "platform/engine/Assets.h"
#include "util/ArgumentErrors.h"

#include <cstddef>
#include <vector>

namespace
{

// Turns a sprite atlas into Lua tables. Both bound functions start with NamedCopies, which fetches
// the atlas's sprite copies and shortens each name; GetSpriteNames then destroys the copies and
// returns strings, while GetSprites hands the copies themselves to Lua. Names are cut in UTF-16
// code units, so they are converted from UTF-8 and back.
constexpr std::size_t kCopySuffixLength = 7;

// The atlas's copies with their short names, every name made before Lua
// sees any of them.
std::vector<std::pair<std::string, Ostrel::Sprite*>> NamedCopies(lua_State* L)
{
    Ostrel::SpriteAtlas& atlas = LuaStatic::CheckRequiredObj<Ostrel::SpriteAtlas>(L, 1);
    const std::vector<Ostrel::Sprite*> copies = atlas.GetSprites();
    std::vector<std::pair<std::string, Ostrel::Sprite*>> named;
    named.reserve(copies.size());
    try
    {
        // A short name throws in the middle of this loop. The handler then destroys every copy,
        // named or not, because the caller never receives the list.
        for (Ostrel::Sprite* copy : copies)
            named.emplace_back(SpriteAtlasLuaFunctions::ShortSpriteName(copy->Name()), copy);
    }
    catch (...)
    {
        for (Ostrel::Sprite* copy : copies)
            Ostrel::DestroyImmediate(copy, true);
        throw;
    }
    return named;
}

} // namespace

std::string SpriteAtlasLuaFunctions::ShortSpriteName(const std::string& copyName)
{
    const std::u16string units = Utf16Codec::FromUtf8(copyName);
    // Keeps the unsigned subtraction below from wrapping. A name of 11 units keeps its first 4,
    // and one of exactly 7 becomes empty.
    if (units.size() < kCopySuffixLength)
        throw ArgumentOutOfRangeException("length", "Length cannot be less than zero.");
    return Utf16Codec::ToUtf8(std::u16string_view(units).substr(0, units.size() - kCopySuffixLength));
}

int SpriteAtlasLuaFunctions::GetSpriteNames(lua_State* L)
{
    const auto named = NamedCopies(L);
    // Only the names leave: the copies go at once.
    for (const auto& entry : named)
        Ostrel::DestroyImmediate(entry.second, true);
    LuaDLL::lua_createtable(L, static_cast<int>(named.size()), 0);
    for (std::size_t i = 0; i < named.size(); ++i)
    {
        LuaDLL::lua_pushlstring(L, named[i].first.data(), static_cast<int>(named[i].first.size()));
        // Lua arrays start at 1, so entry 0 goes to slot 1; the table lies at -2, beneath the
        // string just pushed.
        LuaDLL::lua_rawseti(L, -2, static_cast<std::int64_t>(i + 1));
    }
    return 1;
}

int SpriteAtlasLuaFunctions::GetSprites(lua_State* L)
{
    const auto named = NamedCopies(L);
    LuaDLL::lua_createtable(L, 0, static_cast<int>(named.size()));
    for (const auto& [name, copy] : named)
    {
        LuaDLL::lua_pushlstring(L, name.data(), static_cast<int>(name.size()));
        LuaStatic::AddSceneObject2Lua(L, copy);
        LuaDLL::lua_rawset(L, -3);
    }
    return 1;
}
