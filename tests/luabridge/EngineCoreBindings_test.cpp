// The engine's core classes as scripts reach them in a fully registered
// state: the statics (scenes, application, screen, time, quality, system,
// settings store, cursor, sorting layers, rectangle utilities), the kept
// renderers and scene effects, the rigid body and 2D colliders, timelines,
// text assets, variant sets, controllers, the download buffer and the
// notifications; a nil or destroyed object is refused with an argument
// error.
#include "BridgeFixture.h"
#include "luabridge/EngineCoreHostTypes.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Clock.h"
#include "platform/engine/SceneObject.h"
#include "platform/services/MobileNotifications.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;

// Runs short Lua chunks against the registered engine types, so nearly every check is a Lua
// assert, and Run gives back "ok" or the Lua error text for C++ to compare. The table-driven tests
// hand label and chunk pairs to one helper, which runs them in order in the same Lua state and
// engine. The other tests first build native objects, push them as Lua globals, and then switch
// between Lua and C++ to see that both sides agree. Changes a chunk makes to engine statics stay
// in force for the chunks after it in the same test.
struct Case
{
    // Appears only in the failure message, to tell which chunk of a table went wrong.
    const char* what;
    // Lua source that reports a failed check by raising an error; a chunk that ends without one
    // counts as passed.
    const char* chunk;
};

class EngineCoreBindings : public BridgeFixtureBase
{
protected:
    // Hands over the complete registration list, so a chunk can reach a type without the test
    // naming it here. The span is only a view, so the list behind it has to outlive the fixture's
    // use of it.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    void TearDown() override
    {
        // Scheduled notifications and the last intent id are static state outside the Lua state.
        // The notification test ends with the intent id still set to 7, so without this reset a
        // later test would start from it.
        MobileNotifications::Reset();
        BridgeFixtureBase::TearDown();
    }

    // Uses EXPECT, not ASSERT, so one failing chunk does not hide the results of the chunks after
    // it. A chunk that stops halfway still leaves its earlier changes behind, which can matter to
    // later cases.
    void RunAll(std::span<const Case> cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(Run(c.chunk), "ok") << c.what;
    }
};

// Each chunk keeps its values in locals, so what passes from one case to the next is engine state
// and not Lua globals. Several cases assert start values such as a frame count of 0 or one open
// scene, so they depend on nothing having changed these before.
TEST_F(EngineCoreBindings, StaticsOfTheEngine)
{
    // Out-of-range input is handled in different ways here. Quality level 9 is ignored and the
    // level stays 2, antialiasing 3 is stored as 0 while 4 is kept, a listener volume of 2 ends as
    // 1, and a negative time scale raises an error. Loading a scene with mode 1 adds it, giving
    // two scenes, while the plain load leaves just the new one. The settings store checks the
    // kind: 'a' holds an integer, so reading it as a float or a string gives the supplied default.
    // An unknown sorting layer name gives 0, the same id as 'Default'.
    const Case cases[] = {
        {"the component bases chain", R"(
            local o = SceneObject.SceneObject('o')
            local l = o:AddComponent('AudioListener')
            assert(rawget(EnableableComponent, 'name') == 'EnableableComponent')
            assert(l.enabled and l.isActiveAndEnabled and l.sceneObject == o))"},
        {"scenes as handles", R"(
            assert(SceneManager.sceneCount == 1)
            local s = SceneManager.GetActiveScene()
            assert(s:IsValid() and s.isLoaded and SceneManager.GetSceneAt(0).handle == s.handle)
            SceneManager.LoadScene_2('next', 1)
            assert(SceneManager.sceneCount == 2 and SceneManager.GetSceneAt(1).name == 'next')
            SceneManager.LoadScene('only')
            assert(SceneManager.sceneCount == 1 and SceneManager.GetActiveScene().name == 'only'))"},
        {"application", R"(
            assert(Application.identifier == 'com.kthost.client' and Application.isPlaying)
            assert(Application.platform == 13 and Application.targetFrameRate == -1)
            Application.targetFrameRate = 30
            assert(Application.targetFrameRate == 30)
            assert(Application.streamingAssetsPath == Application.dataPath .. '/StreamingAssets'))"},
        {"screen and resolution", R"(
            assert(Screen.width == 1280 and Screen.height == 720 and Screen.orientation == 3)
            local r = Screen.currentResolution
            assert(r.width == 1280 and r.height == 720 and r.refreshRate == 60)
            local made = Resolution.Resolution()
            made.width = 5
            assert(made.width == 5 and made.height == 0))"},
        {"time", R"(
            assert(Time.frameCount == 0 and Time.deltaTime == 0 and Time.timeScale == 1)
            Time.timeScale = 0.5
            assert(Time.timeScale == 0.5)
            assert(math.abs(Time.fixedDeltaTime - 0.02) < 1e-6)
            assert(not pcall(function() Time.timeScale = -1 end)))"},
        {"quality settings", R"(
            assert(QualitySettings.names:GetValue(2) == 'High' and QualitySettings.GetQualityLevel() == 2)
            QualitySettings.SetQualityLevel(9)
            assert(QualitySettings.GetQualityLevel() == 2)
            QualitySettings.SetQualityLevel(0)
            assert(QualitySettings.GetQualityLevel() == 0)
            QualitySettings.antiAliasing = 3
            assert(QualitySettings.antiAliasing == 0)
            QualitySettings.antiAliasing = 4
            assert(QualitySettings.antiAliasing == 4 and QualitySettings.vSyncCount == 1))"},
        {"system information", R"(
            assert(SystemInfo.operatingSystem == 'Linux' and SystemInfo.processorCount == 4)
            assert(SystemInfo.systemMemorySize > 0 and SystemInfo.deviceUniqueIdentifier == ''))"},
        {"settings store by kind", R"(
            assert(not SettingsStore.HasKey('a') and SettingsStore.GetInt('a') == 0)
            assert(SettingsStore.GetInt_2('a', 7) == 7)
            SettingsStore.SetInt('a', 3)
            SettingsStore.SetString('s', 'text')
            SettingsStore.SetFloat('f', 0.5)
            assert(SettingsStore.GetInt('a') == 3 and SettingsStore.GetString('s') == 'text')
            assert(SettingsStore.GetFloat('f') == 0.5 and SettingsStore.GetFloat_2('a', 2) == 2)
            assert(SettingsStore.GetString_2('a', 'd') == 'd')
            SettingsStore.DeleteKey('a')
            assert(not SettingsStore.HasKey('a') and SettingsStore.HasKey('s'))
            SettingsStore.Save()
            SettingsStore.DeleteAll()
            assert(not SettingsStore.HasKey('s')))"},
        {"cursor", R"(
            assert(Cursor.visible and Cursor.lockState == 0)
            Cursor.visible = false
            Cursor.lockState = 1
            assert(not Cursor.visible and Cursor.lockState == 1))"},
        {"sorting layers", R"(
            assert(SortingLayer.NameToID('Default') == 0 and SortingLayer.IDToName(0) == 'Default')
            assert(SortingLayer.NameToID('none') == 0 and SortingLayer.IDToName(4) == ''))"},
        {"audio listener globals", R"(
            assert(AudioListener.volume == 1 and not AudioListener.pause)
            AudioListener.volume = 2
            AudioListener.pause = true
            assert(AudioListener.volume == 1 and AudioListener.pause))"},
        {"rectangle utilities refuse a missing rectangle", R"(
            local ok, e = pcall(RectLayoutUtility.RectangleContainsScreenPoint, nil, _Vector2Ctor_(0, 0))
            assert(not ok and e:find('rect'), e)
            local t = SceneObject.SceneObject_2('ui', 1).transform
            assert(RectLayoutUtility.RectangleContainsScreenPoint(t, _Vector2Ctor_(0, 0)) == false)
            local ray = RectLayoutUtility.ScreenPointToRay(nil, _Vector2Ctor_(3, 4))
            assert(ray.origin.x == 3 and ray.origin.y == 4))"},
    };
    // The table is a local array and the span only views it, so the run has to finish before the
    // test body returns.
    RunAll(cases);
}

// The chunks mostly follow one pattern: add the component to a new object, check some defaults,
// write through the setters and read back. Properties left unwritten are sometimes checked too, as
// with endWidth staying 1 after startWidth is set.
TEST_F(EngineCoreBindings, KeptComponents)
{
    // With two line positions the valid indices are 0 and 1, so reading index 2 raises an error,
    // and a refused count of 70000 leaves the count at 2. A force of 4 on a mass of 2 gives a
    // velocity of 2 at once, with no frame run in between, and MovePosition shows in the transform
    // just as soon. The 2D box is 2 wide at x 10, so it spans 9 to 11 and holds 10.5; an offset of
    // -10 moves it to -1 to 1, where it holds the origin until the collider is disabled.
    const Case cases[] = {
        {"sprite renderer", R"(
            local r = SceneObject.SceneObject('s'):AddComponent('SpriteRenderer')
            assert(r.sprite == nil and r.color.r == 1 and not r.flipX and r.enabled)
            r.flipY = true
            r.color = _ColorCtor_(0, 0.5, 0, 1)
            r.sortingOrder = 4
            assert(r.flipY and r.color.g == 0.5 and r.sortingOrder == 4))"},
        {"line renderer points", R"(
            local r = SceneObject.SceneObject('l'):AddComponent('LineRenderer')
            r.positionCount = 2
            r:SetPosition(1, _Vector3Ctor_(1, 2, 3))
            assert(r.positionCount == 2 and r:GetPosition(1).z == 3 and r:GetPosition(0).x == 0)
            assert(not pcall(r.GetPosition, r, 2))
            assert(not pcall(function() r.positionCount = 70000 end) and r.positionCount == 2)
            r.startWidth = 0.25
            r.loop = true
            assert(r.startWidth == 0.25 and r.endWidth == 1 and r.loop and r.useWorldSpace))"},
        {"particle renderer", R"(
            local r = SceneObject.SceneObject('p'):AddComponent('ParticleRenderer')
            assert(r.renderMode == 0 and r.maxParticleSize == 0.5)
            r.renderMode = 4
            assert(r.renderMode == 4))"},
        {"projector", R"(
            local p = SceneObject.SceneObject('j'):AddComponent('Projector')
            assert(p.material == nil and p.farClipPlane == 100 and not p.orthographic)
            p.orthographic = true
            p.orthographicSize = 2
            p.ignoreLayers = 32
            assert(p.orthographic and p.orthographicSize == 2 and p.ignoreLayers == 32 and p.enabled))"},
        {"sorting group by layer name", R"(
            local g = SceneObject.SceneObject('g'):AddComponent('SortingGroup')
            g.sortingOrder = 3
            g.sortingLayerName = 'Default'
            assert(g.sortingOrder == 3 and g.sortingLayerID == 0 and g.sortingLayerName == 'Default'))"},
        {"3D text", R"(
            local t = SceneObject.SceneObject('t'):AddComponent('TextMesh')
            t.text = 'hp 10'
            t.fontSize = 12
            assert(t.text == 'hp 10' and t.fontSize == 12 and t.characterSize == 1))"},
        {"flares", R"(
            local o = SceneObject.SceneObject('f')
            assert(o:AddComponent('FlareLayer').enabled)
            local f = o:AddComponent('LensFlare')
            f.brightness = 0.5
            assert(f.brightness == 0.5 and f.fadeSpeed == 3))"},
        {"rigid body moves its object", R"(
            local o = SceneObject.SceneObject('b')
            local b = o:AddComponent('RigidBody')
            assert(b.mass == 1 and b.useGravity and not b.isKinematic)
            b.mass = 2
            b:AddForce(_Vector3Ctor_(4, 0, 0))
            assert(b.velocity.x == 2)
            b:MovePosition(_Vector3Ctor_(1, 2, 3))
            assert(o.transform.position.y == 2 and b.position.z == 3)
            assert(not pcall(function() b.mass = 0 end)))"},
        {"2D box collider", R"(
            local o = SceneObject.SceneObject('c')
            o.transform.position = _Vector3Ctor_(10, 0, 0)
            local c = o:AddComponent('BoxCollider2D')
            c.size = _Vector2Ctor_(2, 2)
            assert(c:OverlapPoint(_Vector2Ctor_(10.5, 0.5)) and not c:OverlapPoint(_Vector2Ctor_(0, 0)))
            c.offset = _Vector2Ctor_(-10, 0)
            assert(c:OverlapPoint(_Vector2Ctor_(0, 0)))
            c.enabled = false
            assert(not c:OverlapPoint(_Vector2Ctor_(0, 0)) and not c.isTrigger))"},
    };
    // Objects made by earlier chunks stay in the scene while later ones run. The chunks hold on to
    // the object they create and do not look it up by name, so the leftovers do not disturb them.
    RunAll(cases);
}

TEST_F(EngineCoreBindings, TimelinesPlayWithGameTime)
{
    // The asset is given no length of its own; its duration comes from the tracks added next.
    Ostrel::TimelineAsset* asset = Ostrel::TimelineAsset::Create("cut");
    asset->AddTrack(Ostrel::TimelineTrack::Create("camera", 0.0, 1.0));
    // Ends last, so it sets the asset's duration to 2. It also starts at 0.5, which makes its own
    // duration 1.5 and tells start, end and duration apart in the checks below.
    asset->AddTrack(Ostrel::TimelineTrack::Create("sound", 0.5, 2.0));
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("director");
    // Pushes the player onto the Lua stack; the lua_setglobal that follows pops it again, so each
    // such pair leaves the stack balanced.
    LuaStatic::AddSceneObject2Lua(L, object->AddComponent<Ostrel::TimelinePlayer>());
    LuaDLL::lua_setglobal(L, "player");
    LuaStatic::AddSceneObject2Lua(L, asset);
    LuaDLL::lua_setglobal(L, "asset");

    // Play without an asset leaves the state at 0, so playableAsset has to be set before Play can
    // start anything. Track indices count from 0, and index 2 gives nil, not an error. The end
    // time is read as t['end'] because end is a reserved word in Lua. ASSERT stops the test here,
    // since the frames below mean nothing unless the player is running.
    ASSERT_EQ(Run(R"(
        assert(asset.duration == 2 and asset.outputTrackCount == 2)
        local t = asset:GetOutputTrack(1)
        assert(t.name == 'sound' and t.start == 0.5 and t['end'] == 2 and t.duration == 1.5)
        assert(asset:GetOutputTrack(2) == nil and not t.muted)
        player:Play()
        assert(player.state == 0)
        player.playableAsset = asset
        player:Play()
        assert(player.state == 1 and player.duration == 2 and player.time == 0))"),
              "ok");
    // The cast is unchecked, so it holds only while the engine under test runs on a ManualClock. A
    // step of 1.5 is shorter than the 2 second timeline, but two steps pass its end.
    static_cast<Ostrel::ManualClock&>(Ostrel::Engine::Instance().GetClock()).SetFrameDelta(1.5f);
    Ostrel::Engine::Instance().RunFrame();
    Ostrel::Engine::Instance().RunFrame();
    // Two frames may have moved the player by one step or by two, depending on when the new delta
    // takes effect. One step gives 1.5, two would give 3, which is held at 2, so both results are
    // accepted.
    EXPECT_EQ(Run("assert(player.time == 1.5 or player.time == 2, player.time)"), "ok");
    Ostrel::Engine::Instance().RunFrame();
    // After a third frame at least two steps have counted, so the time must be held at 2, and the
    // player still reports state 1 at the end. Stop is what returns both time and state to 0. An
    // extrapolation mode of 7 has to raise an error.
    EXPECT_EQ(Run(R"(
        assert(player.time == 2 and player.state == 1)
        player.extrapolationMode = 2
        assert(not pcall(function() player.extrapolationMode = 7 end))
        player:Stop()
        assert(player.time == 0 and player.state == 0))"),
              "ok");
}

TEST_F(EngineCoreBindings, AssetsAndBuffers)
{
    auto& store = Ostrel::AssetStore::Instance();
    // The zero byte in the middle shows that text and bytes are passed on by length. If the text
    // were cut at the first zero, Lua would see 'hi' and not all four bytes. The store takes over
    // the asset, and text is a borrowed pointer.
    Ostrel::GenericAsset* text = store.Adopt(
        std::make_unique<Ostrel::GenericAsset>("notes", std::vector<std::uint8_t>{'h', 'i', 0, '!'}));
    Ostrel::ShaderVariantSet* variants = Ostrel::ShaderVariantSet::Create("warm");
    variants->Add("a");
    // Adding "a" again counts as a further variant but not as a further shader, so the three calls
    // give 3 variants and 2 shaders.
    variants->Add("a");
    variants->Add("b");
    LuaStatic::AddSceneObject2Lua(L, text);
    LuaDLL::lua_setglobal(L, "text");
    LuaStatic::AddSceneObject2Lua(L, variants);
    LuaDLL::lua_setglobal(L, "variants");
    // The doubled backslash in the first chunk is for the C++ literal; Lua receives \0 and turns
    // it into the zero byte. The web request is created but not sent, so the check needs no
    // server.
    const Case cases[] = {
        {"text asset bytes", "assert(text.text == 'hi\\0!' and #text.bytes == 4 and text.name == 'notes')"},
        {"variant set", R"(
            assert(variants.shaderCount == 2 and variants.variantCount == 3 and not variants.isWarmedUp)
            variants:WarmUp()
            assert(variants.isWarmedUp))"},
        {"no download buffer without a response buffer", R"(
            local r = WebRequest.WebRequest('http://127.0.0.1:9/')
            assert(r.downloadHandler == nil))"},
    };
    RunAll(cases);
}

TEST_F(EngineCoreBindings, AnAnimatorControllerCountsItsLayers)
{
    // The lone {} is a second default layer definition, which makes two layers against one
    // parameter. The unequal counts would expose a mix-up of the two getters.
    Ostrel::AnimatorController* controller = Ostrel::AnimatorController::Create(
        "walk", {Ostrel::AnimatorControllerParameter{}}, {Ostrel::AnimatorLayerDefinition{}, {}});
    LuaStatic::AddSceneObject2Lua(L, controller);
    LuaDLL::lua_setglobal(L, "controller");
    EXPECT_EQ(Run("assert(controller.layerCount == 2 and controller.parameterCount == 1 and "
                  "controller.name == 'walk')"),
              "ok");
}

TEST_F(EngineCoreBindings, Notifications)
{
    // An intentData that was never set reads as nil, not as an empty string. Sending a
    // notification does not make it the last intent, so that getter still gives nil at the end of
    // the chunk.
    const Case cases[] = {
        {"send and cancel", R"(
            NotificationCenter.RegisterChannel('news', 'News', 3, 'daily')
            local n = Notification.Notification()
            n.title = 'Hello'
            n.fireTime = 100
            assert(n.intentData == nil)
            n.intentData = 'open:1'
            NotificationCenter.SendNotification(7, n, 'news')
            assert(NotificationCenter.GetLastNotificationIntent() == nil))"},
    };
    RunAll(cases);
    // Has to be an ASSERT, because at(7) on the next line throws when the entry is missing.
    ASSERT_EQ(MobileNotifications::Scheduled().count(7), 1u);
    EXPECT_EQ(MobileNotifications::Scheduled().at(7).intentData.value_or(""), "open:1");
    // Sets from C++ what the Lua chunk could not: notification 7 is now the one whose intent the
    // getter reports.
    MobileNotifications::SetLastNotificationIntentId(7);
    // The title and fire time come back as they were sent. Cancelling 7 also makes the intent nil,
    // although the stored intent id has not been reset.
    EXPECT_EQ(Run(R"(
        local i = NotificationCenter.GetLastNotificationIntent()
        assert(i.id == 7 and i.notification.title == 'Hello' and i.notification.fireTime == 100)
        NotificationCenter.CancelNotification(7)
        assert(NotificationCenter.GetLastNotificationIntent() == nil))"),
              "ok");
    EXPECT_TRUE(MobileNotifications::Scheduled().empty());
}

TEST_F(EngineCoreBindings, NilAndDestroyedObjectsAreArgumentErrors)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("gone");
    // Pairs each component with one readable property; the getter name and the Lua global are both
    // built from these two strings.
    const struct
    {
        const char* component;
        const char* member;
    } kMembers[] = {
        {"SpriteRenderer", "flipX"},        {"LineRenderer", "positionCount"},
        {"ParticleRenderer", "renderMode"}, {"Projector", "fieldOfView"},
        {"SortingGroup", "sortingOrder"},   {"TextMesh", "text"},
        {"LensFlare", "brightness"},        {"RigidBody", "mass"},
        {"BoxCollider2D", "size"},          {"TimelinePlayer", "time"},
    };
    for (const auto& m : kMembers)
    {
        // For the first entry this builds "c_SpriteRenderer = o:AddComponent('SpriteRenderer')".
        // The component is kept in a global so that Lua still holds a value for it once the native
        // object is gone.
        const std::string chunk =
            std::string("c_") + m.component + " = o:AddComponent('" + m.component + "')";
        LuaStatic::AddSceneObject2Lua(L, object);
        LuaDLL::lua_setglobal(L, "o");
        ASSERT_EQ(Run(chunk), "ok") << m.component;
    }
    // Takes the components down with their object, while the c_ globals keep referring to them. It
    // must come after the loop above, which needs a live object to add to.
    Ostrel::Object::DestroyImmediate(object);
    for (const auto& m : kMembers)
    {
        const std::string getter = std::string("get_") + m.member;
        // Calls the getter as a plain function, such as
        // SpriteRenderer.get_flipX(c_SpriteRenderer), so that the same form also works for nil,
        // which could not be indexed for a member.
        EXPECT_THAT(Run(std::string("return ") + m.component + "." + getter + "(c_" + m.component + ")"),
                    HasSubstr("the object is null or destroyed"))
            << m.component;
        // Nil is refused with a message that gives the argument position, while a destroyed
        // component is recognised by its own wording above.
        EXPECT_THAT(Run(std::string("return ") + m.component + "." + getter + "(nil)"),
                    HasSubstr("bad argument #1"))
            << m.component;
    }
}

} // namespace
