// The clip table: lookups by normalised name, the path entries, repeated
// names, copies, and the empty-clip report under its two switches.
#include "AnimFixture.h"
#include "AssistFixture.h"
#include "anim/AnimTemplateComponents.h"
#include "anim/AnimationClipList.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/AssetStore.h"
#include "resources/BundleFileWriter.h"
#include "resources/KTAssetBundleHeader.h"
#include "util/MemoryStream.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OstrelAssist::AnimationClipList;
using OstrelAssist::OneAnimationClip;
using OstrelAssist::OneAnimationPath;

namespace
{

// Checks a component that finds clips and clip paths by name, using one small table built by
// MakeList with a null slot, repeated names and an empty path. The lookup maps are built from the
// arrays on first use or by an explicit conversion, so the order of lookups, copies and
// conversions decides which data a later lookup sees. Two static switches govern the empty-clip
// warnings; being shared by every list, they are reset before and after each test. The last test
// builds the same kind of table from a bundle's template instead.
class AnimationClipListTest : public AnimTesting::AssistFixture
{
protected:
    void SetUp() override
    {
        AssistFixture::SetUp();
        AnimationClipList::isSuppressLog = false;
        AnimationClipList::LogEmptyClip = false;
    }
    void TearDown() override
    {
        // Static switches outlive the fixture, so a value left on would change the warnings of
        // later tests in the same process.
        AnimationClipList::isSuppressLog = false;
        AnimationClipList::LogEmptyClip = false;
        AssistFixture::TearDown();
    }
    static Ostrel::AnimationClip* Clip(const std::string& name)
    {
        return Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AnimationClip>(name, 1.0f));
    }
    AnimationClipList* MakeList(const std::string& objectName = "Model")
    {
        auto* list = Ostrel::SceneObject::Create(objectName)->AddComponent<AnimationClipList>();
        m_idle = Clip("Hero\\Idle");
        m_run = Clip("run");
        // "Hero\Idle" is stored under hero/idle. The null slot is skipped, and RUN normalises to
        // run, so it collides with the third entry, which stays because it came first.
        list->m_Clips = {{m_idle}, {nullptr}, {m_run}, {Clip("RUN")}};
        // The second walk loses to the first, and none has an empty path, which counts as no entry
        // even though its length is 2.0.
        list->m_ClipPaths = {{"walk", "anim/walk.anim", 1.5f, true},
                             {"none", "", 2.0f, false},
                             {"walk", "anim/other.anim", 3.0f, false},
                             {"jump", "anim/jump.anim", 0.5f, false}};
        return list;
    }
    Ostrel::AnimationClip* m_idle = nullptr;
    Ostrel::AnimationClip* m_run = nullptr;
};

TEST_F(AnimationClipListTest, StartsWithTheModelsDefaults)
{
    AnimationClipList* list = MakeList();
    EXPECT_FLOAT_EQ(list->moveSpeedConfig.walkSpeed, 1.2f);
    EXPECT_FLOAT_EQ(list->moveSpeedConfig.runSpeed, 3.2f);
    EXPECT_EQ(list->animationClipCacheKey, -1);
}

TEST_F(AnimationClipListTest, LookupsTakeTheCallersNameAndKeepTheFirstOfARepeatedName)
{
    AnimationClipList* list = MakeList();
    struct Case
    {
        const char* name;
        char clip; // 'i' idle, 'r' run, 0 none
        const char* path;
        bool hasInfo;
        float length;
        bool loop;
    };
    // Only the stored names are normalised, not the name asked for: hero/idle finds the clip,
    // while the original spelling "Hero\Idle" finds nothing.
    const Case cases[] = {
        {"hero/idle", 'i', "", false, 0.0f, false},
        {"Hero\\Idle", 0, "", false, 0.0f, false},
        {"run", 'r', "", false, 0.0f, false},
        {"walk", 0, "anim/walk.anim", true, 1.5f, true},
        {"jump", 0, "anim/jump.anim", true, 0.5f, false},
        {"none", 0, "", false, 0.0f, false},
        {"missing", 0, "", false, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ostrel::AnimationClip* expected = c.clip == 'i' ? m_idle : c.clip == 'r' ? m_run : nullptr;
        EXPECT_EQ(list->Find(c.name), expected);
        EXPECT_EQ(list->FindInEditor(c.name), expected);
        // The outputs start with wrong values on purpose. A miss must overwrite them with null and
        // an empty text, not leave the caller's old contents.
        Ostrel::AnimationClip* clip = m_run;
        std::string clipPath = "x";
        list->FindClipOrPath(c.name, clip, clipPath);
        EXPECT_EQ(clip, expected);
        // A path is handed out only when there is no clip. For walk the clip is null and the path
        // is anim/walk.anim; for run the clip is set and the path is empty.
        EXPECT_EQ(clipPath, expected != nullptr ? "" : c.path);
        EXPECT_EQ(list->FindPath(c.name), c.path);
        std::string path = "x";
        // A length of 9 and a loop of true would show through if a failed lookup left them alone;
        // a miss gives 0 and false.
        float length = 9.0f;
        bool loop = true;
        EXPECT_EQ(list->FindPathInfo(c.name, path, length, loop), c.hasInfo);
        EXPECT_EQ(path, c.path);
        EXPECT_FLOAT_EQ(length, c.length);
        EXPECT_EQ(loop, c.loop);
    }
    // Seven names went through several lookups, yet each repeated name is reported once, because
    // each map is built a single time. The clip map comes first since Find is the first call, and
    // the warning shows the normalised name.
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{"duplicated clip name 'run' in AnimationClip on: Model",
                                        "duplicated clip path with name 'walk' in AnimationClip on: Model"}));
}

TEST_F(AnimationClipListTest, ConvertingBuildsBothMapsAndDropsTheArrays)
{
    AnimationClipList* list = MakeList();
    list->ConvertClipInfoToMap();
    // With the arrays gone, the lookups below can be answered only from the maps, so the
    // conversion must have filled both before clearing.
    EXPECT_TRUE(list->m_Clips.empty());
    EXPECT_TRUE(list->m_ClipPaths.empty());
    EXPECT_EQ(list->Find("run"), m_run);
    EXPECT_EQ(list->FindPath("walk"), "anim/walk.anim");
}

TEST_F(AnimationClipListTest, CopyTakesTheArraysAndThePathMapButKeepsABuiltClipMap)
{
    struct Case
    {
        const char* what;
        bool builtBefore;
    };
    for (const Case c : {Case{"clip map built", true}, Case{"no clip map yet", false}})
    {
        SCOPED_TRACE(c.what);
        AnimationClipList* source = MakeList("Source");
        // Only the path map of the source is built here; its clips are still just an array when
        // they are copied.
        EXPECT_EQ(source->FindPath("jump"), "anim/jump.anim"); // builds its path map
        auto* target = Ostrel::SceneObject::Create("Target")->AddComponent<AnimationClipList>();
        Ostrel::AnimationClip* own = Clip("own");
        target->m_Clips = {{own}};
        if (c.builtBefore)
        {
            // This lookup has a lasting effect: it builds the target's clip map from the single
            // clip own, before the copy replaces the array.
            EXPECT_EQ(target->Find("own"), own);
        }
        target->CopyClip(*source);
        // The array is copied as it stands, so the null slot and the repeated RUN count towards
        // the four.
        EXPECT_EQ(target->m_Clips.size(), 4u);
        EXPECT_EQ(target->m_ClipPaths.size(), 4u);
        // A clip map built before the copy keeps answering from the old clip, so own is found and
        // run is not. Without one, the first Find after the copy builds the map from the copied
        // array and the results swap.
        EXPECT_EQ(target->Find("own"), c.builtBefore ? own : nullptr);
        EXPECT_EQ(target->Find("run"), c.builtBefore ? nullptr : m_run);
        EXPECT_EQ(target->FindPath("walk"), "anim/walk.anim");
    }
}

TEST_F(AnimationClipListTest, EmptyClipsAreReportedOnceUnderBothSwitches)
{
    struct Case
    {
        bool logEmpty;
        bool suppress;
        std::vector<std::string> warnings;
        bool remembered;
    };
    // Suppressing silences the text but still remembers the name, as the last row shows. With
    // LogEmptyClip off the name is not remembered at all.
    const Case cases[] = {
        {false, false, {}, false},
        {false, true, {}, false},
        {true, false, {"Empty AnimationClip: idle  @ Model"}, true},
        {true, true, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.logEmpty) + std::to_string(c.suppress));
        AnimationClipList* list = MakeList();
        AnimationClipList::LogEmptyClip = c.logEmpty;
        AnimationClipList::isSuppressLog = c.suppress;
        m_logs.clear();
        // Sent twice so that a repeat would appear as a second warning; the third row expects
        // exactly one.
        list->Message_EmptyClip("idle");
        list->Message_EmptyClip("idle");
        EXPECT_EQ(Warnings(), c.warnings);
        // Once the name is remembered, lifting the quiet switch reports
        // nothing more for it.
        AnimationClipList::isSuppressLog = false;
        m_logs.clear();
        list->Message_EmptyClip("idle");
        // Silence is expected in all four rows, either because the name is remembered or because
        // LogEmptyClip is still off.
        EXPECT_EQ(Warnings().empty(), c.remembered || !c.logEmpty);
    }
}

TEST_F(AnimationClipListTest, TheGameStopLiftsTheQuietSwitchOnly)
{
    AnimationClipList::isSuppressLog = true;
    AnimationClipList::LogEmptyClip = true;
    StopGameCleaner::ClearAll();
    EXPECT_FALSE(AnimationClipList::isSuppressLog);
    // LogEmptyClip must survive the stop: the cleaner may lift the suppression but not end the
    // reporting.
    EXPECT_TRUE(AnimationClipList::LogEmptyClip);
}

TEST_F(AnimationClipListTest, ATemplateCarriesItsClipTable)
{
    // Has to come before the template is instantiated, so that the component named in the
    // description can be created.
    RegisterAnimTemplateComponents();
    // A path entry reads name:path:length:loop, so walk:anim/walk.anim:1.5:1 gives a length of 1.5
    // and a loop of true. The clips are listed by name and defined on the last lines.
    auto bytes = std::make_shared<const MemoryStream::Buffer>(BundleFileWriter::FromDescription(
        "name hero\nprefab hero\n"
        "node . AnimationClipList{clips=Idle,jump;paths=walk:anim/walk.anim:1.5:1,fly:anim/fly.anim:2:0}\n"
        "clip Idle 1 loop\nclip jump 0.5 once\n"));
    MemoryStream stream(bytes, 0, static_cast<std::int64_t>(bytes->size()));
    KTAssetBundleHeader header;
    header.Load(stream);
    // Loading the header moves the stream to the end of the header, and the bundle itself starts
    // there. Passing the bytes from 0 would hand the header to the bundle reader.
    Ostrel::AssetBundle* bundle = Ostrel::AssetBundle::LoadFromMemory(
        std::span(*bytes).subspan(static_cast<std::size_t>(stream.Position())));
    ASSERT_NE(bundle, nullptr);
    auto* hero = dynamic_cast<Ostrel::ObjectTemplate*>(bundle->LoadAllAssets()[0]);
    ASSERT_NE(hero, nullptr);
    Ostrel::SceneObject* made = Ostrel::Instantiate(hero);
    ASSERT_NE(made, nullptr);
    auto* list = made->GetComponent<AnimationClipList>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Find("idle"), nullptr);
    // The key is lower case, but the clip keeps the name it has in the bundle.
    EXPECT_EQ(list->Find("idle")->Name(), "Idle");
    ASSERT_NE(list->Find("jump"), nullptr);
    std::string path;
    float length = 0.0f;
    bool loop = false;
    EXPECT_TRUE(list->FindPathInfo("walk", path, length, loop));
    EXPECT_EQ(path, "anim/walk.anim");
    EXPECT_FLOAT_EQ(length, 1.5f);
    EXPECT_TRUE(loop);
    EXPECT_TRUE(list->FindPathInfo("fly", path, length, loop));
    // The loop variable still held true from walk, so false proves that it was written by the
    // second lookup.
    EXPECT_FALSE(loop);
}

} // namespace
