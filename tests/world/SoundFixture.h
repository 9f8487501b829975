// Shared set-up of the sound manager tests: the resource fixture (a pack of
// bundles, the task queue) under a manual clock whose frame length the test
// sets, a plain Lua state for end callbacks, and clips made in memory.
#pragma once

#include "tests/resources/ResourceFixture.h"

#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Clock.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "world/SoundCacheMan.h"

#include <memory>
#include <string>

class SoundFixture : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        auto clock = std::make_unique<Ostrel::ManualClock>(0.0f);
        m_clock = clock.get();
        Ostrel::Engine::Instance().SetClock(std::move(clock));
        wLua::L = std::make_unique<LuaState>();
        SoundOne::ResetQuiting();
        // The first frame is frame 1: the housekeeping's frame 60 is far.
        RunFrames(1);
    }

    void TearDown() override
    {
        ResourceFixture::TearDown();
        wLua::L.reset();
    }

    static lua_State* L() { return wLua::L->L(); }

    static Ostrel::AudioClip* Clip(const std::string& name, float length)
    {
        return Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AudioClip>(name, length));
    }

    // Runs frames of seconds each.
    void Advance(float seconds, int frames = 1)
    {
        m_clock->SetFrameDelta(seconds);
        RunFrames(frames);
        m_clock->SetFrameDelta(0.0f);
    }

    // A callback that stores its argument in the Lua global "ended".
    static std::shared_ptr<LuaRegistryRef> EndCallback()
    {
        LuaDLL::luaL_dostring(L(), "ended = 'none' return function(over) ended = tostring(over) end");
        return LuaRegistryRef::CreateRef(L());
    }

    static std::string Ended()
    {
        LuaDLL::lua_getglobal(L(), "ended");
        std::string text = LuaDLL::lua_isstring(L(), -1) ? *LuaDLL::lua_tostring(L(), -1) : "nil";
        LuaDLL::lua_pop(L(), 1);
        return text;
    }

    static SoundCacheMan* Man() { return SoundCacheMan::Instance(); }
    static int PoolSize() { return Man()->UnusedRoot()->ChildCount(); }

    Ostrel::ManualClock* m_clock = nullptr;
};
