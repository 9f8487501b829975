// The clip-event forwarders: Execute events of a playing clip reaching the
// listeners of onTrigger, and the sound handler's duplicate filter, its
// callback's arguments, and a callback that changes or destroys its
// handler during the call.
#include "AssistFixture.h"
#include "anim/AnimationEventTrigger.h"
#include "anim/AnimationSoundHandler.h"
#include "luabridge/LuaRegistryRef.h"
#include "platform/engine/Animation.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OstrelAssist::AnimationEventTrigger;
using OstrelAssist::AnimationSoundHandler;

namespace
{

// Steps the engine frame by frame and compares what listeners heard with an expected text. Clip
// events or direct calls reach a trigger or a sound handler; the handler calls a Lua function that
// appends to the global list heard, and Heard joins that list with commas. MakeHandler has to run
// before Heard, since it opens the Lua state and creates both the list and the model. Tests that
// loop over cases reset the engine first, so that frame numbers and scene objects start afresh.
class AnimationClipEventsTest : public AnimTesting::AssistFixture
{
protected:
    static void RunToFrame(int frame)
    {
        // Only moves forward: a frame already reached returns at once, which lets two sounds fall
        // in the same frame. Going back to a lower number takes an engine reset.
        while (Ostrel::Time::FrameCount() < frame)
            RunFrames(1);
    }
    // A handler on "Model" whose callback is the Lua function named
    // callback, its parameter the Lua value of parameter.
    AnimationSoundHandler* MakeHandler(const char* callback, const char* parameter)
    {
        lua_State* L = OpenLua();
        // Each entry has the form parameter|sound|object, such as 7|A|Model. The parameter goes
        // through tostring and the object is tested first, so a nil in either place is written as
        // nil instead of raising a Lua error.
        EXPECT_TRUE(wLua::L->DoString(R"(
            heard = {}
            function record(p, name, object)
                heard[#heard + 1] = tostring(p) .. "|" .. name .. "|" .. (object and object.name or "nil")
            end
        )",
                                      false));
        m_model = Ostrel::SceneObject::Create("Model");
        auto* handler = m_model->AddComponent<AnimationSoundHandler>();
        LuaStatic::AddValue(L, m_model);
        LuaDLL::lua_setglobal(L, "model");
        LuaDLL::lua_getglobal(L, callback);
        // CreateRef is given only the Lua state, so it must run while the callback is the value
        // just pushed, before the parameter chunk and its own push.
        auto callbackRef = LuaRegistryRef::CreateRef(L);
        EXPECT_TRUE(wLua::L->DoString(std::string("parameter = ") + parameter, false));
        LuaDLL::lua_getglobal(L, "parameter");
        handler->SetHandler(callbackRef, LuaRegistryRef::CreateRef(L));
        return handler;
    }
    static std::string Heard()
    {
        // The joining is done in Lua and read back through a global. An empty list gives an empty
        // text, so "nothing was reported" can be compared like any other result.
        EXPECT_TRUE(wLua::L->DoString("heardText = table.concat(heard, ',')", false));
        return Global("heardText");
    }
};

TEST_F(AnimationClipEventsTest, ExecuteEventsOfAPlayingClipReachTheTriggerListeners)
{
    auto* clip = Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AnimationClip>("wave", 1.0f));
    clip->AddEvent({0.2f, "Execute", "hand up"});
    clip->AddEvent({0.6f, "Execute", "hand down"});
    Ostrel::SceneObject* model = Ostrel::SceneObject::Create("Model");
    auto* player = model->AddComponent<Ostrel::Animation>();
    player->AddClip(clip);
    auto* trigger = model->AddComponent<AnimationEventTrigger>();
    std::vector<std::string> heard;
    trigger->Execute("before any listener"); // no event yet: nothing
    trigger->onTrigger().AddListener([&heard](const std::string& text) { heard.push_back(text); });
    ASSERT_TRUE(player->Play("wave"));
    // Three frames cover 0.75 s, past the events at 0.2 and 0.6 but short of the clip's end at
    // 1.0, so no loop can repeat them.
    RunFrames(3); // 0.25 s frames
    EXPECT_EQ(heard, (std::vector<std::string>{"hand up", "hand down"}));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(AnimationClipEventsTest, ASoundRepeatedWithinAFrameIsReportedOnce)
{
    struct Sound
    {
        int frame;
        const char* name;
    };
    struct Case
    {
        const char* what;
        std::vector<Sound> sounds;
        const char* heard;
    };
    // A sound is a duplicate when the same name was last heard at most one frame ago. In the
    // second case A at 11 is dropped although B came between, so more than the latest name has to
    // be remembered. In the third, A at 12 is two frames after A at 10 and is reported again.
    const Case cases[] = {
        {"same sound in 10, 11, 13", {{10, "A"}, {11, "A"}, {13, "A"}}, "7|A|Model,7|A|Model"},
        {"A, B, A in 10, 10, 11", {{10, "A"}, {10, "B"}, {11, "A"}}, "7|A|Model,7|B|Model"},
        {"A, B, A in 10, 11, 12", {{10, "A"}, {11, "B"}, {12, "A"}}, "7|A|Model,7|B|Model,7|A|Model"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ostrel::Engine::Instance().Reset();
        AnimationSoundHandler* handler = MakeHandler("record", "7");
        for (const Sound& sound : c.sounds)
        {
            RunToFrame(sound.frame);
            handler->OnAnimationSound(sound.name);
        }
        EXPECT_EQ(Heard(), c.heard);
    }
}

TEST_F(AnimationClipEventsTest, ClipSoundEventsReachTheCallbackWithANilParameter)
{
    // The chunk becomes "parameter = nil", so the reference is made from a pushed nil. The
    // callback must still get its three arguments in their places.
    AnimationSoundHandler* handler = MakeHandler("record", "nil");
    auto* clip = Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AnimationClip>("step", 1.0f));
    clip->AddEvent({0.1f, "OnAnimationSound", "foot"});
    auto* player = m_model->AddComponent<Ostrel::Animation>();
    player->AddClip(clip);
    ASSERT_TRUE(player->Play("step"));
    // One frame of 0.25 s passes the event at 0.1, which calls the handler's method by the event's
    // function name.
    RunFrames(1);
    EXPECT_EQ(Heard(), "nil|foot|Model");
    // With the flag off the clip keeps playing and its events keep arriving at 1.1 and 2.1 s, but
    // the Lua function is not called, so the heard text stays as it was.
    handler->m_functionEnabled = false;
    RunFrames(8); // two more loops, not reported
    EXPECT_EQ(Heard(), "nil|foot|Model");
    EXPECT_EQ(handler->m_lastSound_1_name, "foot");
}

TEST_F(AnimationClipEventsTest, RecordSoundAloneMakesTheNextEventADuplicate)
{
    AnimationSoundHandler* handler = MakeHandler("record", "1");
    RunToFrame(4);
    // RecordSound stores the name and the frame without calling Lua. The event that follows in
    // frame 4 finds its own name there and is filtered out.
    handler->RecordSound("A");
    handler->OnAnimationSound("A");
    EXPECT_EQ(Heard(), "");
    EXPECT_EQ(handler->m_lastSound_1_frame, 4);
}

TEST_F(AnimationClipEventsTest, ACallbackMayClearReplaceOrDestroyItsHandler)
{
    struct Case
    {
        const char* what;
        const char* callback;
        const char* heard;
        bool survives;
    };
    // Each callback changes the handler that is in the middle of calling it. The third argument is
    // the model, so destroying it takes the handler component along.
    const Case cases[] = {
        {"clears", "function(p, name, object) heard[#heard + 1] = name; handler:ClearHandler() end", "A",
         true},
        {"replaces",
         "function(p, name, object) heard[#heard + 1] = name; "
         "handler:SetHandler(function(_, n) heard[#heard + 1] = 'new ' .. n end, nil) end",
         "A,new B", true},
        {"destroys",
         "function(p, name, object) heard[#heard + 1] = name; "
         "package.loaded['Ostrel.Object'].DestroyImmediate(object) end",
         "A", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ostrel::Engine::Instance().Reset();
        AnimationSoundHandler* handler = MakeHandler("record", "nil");
        lua_State* L = wLua::Current();
        LuaStatic::AddValue(L, handler);
        LuaDLL::lua_setglobal(L, "handler");
        ASSERT_TRUE(wLua::L->DoString(std::string("callback = ") + c.callback, false));
        LuaDLL::lua_getglobal(L, "callback");
        // Replaces the record callback that MakeHandler installed. These callbacks reach the
        // handler through the Lua global set above, which is why that global must exist before the
        // sound is raised.
        handler->SetHandler(LuaRegistryRef::CreateRef(L), nullptr);
        // The raw pointer dangles once the model is destroyed; the handle then gives null, so
        // survival can be tested without touching freed memory.
        const Ostrel::Handle<AnimationSoundHandler> alive(handler);
        RunToFrame(2);
        handler->OnAnimationSound("A");
        ASSERT_EQ(alive.Get() != nullptr, c.survives);
        if (c.survives)
        {
            EXPECT_EQ(handler->m_lastSound_1_name, "A") << "recorded after the call";
            RunToFrame(5);
            // B shows which callback is left: after a clear nothing is added and the text stays A,
            // after a replacement the new function adds "new B".
            handler->OnAnimationSound("B");
        }
        EXPECT_EQ(Heard(), c.heard);
        const std::vector<std::string> warnings = Warnings();
        for (const std::string& w : warnings)
            ADD_FAILURE() << w;
    }
}

} // namespace
