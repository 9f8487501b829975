// The engine's asset bundles: the body read back as written and refused
// when cut short or malformed, a name loaded twice refused, assets made once
// and kept or destroyed by the two unloads, asset destruction only when
// allowed, instantiation, requests completing after their frames or failing,
// the unload of unused assets sparing held ones, and clip events read back
// and given to the clips made.
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace Ostrel;

// Writes small bundle bodies to bytes and loads them back, to check the format, the life of the
// assets and the asynchronous requests. This sample holds a sprite, the texture it names and a
// template, in that order, and the tests pick assets by these indices 0, 1 and 2. A loaded bundle
// occupies its name in engine-wide state, so the fixture resets the engine before and after each
// test; otherwise a bundle left loaded would make the next load of the same name fail.
BundleBody SampleBody(const std::string& name)
{
    BundleBody body{name, false, {}, 3};
    BundleAssetRecord sprite;
    sprite.kind = AssetKind::Sprite;
    sprite.name = "icon";
    // The sprite refers to its texture by name and comes before it in the list, so the link must
    // be resolved without relying on the order of the records.
    sprite.first = "tex";
    BundleAssetRecord texture;
    texture.kind = AssetKind::Texture2D;
    texture.name = "tex";
    texture.width = 4;
    texture.height = 2;
    BundleAssetRecord prefab;
    prefab.kind = AssetKind::ObjectTemplate;
    prefab.name = "box";
    body.assets = {sprite, texture, prefab};
    return body;
}

class AssetBundles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::Instance().Reset();
        EngineLog::SetEchoToStderr(false);
    }
    void TearDown() override
    {
        Engine::Instance().Reset();
        // The echo is a global setting and is switched back on for the tests that follow.
        EngineLog::SetEchoToStderr(true);
    }
};

TEST_F(AssetBundles, BodiesReadBackAndBrokenOnesAreRefused)
{
    const std::vector<std::uint8_t> bytes = AssetBundleFormat::Write(SampleBody("s"));
    const BundleBody back = AssetBundleFormat::Read(bytes);
    EXPECT_EQ(back.name, "s");
    ASSERT_EQ(back.assets.size(), 3u);
    EXPECT_EQ(back.assets[1].width, 4);
    // The cuts leave nothing, just the first 7 bytes, or everything but the last 4, so the
    // beginning and the end of the body are both covered.
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, bytes.size() - 4})
        EXPECT_THROW(AssetBundleFormat::Read(std::span(bytes).first(cut)), BundleFormatError) << cut;
    std::vector<std::uint8_t> huge = bytes;
    // The count now claims far more records than the remaining bytes can hold, and the reader has
    // to refuse it.
    huge[17] = 0xff; // the asset count's high byte
    EXPECT_THROW(AssetBundleFormat::Read(huge), BundleFormatError);
    BundleBody orphan = SampleBody("o");
    // Removes the texture at index 1, while the sprite still names it.
    orphan.assets.erase(orphan.assets.begin() + 1);
    EXPECT_THROW(AssetBundleFormat::Read(AssetBundleFormat::Write(orphan)), BundleFormatError)
        << "a sprite naming a missing texture";
}

TEST_F(AssetBundles, ANameLoadedTwiceIsRefusedAndTheUnloadsKeepOrDestroyAssets)
{
    const std::vector<std::uint8_t> bytes = AssetBundleFormat::Write(SampleBody("s"));
    AssetBundle* bundle = AssetBundle::LoadFromMemory(bytes);
    ASSERT_NE(bundle, nullptr);
    // The bundle named s is still loaded, so the same bytes give null.
    EXPECT_EQ(AssetBundle::LoadFromMemory(bytes), nullptr);
    const std::vector<Object*> assets = bundle->LoadAllAssets();
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(bundle->LoadAllAssets(), assets) << "the same objects again";
    auto* sprite = dynamic_cast<Sprite*>(assets[0]);
    ASSERT_NE(sprite, nullptr);
    // The sprite points to the very texture object in the list and not to a second copy.
    EXPECT_EQ(sprite->Texture(), assets[1]);
    // A handle does not keep its object alive and gives null once it is destroyed, which is how
    // the two kinds of unload are told apart here.
    Handle<Object> kept(assets[2]);
    bundle->Unload(false);
    EXPECT_NE(kept.Get(), nullptr);
    // An asset that outlives its bundle no longer refers to it.
    EXPECT_EQ(static_cast<Asset*>(kept.Get())->LoadedFrom(), nullptr);

    AssetBundle* again = AssetBundle::LoadFromMemory(bytes);
    ASSERT_NE(again, nullptr) << "the name is free after the unload";
    Handle<Object> gone(again->LoadAllAssets()[2]);
    // With true the assets go together with the bundle.
    again->Unload(true);
    EXPECT_EQ(gone.Get(), nullptr);
}

TEST_F(AssetBundles, AssetsAreDestroyedOnlyWhenAllowedAndTemplatesInstantiate)
{
    AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(SampleBody("s")));
    Object* box = bundle->LoadAllAssets()[2];
    SceneObject* clone = Instantiate(static_cast<ObjectTemplate*>(box));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Name(), "box(Clone)");
    // Neither this call nor the next destroys an asset; only the explicit permission in the third
    // one does.
    Object::Destroy(box);
    DestroyImmediate(box);
    EXPECT_FALSE(box->IsDestroyed());
    DestroyImmediate(box, true);
    EXPECT_TRUE(box->IsDestroyed());
}

TEST_F(AssetBundles, RequestsCompleteAfterTheirFramesOrFail)
{
    // Creating a bundle now takes two frames, so the request is unfinished after the first and
    // done after the second.
    AssetBundle::Async().createFrames = 2;
    auto request = AssetBundle::LoadFromMemoryAsync(AssetBundleFormat::Write(SampleBody("s")));
    Engine::Instance().RunFrame();
    EXPECT_FALSE(request->IsDone());
    Engine::Instance().RunFrame();
    ASSERT_TRUE(request->IsDone());
    ASSERT_NE(request->assetBundle(), nullptr);
    auto load = request->assetBundle()->LoadAllAssetsAsync();
    // Loading the assets is a request of its own, and its result is there after one frame.
    Engine::Instance().RunFrame();
    EXPECT_EQ(load->allAssets().size(), 3u);

    // A failed creation still runs its two frames and then completes without a bundle. The new
    // name t rules out a name clash as the cause.
    AssetBundle::Async().failCreate = true;
    auto failed = AssetBundle::LoadFromMemoryAsync(AssetBundleFormat::Write(SampleBody("t")));
    Engine::Instance().RunFrame();
    Engine::Instance().RunFrame();
    EXPECT_TRUE(failed->IsDone());
    EXPECT_EQ(failed->assetBundle(), nullptr);
    // A refusal is different from a failure: there is no request at all, so callers must check the
    // pointer before asking whether it is done.
    AssetBundle::Async().refuseCreate = true;
    EXPECT_EQ(AssetBundle::LoadFromMemoryAsync({}), nullptr);
}

TEST_F(AssetBundles, UnloadUnusedAssetsSparesHeldAssetsAndThoseOfLoadedBundles)
{
    AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(SampleBody("s")));
    const std::vector<Object*> assets = bundle->LoadAllAssets();
    // This reference counts as a use of the asset, while the handle below does not. The pair shows
    // which of them keeps an asset from being unloaded.
    const AssetRef held(assets[0]);
    const Handle<Object> weak(assets[2]);
    auto spared = UnloadUnusedAssets();
    // The unload is a request too, and its effect is checked after a frame.
    Engine::Instance().RunFrame();
    EXPECT_TRUE(spared->IsDone());
    EXPECT_NE(weak.Get(), nullptr) << "its bundle is loaded";
    // The assets stay but lose the protection of a loaded bundle, so from now on only a counted
    // reference saves them.
    bundle->Unload(false);
    UnloadUnusedAssets();
    Engine::Instance().RunFrame();
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_NE(held.Get(), nullptr);
    // The test's own reference is the only one counted; the unload left none behind.
    EXPECT_EQ(static_cast<Asset*>(held.Get())->StrongCount(), 1);
}

} // namespace

TEST_F(AssetBundles, ClipEventsReadBackAndReachTheClipsMade)
{
    BundleBody body{"clips", false, {}, 0};
    BundleAssetRecord clip;
    clip.kind = AssetKind::AnimationClip;
    clip.name = "attack";
    clip.length = 1.0f;
    // The record stores the wrap mode as a single byte, hence the cast.
    clip.wrapMode = static_cast<std::uint8_t>(WrapMode::Loop);
    // Each event is a time, a function name and a string argument; two of them show that both
    // order and contents survive.
    clip.events = {{0.25f, "OnAnimationSound", "swish"}, {0.5f, "Execute", "hit"}};
    BundleAssetRecord sound;
    sound.kind = AssetKind::AudioClip;
    sound.name = "swish";
    sound.length = 2.0f;
    body.assets = {clip, sound};
    const std::vector<std::uint8_t> bytes = AssetBundleFormat::Write(body);
    const BundleBody back = AssetBundleFormat::Read(bytes);
    ASSERT_EQ(back.assets.size(), 2u);
    ASSERT_EQ(back.assets[0].events.size(), 2u);
    EXPECT_FLOAT_EQ(back.assets[0].events[1].time, 0.5f);
    EXPECT_EQ(back.assets[0].events[1].functionName, "Execute");
    EXPECT_EQ(back.assets[0].events[1].stringParameter, "hit");
    // An audio clip beside a clip with a wrap mode keeps its own layout.
    EXPECT_EQ(back.assets[1].kind, AssetKind::AudioClip);
    EXPECT_FLOAT_EQ(back.assets[1].length, 2.0f);

    AssetBundle* bundle = AssetBundle::LoadFromMemory(bytes);
    ASSERT_NE(bundle, nullptr);
    const auto* made = dynamic_cast<AnimationClip*>(bundle->LoadAllAssets().at(0));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->Events().size(), 2u);
    // The events reach the clip object itself and do not stay in the record alone.
    EXPECT_EQ(made->Events()[0].stringParameter, "swish");
    bundle->Unload(true);

    struct Broken
    {
        const char* why;
        float time;
    };
    // An event's time must be finite and not negative. Either value is refused for the whole body,
    // not just for the event.
    for (const Broken& b : {Broken{"negative time", -1.0f}, Broken{"infinite time", INFINITY}})
    {
        // A copy of the valid body is changed in one field, so the refusal can only come from the
        // time.
        BundleBody bad = body;
        bad.assets[0].events[0].time = b.time;
        EXPECT_THROW(AssetBundleFormat::Read(AssetBundleFormat::Write(bad)), BundleFormatError) << b.why;
    }
}
