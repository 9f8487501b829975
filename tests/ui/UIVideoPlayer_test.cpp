// The UI video player over the recording engine player, driven from Lua: the
// player's settings at creation, the address and audio routing of Play, Lua
// callbacks through PlayWithCallbacks (called once each, without arguments,
// released when used, when refused and when stopped), a callback that raises
// or destroys the player, looping, the error text, disabling, and references
// of a Lua state that has been replaced, and the settings of an object
// template.
#include "luabridge/BridgeFixture.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/VideoPlayer.h"
#include "ui/UIVideoPlayer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Ostrel;
using Ostrel::UI::UIVideoPlayer;

// Fixture with one enabled player on an active object, known to Lua as player and obj. No video is
// decoded: the tests raise the prepared, end and error events on the engine player by hand, and so
// decide when and in what order they arrive.
class UIVideoPlayerTest : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        Application::SetStreamingAssetsPath("/data/streaming");
        m_obj = SceneObject::Create("Video", TransformKind::RectLayout);
        m_player = m_obj->AddComponent<UIVideoPlayer>();
        m_player->videoName = "cg.mp4";
        Publish("player", m_player);
        Publish("obj", m_obj);
        // This recorder logs its name and the number of arguments, so "p/0" means p was called
        // with none. The table held has weak values: a function in it survives a collection only
        // while something else, here the player's reference, still holds it.
        ASSERT_EQ(Run("log = {} function rec(name) return function(...) "
                      "log[#log + 1] = name .. '/' .. select('#', ...) end end "
                      "held = setmetatable({}, {__mode = 'v'})"),
                  "ok");
    }

    void TearDown() override
    {
        // The application paths are set through static calls and outlast the fixture object, so
        // they are set anew before the base is torn down.
        Application::SetRootFolder(".");
        BridgeFixtureBase::TearDown();
    }

    // AddSceneObject2Lua leaves the object on the Lua stack and lua_setglobal takes it off again,
    // so the stack height is unchanged.
    template <class T> void Publish(const char* name, T* object)
    {
        LuaStatic::AddSceneObject2Lua(L, object);
        LuaDLL::lua_setglobal(L, name);
    }

    std::string Log()
    {
        Eval("table.concat(log, ', ')");
        // Copied before the pop, after which Lua may free the string.
        std::string text = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        EXPECT_EQ(Run("log = {}"), "ok");
        return text;
    }

    // How many of the functions put in the weak table "held" are still
    // reachable after a full collection.
    int HeldCount()
    {
        // Weak entries vanish during a collection, not when the last reference goes, so the count
        // means nothing without this call.
        FullCollect();
        // Counts with pairs because collected entries leave gaps: with p gone and f still at index
        // 2, the length operator could give 0 or 2.
        Eval("(function() local n = 0 for _ in pairs(held) do n = n + 1 end return n end)()");
        const auto n = static_cast<int>(LuaDLL::lua_tointeger(L, -1));
        LuaDLL::lua_pop(L, 1);
        return n;
    }

    // PlayWithCallbacks with two recording functions named prefix .. "p"
    // and prefix .. "f", kept only weakly by the test.
    void PlayWithRecorders(const std::string& prefix)
    {
        // Both locals end with the chunk, so afterwards the references made by PlayWithCallbacks
        // are what keeps the two functions alive. A failed ASSERT here leaves this helper but not
        // the test that called it.
        ASSERT_EQ(Run("local p, f = rec('" + prefix + "p'), rec('" + prefix +
                      "f') held[#held + 1] = p held[#held + 1] = f player:PlayWithCallbacks(p, f)"),
                  "ok");
    }

    // Reads through m_player at each call, so it must not be used after the player has been
    // destroyed.
    VideoPlayer& Engine() const { return *m_player->GetVideoPlayer(); }
    UI::RawImage& Image() const { return *m_obj->GetComponent<UI::RawImage>(); }

    SceneObject* m_obj = nullptr;
    UIVideoPlayer* m_player = nullptr;
};

TEST_F(UIVideoPlayerTest, CreationSetsUpTheEnginePlayerAndKeepsAnExistingRawImage)
{
    VideoPlayer& engine = Engine();
    EXPECT_EQ(engine.AudioOutputMode(), VideoAudioOutputMode::AudioSource);
    EXPECT_EQ(engine.AspectRatio(), VideoAspectRatio::FitInside);
    EXPECT_FALSE(engine.PlayOnAwake());
    EXPECT_FALSE(engine.WaitForFirstFrame());
    EXPECT_EQ(engine.PlaybackSpeed(), 1.0f);
    EXPECT_EQ(engine.RenderMode(), VideoRenderMode::APIOnly);
    EXPECT_FALSE(engine.IsPlaying());
    EXPECT_NE(m_player->GetAudioSource(), nullptr);
    // The object was created without a RawImage, so this one was added by the player. The second
    // object below has its own, which must be kept and not doubled.
    EXPECT_EQ(m_obj->GetComponents<UI::RawImage>().size(), 1u);

    SceneObject* other = SceneObject::Create("Other", TransformKind::RectLayout);
    UI::RawImage* own = other->AddComponent<UI::RawImage>();
    other->AddComponent<UIVideoPlayer>();
    EXPECT_EQ(other->GetComponents<UI::RawImage>().size(), 1u);
    EXPECT_EQ(other->GetComponent<UI::RawImage>(), own);
}

TEST_F(UIVideoPlayerTest, TemplatesFromBundlesGiveTheNameAndTheLooping)
{
    // The template names its components by string, so the types have to be registered before it is
    // instantiated.
    UI::UIPackage::Register();
    UIVideoPlayer::RegisterTemplateType();
    BundleBody body{"videos", false, {}, 0};
    BundleAssetRecord record;
    record.kind = AssetKind::ObjectTemplate;
    record.name = "intro";
    record.nodes.resize(1);
    record.nodes[0].rect = true;
    // Template values are text: "true" has to arrive as the bool isLoop. The RawImage is listed
    // before the player, which must then find it and not add another.
    record.nodes[0].components = {{"RawImage", {}},
                                  {"UIVideoPlayer", {{"videoName", "logo.mp4"}, {"isLoop", "true"}}}};
    body.assets.push_back(record);
    // The body is written out and read back, so the values pass through the real bundle format.
    AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body));
    ASSERT_NE(bundle, nullptr);
    SceneObject* tree = Instantiate(static_cast<ObjectTemplate*>(bundle->LoadAllAssets().at(0)));
    ASSERT_NE(tree, nullptr);
    auto* player = tree->GetComponent<UIVideoPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->videoName, "logo.mp4");
    EXPECT_TRUE(player->isLoop);
    EXPECT_EQ(tree->GetComponents<UI::RawImage>().size(), 1u);
    player->Play();
    EXPECT_EQ(player->GetVideoPlayer()->Url(), "/data/streaming/logo.mp4");
    EXPECT_TRUE(player->GetVideoPlayer()->IsLooping());
}

TEST_F(UIVideoPlayerTest, PlayRecordsTheAddressAndRoutesOneTrackToTheAudioSource)
{
    // A plain name such as logo.mp4 is put behind the streaming assets path. A name that contains
    // a slash, be it a relative path or a full URL, goes through unchanged, and so does cg.mp4
    // although it has no slash.
    const struct
    {
        const char* videoName;
        bool loop;
        const char* url;
    } cases[] = {
        {"logo.mp4", false, "/data/streaming/logo.mp4"},
        {"cg.mp4", true, "cg.mp4"},
        {"movies/logo.mp4", false, "movies/logo.mp4"},
        {"http://127.0.0.1:1/never-opened.mp4", false, "http://127.0.0.1:1/never-opened.mp4"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(Run(std::string("player.videoName = '") + c.videoName +
                      "' player.isLoop = " + (c.loop ? "true" : "false") + " player:Play()"),
                  "ok");
        VideoPlayer& engine = Engine();
        EXPECT_EQ(engine.Url(), c.url) << c.videoName;
        EXPECT_EQ(engine.IsLooping(), c.loop) << c.videoName;
        EXPECT_TRUE(engine.IsPlaying()) << c.videoName;
        // Play starts the engine player before anything is prepared. The prepared state comes with
        // a later event, which this test does not raise.
        EXPECT_FALSE(engine.IsPrepared()) << c.videoName;
        EXPECT_EQ(engine.ControlledAudioTrackCount(), 1);
        EXPECT_TRUE(engine.IsAudioTrackEnabled(0));
        EXPECT_EQ(engine.GetTargetAudioSource(0), m_player->GetAudioSource());
        EXPECT_FALSE(engine.GetDirectAudioMute(0));
        EXPECT_EQ(engine.GetDirectAudioVolume(0), 1.0f);
        EXPECT_TRUE(m_player->IsStarted());
        // A player that has started ignores another Play, so without this Stop the next case would
        // still show the old address.
        ASSERT_EQ(Run("player:Stop()"), "ok");
        EXPECT_FALSE(engine.IsPlaying()) << c.videoName;
        EXPECT_FALSE(m_player->IsStarted());
    }
}

TEST_F(UIVideoPlayerTest, CallbacksThroughPlayWithCallbacksRunOnceEachWithoutArguments)
{
    PlayWithRecorders("");
    EXPECT_EQ(HeldCount(), 2);
    // The prepared event brings a texture into being. The player puts it on the image, calls p and
    // releases its reference, so of the two functions only f is still held.
    Engine().RaisePrepared(64, 32);
    EXPECT_EQ(Log(), "p/0");
    ASSERT_NE(Engine().Texture(), nullptr);
    EXPECT_EQ(Image().GetTexture(), Engine().Texture());
    EXPECT_EQ(HeldCount(), 1);
    // A second prepared event finds no callback any more.
    Engine().RaisePrepared(64, 32);
    EXPECT_EQ(Log(), "");
    // The end without looping does three things: it calls f, releases it, and stops the player,
    // which also takes the texture off the image.
    Engine().RaiseEndReached();
    EXPECT_EQ(Log(), "f/0");
    EXPECT_EQ(HeldCount(), 0);
    EXPECT_FALSE(m_player->IsStarted());
    EXPECT_FALSE(Engine().IsPlaying());
    EXPECT_EQ(Image().GetTexture(), nullptr);
    EXPECT_EQ(CountLogs(LogType::Error), 0) << (m_logs.empty() ? "" : m_logs.back().second);
    // Stopped, it plays again.
    PlayWithRecorders("again ");
    EXPECT_TRUE(m_player->IsStarted());
    Engine().RaisePrepared(8, 8);
    EXPECT_EQ(Log(), "again p/0");
}

// The second call is ignored while the first is running, but its two functions already have
// references. These must be released at once: the count is 2 and not 4, and the later events reach
// the first pair.
TEST_F(UIVideoPlayerTest, PlayTwiceInARowPlaysOnceAndDropsTheSecondCallbacks)
{
    PlayWithRecorders("first ");
    PlayWithRecorders("second ");
    EXPECT_EQ(HeldCount(), 2);
    Engine().RaisePrepared(4, 4);
    Engine().RaiseEndReached();
    EXPECT_EQ(Log(), "first p/0, first f/0");
    EXPECT_EQ(HeldCount(), 0);
}

TEST_F(UIVideoPlayerTest, PlayIsRefusedWhileDisabledOrInactiveAndHoldsNothing)
{
    const struct
    {
        const char* name;
        bool disable;
    } cases[] = {{"disabled", true}, {"inactive", false}};
    for (const auto& c : cases)
    {
        if (c.disable)
            m_player->SetEnabled(false);
        else
            m_obj->SetActive(false);
        // The call is refused, yet references to both functions were made on the way. The count of
        // 0 shows that a refusal gives them back.
        PlayWithRecorders(c.name);
        EXPECT_FALSE(m_player->IsStarted()) << c.name;
        EXPECT_FALSE(Engine().IsPlaying()) << c.name;
        EXPECT_EQ(HeldCount(), 0) << c.name;
        // Both switches are set back whichever one was used, so the next pass starts with a player
        // that can play.
        m_player->SetEnabled(true);
        m_obj->SetActive(true);
    }
}

TEST_F(UIVideoPlayerTest, LoopingIgnoresTheEndAndStopReleasesTheCallbacks)
{
    ASSERT_EQ(Run("player.isLoop = true"), "ok");
    PlayWithRecorders("");
    Engine().RaisePrepared(4, 4);
    // While looping, the end event neither calls f nor stops the player. The reference to f is
    // kept, so one function is held until Stop releases it without a call.
    Engine().RaiseEndReached();
    Engine().RaiseEndReached();
    EXPECT_EQ(Log(), "p/0");
    EXPECT_TRUE(m_player->IsStarted());
    EXPECT_TRUE(Engine().IsPlaying());
    EXPECT_EQ(HeldCount(), 1);
    ASSERT_EQ(Run("player:Stop()"), "ok");
    EXPECT_EQ(HeldCount(), 0);
    EXPECT_EQ(Image().GetTexture(), nullptr);
    Engine().RaiseEndReached();
    EXPECT_EQ(Log(), "");
}

// Switching off the component and deactivating its object must both act like Stop: f is released
// and not called. If the first pass did call it, the second pass would find an extra "f/0" in its
// log.
TEST_F(UIVideoPlayerTest, DisablingOrDeactivatingStops)
{
    for (const bool disable : {true, false})
    {
        PlayWithRecorders("");
        Engine().RaisePrepared(4, 4);
        EXPECT_EQ(Log(), "p/0");
        if (disable)
            m_player->SetEnabled(false);
        else
            m_obj->SetActive(false);
        EXPECT_FALSE(m_player->IsStarted()) << disable;
        EXPECT_FALSE(Engine().IsPlaying()) << disable;
        EXPECT_EQ(Image().GetTexture(), nullptr) << disable;
        EXPECT_EQ(HeldCount(), 0) << disable;
        m_player->SetEnabled(true);
        m_obj->SetActive(true);
    }
}

TEST_F(UIVideoPlayerTest, TheVideoErrorTextNamesTheMessageAndTheAddressAndStops)
{
    ASSERT_EQ(Run("player.videoName = 'logo.mp4'"), "ok");
    PlayWithRecorders("");
    // The error comes before the prepared event, so both callbacks are still held. Both are
    // released without a call, and the events raised afterwards find nothing to run.
    Engine().RaiseError("Cannot read file.");
    EXPECT_TRUE(
        Logged(LogType::Warning,
               "UIVideoPlayer error: Cannot read file.\nWhen playing video: /data/streaming/logo.mp4"));
    EXPECT_FALSE(m_player->IsStarted());
    EXPECT_FALSE(Engine().IsPlaying());
    EXPECT_EQ(HeldCount(), 0);
    Engine().RaisePrepared(4, 4);
    Engine().RaiseEndReached();
    EXPECT_EQ(Log(), "");
}

TEST_F(UIVideoPlayerTest, ACallbackThatRaisesIsLoggedAndThePlayerGoesOn)
{
    ASSERT_EQ(Run("held[1] = function() error('prepared broke') end "
                  "held[2] = function() log[#log + 1] = 'finished' end "
                  "player:PlayWithCallbacks(held[1], held[2])"),
              "ok");
    Engine().RaisePrepared(4, 4);
    EXPECT_TRUE(Logged(LogType::Error, "prepared broke"));
    EXPECT_TRUE(m_player->IsStarted());
    // The failing callback must not cost the rest of the prepared step: the image shows the
    // texture, and the finished callback still runs at the end.
    EXPECT_EQ(Image().GetTexture(), Engine().Texture());
    Engine().RaiseEndReached();
    EXPECT_EQ(Log(), "finished");
    EXPECT_FALSE(m_player->IsStarted());
    // Nil callbacks are references to nil: calling one is a logged error too.
    m_logs.clear();
    ASSERT_EQ(Run("player:PlayWithCallbacks(nil, nil)"), "ok");
    Engine().RaisePrepared(4, 4);
    EXPECT_EQ(CountLogs(LogType::Error), 1);
    EXPECT_TRUE(m_player->IsStarted());
}

TEST_F(UIVideoPlayerTest, AFinishedCallbackMayDestroyThePlayer)
{
    ASSERT_EQ(Run("player:PlayWithCallbacks(nil, function() SceneObject.DestroyImmediate(obj) log[1] = "
                  "'gone' end)"),
              "ok");
    // The callback destroys the object while the player is still inside its end handling, so
    // nothing after the call may touch the player's members. "gone" is written after the
    // destruction, which shows that the Lua function ran to its end. From here on m_obj and
    // m_player dangle.
    Engine().RaiseEndReached();
    EXPECT_EQ(Log(), "gone") << (m_logs.empty() ? "" : m_logs.back().second);
    EXPECT_EQ(SceneObject::Find("Video"), nullptr);
}

TEST_F(UIVideoPlayerTest, PlayWithCallbacksRefusesAMissingPlayer)
{
    // The first chunk passes no player and the second an object of the wrong type. Both must raise
    // a Lua error, as must the call on a destroyed player below.
    for (const char* chunk : {"UIVideoPlayer.PlayWithCallbacks(nil, print, print)",
                              "UIVideoPlayer.PlayWithCallbacks(obj, print, print)"})
        EXPECT_NE(Run(chunk), "ok") << chunk;
    Object::DestroyImmediate(m_obj);
    EXPECT_NE(Run("player:PlayWithCallbacks(print, print)"), "ok");
}

// Play_2 takes raw reference numbers. Slots 1 and 2 of the Lua registry hold the main thread and
// the globals, so calling or releasing them as callbacks would damage the state. Such numbers
// count as no callback: the player starts, and the prepared event logs no error, unlike a
// reference to nil.
TEST_F(UIVideoPlayerTest, NumbersThatCanBeNoReferenceLeaveTheRegistryAlone)
{
    for (const char* chunk : {"player:Play_2(1, 2)", "player:Play_2(0, -7)"})
    {
        ASSERT_EQ(Run(chunk), "ok") << chunk;
        EXPECT_TRUE(m_player->IsStarted()) << chunk;
        Engine().RaisePrepared(4, 4);
        ASSERT_EQ(Run("player:Stop()"), "ok") << chunk;
        // The globals and the main thread are still in their registry slots.
        EXPECT_EQ(
            Run("assert(type(debug.getregistry()[1]) == 'thread') assert(debug.getregistry()[2] == _G)"),
            "ok")
            << chunk;
        EXPECT_EQ(CountLogs(LogType::Error), 0) << (m_logs.empty() ? "" : m_logs.back().second);
    }
}

TEST_F(UIVideoPlayerTest, CallbacksOfAReplacedLuaStateAreNeverCalled)
{
    PlayWithRecorders("old ");
    // The old state goes first, then the bridge's static tables, which still describe it, and then
    // the new state is made. The player lives through this and keeps the reference numbers it was
    // given before.
    wLua::L.reset();
    LuaStatic::Clear();
    LuaStringToTypeMapper::Clear();
    CreateState();
    // The new state's first references take the numbers the old ones had.
    ASSERT_EQ(Run("log = {} function wrong() log[#log + 1] = 'wrong' end"), "ok");
    // Fills the low reference numbers of the new state with wrong. If the player used its old
    // numbers here, the events below would log "wrong".
    for (int i = 0; i < 16; ++i)
    {
        LuaDLL::lua_getglobal(L, "wrong");
        LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    }
    Engine().RaisePrepared(4, 4);
    Engine().RaiseEndReached();
    EXPECT_EQ(Log(), "");
    // The end event still stops the player, even though its callbacks belong to a state that is
    // gone.
    EXPECT_FALSE(m_player->IsStarted());
    EXPECT_EQ(CountLogs(LogType::Error), 0) << (m_logs.empty() ? "" : m_logs.back().second);
}

} // namespace
