// The animation assists as scripts use them: a clip event heard through
// onTrigger, a sound callback with its parameter set and cleared, and the
// clip table's lookups with their output values.
#include "AssistFixture.h"
#include "anim/AnimationClipList.h"
#include "anim/AnimationEventTrigger.h"
#include "anim/AnimationSoundHandler.h"
#include "platform/engine/Animation.h"
#include "platform/engine/AssetStore.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks the animation components from the script side, with Lua chunks acting on components that
// the tests publish as globals. Each test opens Lua, creates the model, adds the component under
// test and sets its global before the first chunk names it. The event tests then play a clip and
// run frames to make its event fire. Chunks leave their findings in Lua globals, which the C++
// side reads back and compares as strings.
class AnimationAssistsLuaTest : public AnimTesting::AssistFixture
{
protected:
    // "Model" playing a 1 s clip with an event at 0.1 s calling method with
    // text.
    void PlayClipWithEvent(const std::string& method, const std::string& text)
    {
        auto* clip =
            Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AnimationClip>("act", 1.0f));
        clip->AddEvent({0.1f, method, text});
        auto* player = m_model->AddComponent<Ostrel::Animation>();
        player->AddClip(clip);
        ASSERT_TRUE(player->Play("act"));
    }
    template <class T> static void SetGlobal(const char* name, T* object)
    {
        // The object is pushed first, and lua_setglobal then takes it off the stack under the
        // given name.
        LuaStatic::AddValue(wLua::Current(), object);
        LuaDLL::lua_setglobal(wLua::Current(), name);
    }
    static bool Run(const std::string& chunk) { return wLua::L->DoString(chunk, false); }
};

TEST_F(AnimationAssistsLuaTest, AClipEventReachesAnOnTriggerListenerWithItsString)
{
    OpenLua();
    m_model = Ostrel::SceneObject::Create("Model");
    SetGlobal("trigger", m_model->AddComponent<OstrelAssist::AnimationEventTrigger>());
    ASSERT_TRUE(Run("got = {} trigger:AddOstrelEventListener(trigger.onTrigger, "
                    "function(text) got[#got + 1] = text end)"));
    // Played only after the listener is attached, so the event has someone to hear it.
    PlayClipWithEvent("Execute", "swing");
    // The expected text needs this one frame to carry the clip past 0.1 s, but not on to a second
    // pass of the event.
    RunFrames(1);
    // Calling the method directly takes the same route to the listener, so its text lands after
    // the clip's.
    ASSERT_TRUE(Run("trigger:Execute('by script') result = table.concat(got, ',')"));
    EXPECT_EQ(Global("result"), "swing,by script");
}

TEST_F(AnimationAssistsLuaTest, ASoundCallbackTakesItsParameterUntilCleared)
{
    OpenLua();
    m_model = Ostrel::SceneObject::Create("Model");
    SetGlobal("sound", m_model->AddComponent<OstrelAssist::AnimationSoundHandler>());
    // The weak table does not keep the parameter alive, and the local ends with the chunk, so
    // afterwards only the sound handler can hold it. The handler function receives it as p and
    // does not capture it. The call with 5 must fail and also leave the first handler in place,
    // which the later result confirms.
    ASSERT_TRUE(Run(R"(
        heard = {}
        local parameter = { tag = "hero" }
        weak = setmetatable({ parameter }, { __mode = "v" })
        sound:SetHandler(function(p, name, object)
            heard[#heard + 1] = p.tag .. ":" .. name .. ":" .. object.name
        end, parameter)
        local ok, err = pcall(sound.SetHandler, sound, 5)
        badCallback = tostring(err)
    )"));
    EXPECT_NE(Global("badCallback").find("function expected"), std::string::npos) << Global("badCallback");
    PlayClipWithEvent("OnAnimationSound", "step");
    RunFrames(1);
    // The handler is cleared before the collections; weak[1] turns nil only if nothing else still
    // refers to the parameter.
    ASSERT_TRUE(Run("sound:ClearHandler() collectgarbage() collectgarbage() "
                    "released = tostring(weak[1] == nil) result = table.concat(heard, ',')"));
    // The three parts are the parameter's tag, the event's text and the name of the object that
    // played the clip.
    EXPECT_EQ(Global("result"), "hero:step:Model");
    EXPECT_EQ(Global("released"), "true") << "the parameter's reference is released";
    RunFrames(8); // the clip loops: its event comes again, with no handler
    ASSERT_TRUE(Run("result = table.concat(heard, ',') enabled = tostring(sound.functionEnabled)"));
    EXPECT_EQ(Global("result"), "hero:step:Model");
    // Clearing the handler leaves the component itself enabled.
    EXPECT_EQ(Global("enabled"), "true");
}

TEST_F(AnimationAssistsLuaTest, TheClipTableAnswersWithItsOutputValues)
{
    OpenLua();
    m_model = Ostrel::SceneObject::Create("Model");
    auto* list = m_model->AddComponent<OstrelAssist::AnimationClipList>();
    list->m_ClipPaths = {{"walk", "anim/walk.anim", 1.5f, true}};
    SetGlobal("list", list);
    // Booleans and nil go through tostring because table.concat takes only strings and numbers.
    // The brackets make the empty path of the missing entry visible, as "[]".
    ASSERT_TRUE(Run(R"(
        local found, path, length, loop = list:FindPathInfo("walk")
        local missing = table.pack(list:FindPathInfo("run"))
        local clip, clipPath = list:FindClipOrPath("walk")
        result = table.concat({ tostring(found), path, tostring(length), tostring(loop),
            tostring(missing[1]), "[" .. missing[2] .. "]", tostring(clip), clipPath,
            tostring(list.animationClipCacheKey) }, " ")
    )"));
    // The nil before the second path shows that FindClipOrPath returned no clip for "walk", only
    // where to find it. The length 1.5 is exact in binary, so it prints without stray digits.
    EXPECT_EQ(Global("result"), "true anim/walk.anim 1.5 true false [] nil anim/walk.anim -1");
}

} // namespace
