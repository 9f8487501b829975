// The effect manager over bundles of the bundle tool and the manual clock:
// the cost budget and its culling, stable effects, loads shared by early
// requests, durations of the template and of the play, replaying, delayed
// ends, the global level of detail, cache expiry and pool trimming, and the
// destruction of a playing instance.
#include "FxFixture.h"

#include "platform/engine/Object.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::ElementsAre;

class FxCacheManTest : public FxFixture
{
protected:
    void SetUp() override
    {
        FxFixture::SetUp();
        // "plain" has no duration of its own, "timed" ends after 2 seconds, and "other" gives the
        // tests a second cache beside that of "plain".
        Mount({Effect("plain", "MeshRenderer{}"), Effect("timed", "FxDuration{duration=2}"),
               Effect("other", "MeshRenderer{}")});
    }

    // Plays n instances of "plain" of the given priorities, oldest first.
    std::vector<FxOne*> PlayPlain(const std::vector<int>& priorities)
    {
        std::vector<FxOne*> played;
        for (int priority : priorities)
        {
            // Waiting for the load first means that Play attaches the effect at once, so its cost
            // of 18 is already in the sum when this returns.
            FxOne* fxone = RequestLoaded("plain", priority);
            fxone->Play(-1.0f);
            played.push_back(fxone);
        }
        return played;
    }
};

TEST_F(FxCacheManTest, CullingStopsTheOldestOfTheLowestPriorityUntilTheExcessIsFreed)
{
    // Three instances at 18 each make 54. Priority 7 sits between the two of priority 3, so
    // stopping simply by age would hit the wrong one.
    const std::vector<FxOne*> played = PlayPlain({3, 7, 3});
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 54.0f);
    // 20 above the budget of 540.
    Man().onCostInc(560.0f - 54.0f);

    // A request of priority 3 may not evict priority 3.
    EXPECT_EQ(Request("plain", 3), nullptr);
    EXPECT_TRUE(played[0]->IsPlaying());

    // Priority 5 may evict both instances of priority 3 but not the one of priority 7.
    FxOne* fresh = Request("plain", 5);
    ASSERT_NE(fresh, nullptr);
    // 18 freed does not exceed 20; 36 does.
    EXPECT_FALSE(played[0]->IsPlaying());
    EXPECT_TRUE(played[1]->IsPlaying());
    EXPECT_FALSE(played[2]->IsPlaying());
    // The new instance adds nothing yet, because cost is counted when an effect is attached and
    // this one has not been played.
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 560.0f - 36.0f);
    EXPECT_THAT(Man().GetFxList(), ElementsAre(played[1], fresh));
}

TEST_F(FxCacheManTest, EmptyCulledListOverBudgetRefusesAndNegativePriorityIsNeverRefused)
{
    // Exactly at the budget is already full. With no instance to cull, even a high priority is
    // refused.
    Man().onCostInc(540.0f);
    EXPECT_EQ(Request("plain", 100), nullptr);

    FxOne* stable = Request("plain", -1);
    ASSERT_NE(stable, nullptr);
    ASSERT_TRUE(RunUntil([stable] { return !stable->Cache()->Loading(); }));
    stable->Play(-1.0f);
    EXPECT_TRUE(stable->mFx);
    // A stable instance plays outside the budget: its cost isn't added, and it is kept in a list
    // of its own, out of reach of the culling.
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 540.0f);
    EXPECT_THAT(Man().GetStableFxList(), ElementsAre(stable));
    EXPECT_TRUE(Man().GetFxList().empty());
}

TEST_F(FxCacheManTest, TwoRequestsBeforeTheLoadShareOneCacheAndBothBegin)
{
    // Both flags start as the opposite of what is expected, so the checks fail if the call leaves
    // them unwritten.
    bool firstInCache = true;
    bool secondInCache = false;
    FxOne* first = Man().RequestFxEx(PathOf("plain"), 0, firstInCache);
    FxOne* second = Man().RequestFxEx(PathOf("plain"), 0, secondInCache);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(firstInCache);
    EXPECT_TRUE(secondInCache);
    EXPECT_EQ(first->Cache(), second->Cache());
    // Playing before the load ends is only remembered. Nothing is attached and nothing is charged
    // until the asset arrives.
    first->Play(-1.0f);
    second->Play(-1.0f);
    EXPECT_FALSE(first->mFx);
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 0.0f);

    ASSERT_TRUE(RunUntil([first] { return !first->Cache()->Loading(); }));
    EXPECT_TRUE(first->mFx);
    EXPECT_TRUE(second->mFx);
    EXPECT_TRUE(first->HasRealBegin());
    // The cache is shared but each instance gets its own copy of the effect, so the cost is 2
    // times 18.
    EXPECT_NE(first->mFx, second->mFx);
    EXPECT_EQ(first->Cache()->UsedCount(), 2);
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 36.0f);
}

TEST_F(FxCacheManTest, DurationsOfTemplateAndPlayCombine)
{
    struct Case
    {
        const char* effect;
        float duration;
        float endsAfter; // negative: lives until stopped
    };
    // The shorter duration wins and a negative one sets no limit: 5 against the template's 2 gives
    // 2, and 1 against 2 gives 1.
    const Case cases[] = {{"timed", 5.0f, 2.0f},
                          {"timed", -1.0f, 2.0f},
                          {"timed", 1.0f, 1.0f},
                          {"plain", -1.0f, -1.0f},
                          {"plain", 1.5f, 1.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(c.duration));
        FxOne* fxone = RequestLoaded(c.effect, 0);
        fxone->Play(c.duration);
        // An endless effect can only be observed for a while, so 10 seconds stand in for it. Each
        // case is checked 0.1 s before and 0.1 s after its end.
        const float lives = c.endsAfter < 0.0f ? 10.0f : c.endsAfter;
        RunSeconds(lives - 0.1f);
        EXPECT_TRUE(fxone->IsPlaying());
        RunSeconds(0.2f);
        EXPECT_EQ(fxone->IsPlaying(), c.endsAfter < 0.0f);
        fxone->Stop();
    }
}

TEST_F(FxCacheManTest, DurationOverAtLoadStopsInsteadOfBeginning)
{
    FxOne* fxone = Request("timed", 0);
    // The duration is so short that it has run out by the time the load is done. The instance then
    // goes back to the pool without ever attaching an effect.
    fxone->Play(0.0001f);
    RunSeconds(0.1f);
    ASSERT_TRUE(RunUntil([] { return Man().GetFxList().empty(); }));
    EXPECT_FALSE(fxone->IsPlaying());
    EXPECT_FALSE(fxone->mFx);
    EXPECT_EQ(fxone->GetSceneObject()->Name(), "fx_del");
}

TEST_F(FxCacheManTest, PlayTwiceOnACulledInstanceChangesNothing)
{
    FxOne* fxone = RequestLoaded("plain", 0);
    fxone->Play2(-1.0f, 3, 0);
    const float start = fxone->GetStartTime();
    const Ostrel::SceneObject* attached = fxone->mFx.Get();
    RunSeconds(0.5f);
    // Every argument differs from the first call, so any that took effect would show below. The
    // half second before it would also expose a new start time.
    fxone->Play2(1.0f, 7, 1);
    EXPECT_EQ(fxone->GetStartTime(), start);
    EXPECT_EQ(fxone->LodLevel(), 3);
    EXPECT_EQ(fxone->PlayFlags(), 0);
    EXPECT_EQ(fxone->mFx.Get(), attached);
    // Attaching a second time would have charged 36.
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 18.0f);
}

// Replaying a stable instance keeps it handed out and linked and plays it
// with the new settings.
TEST_F(FxCacheManTest, PlayTwiceOnAStableInstanceRestartsItInPlace)
{
    FxOne* fxone = RequestLoaded("plain", -1);
    // The instance outlives the test body (its end is raised at the tear-down).
    auto ends = std::make_shared<int>(0);
    fxone->AddEndHandler([ends](FxOne*, bool) { ++*ends; });
    fxone->id = 42;
    fxone->Play2(-1.0f, 3, 0);
    RunSeconds(0.5f);
    fxone->Play2(-1.0f, 7, 1);
    EXPECT_TRUE(fxone->IsPlaying());
    EXPECT_TRUE(fxone->mFx);
    EXPECT_EQ(fxone->LodLevel(), 7);
    EXPECT_EQ(fxone->PlayFlags(), 1);
    // Priority and id survive because the instance never passes through the pool, which would set
    // them back to 10 and 0.
    EXPECT_EQ(fxone->priority, -1);
    EXPECT_EQ(fxone->id, 42);
    EXPECT_NE(fxone->Cache(), nullptr);
    EXPECT_EQ(fxone->Cache()->UsedCount(), 1);
    EXPECT_EQ(fxone->GetSceneObject()->Name(), "fx");
    EXPECT_THAT(Man().GetStableFxList(), ElementsAre(fxone));
    // A restart is not an end, so the handlers stay silent.
    EXPECT_EQ(*ends, 0);
    EXPECT_FLOAT_EQ(fxone->GetStartTime(), Ostrel::Time::ScaledTime());
}

TEST_F(FxCacheManTest, StopDuringADelayedEndCancelsIt)
{
    FxOne* fxone = RequestLoaded("plain", 0);
    fxone->Play(1.0f);
    RunSeconds(0.5f);
    fxone->Stop();
    // The pool hands the same object out again.
    FxOne* again = RequestLoaded("plain", 0);
    // The check relies on this reuse: only on the same object could a delayed end left from the
    // first play stop the second one.
    ASSERT_EQ(again, fxone);
    again->Play(-1.0f);
    // Goes well past the moment when the first play, stopped halfway through its one second, would
    // have ended.
    RunSeconds(1.0f);
    EXPECT_TRUE(again->IsPlaying());
}

TEST_F(FxCacheManTest, LodLevelIgnoresNegativeAndUnchangedValues)
{
    PlayPlain({0});
    // An extra cost that belongs to no instance works as a marker: it survives as long as the sum
    // isn't rebuilt.
    Man().onCostInc(100.0f);
    FxCacheMan::set_lodLevel(-3);
    EXPECT_EQ(FxCacheMan::lodLevel(), 10);
    FxCacheMan::set_lodLevel(10);
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 118.0f);
    FxCacheMan::set_lodLevel(5);
    EXPECT_EQ(FxCacheMan::lodLevel(), 5);
    // A real change of level counts the cost afresh from the playing instances, so the extra 100
    // vanishes and the one effect's 18 remains.
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 18.0f);
    FxCacheMan::set_EnabledCulling(false);
    // With culling off the level is the largest 32-bit signed integer, so no effect's level can
    // lie above it.
    EXPECT_EQ(FxCacheMan::lodLevel(), 2147483647);
}

TEST_F(FxCacheManTest, ClearUnusedCacheResetsEveryCacheWithoutUsersAndReusesIt)
{
    FxOne* kept = RequestLoaded("plain", 0);
    FxOne* released = RequestLoaded("other", 0);
    FxCache* idle = released->Cache();
    released->Stop();
    Man().ClearUnusedCache();
    EXPECT_EQ(idle->GetSceneObject()->Name(), "unused");
    EXPECT_EQ(idle->Asset(), nullptr);
    EXPECT_EQ(idle->AssetResId(), 0);
    // An instance that was handed out but never played still counts as a user and protects its
    // cache.
    EXPECT_EQ(kept->Cache()->GetSceneObject()->Name(), PathOf("plain"));

    FxOne* reused = RequestLoaded("timed", 0);
    // The emptied cache object is taken up again for a different path, with the name and duration
    // of the new effect.
    EXPECT_EQ(reused->Cache(), idle);
    EXPECT_EQ(idle->GetSceneObject()->Name(), PathOf("timed"));
    EXPECT_FLOAT_EQ(idle->Duration(), 2.0f);
}

TEST_F(FxCacheManTest, UpkeepExpiresOldCachesAndTrimsThePool)
{
    FxCacheMan::set_CacheTime(1.0f);
    FxOne* fxone = RequestLoaded("plain", 0);
    FxCache* cache = fxone->Cache();
    fxone->Stop();
    Man().CreateUnusedFxCache(0);
    Man().CreateUnusedFxCache(0);
    EXPECT_EQ(Man().UnusedFxOneRoot()->ChildCount(), 81);
    // Half a second is less than the cache time of 1, so the unused cache must still be there. The
    // 2 seconds that follow take it past the limit.
    RunSeconds(0.5f);
    EXPECT_EQ(cache->GetSceneObject()->Name(), PathOf("plain"));
    RunSeconds(2.0f);
    EXPECT_EQ(cache->GetSceneObject()->Name(), "unused");
    // The upkeep also destroys surplus pooled instances, bringing the 81 down to 40.
    EXPECT_EQ(Man().UnusedFxOneRoot()->ChildCount(), 40);
}

TEST_F(FxCacheManTest, FailedLoadRefusesLaterRequestsUntilExpiry)
{
    FxOne* fxone = Request("missing", 0);
    ASSERT_NE(fxone, nullptr);
    fxone->Play(-1.0f);
    // The cache is fetched before the load fails, because an instance that has ended gives up its
    // pointer to it.
    FxCache* cache = fxone->Cache();
    ASSERT_TRUE(RunUntil([cache] { return !cache->Loading(); }));
    EXPECT_FALSE(fxone->IsPlaying());
    // The failed cache is kept and answers for its path, so a second request is refused at once
    // instead of loading again.
    EXPECT_EQ(Request("missing", 0), nullptr);
}

// The destroyed instance's attached cost leaves the sum, so the budget does
// not stay spent.
TEST_F(FxCacheManTest, DestroyedPlayingInstanceLeavesTheCostAndRaisesItsEnd)
{
    Man().set_maxFxCount(2);
    const std::vector<FxOne*> played = PlayPlain({0, 0});
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 36.0f);
    std::vector<bool> ends;
    played[0]->AddEndHandler([&ends](FxOne*, bool isDestroy) { ends.push_back(isDestroy); });
    // Destroying the objects directly bypasses Stop. Only the first has a handler, so exactly one
    // end is recorded, with isDestroy set.
    for (FxOne* fxone : played)
        Ostrel::Object::DestroyImmediate(fxone->GetSceneObject());
    EXPECT_THAT(ends, ElementsAre(true));
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 0.0f);
    EXPECT_TRUE(Man().GetFxList().empty());
    // This request succeeds only if the destroyed instances gave back their cost. The use count of
    // 1 shows that they released the shared cache as well.
    FxOne* next = RequestLoaded("plain", 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Cache()->UsedCount(), 1);
}

TEST_F(FxCacheManTest, LifeEndGoesBackToThePoolWithCallbacksInOrder)
{
    FxOne* fxone = RequestLoaded("plain", 0);
    std::vector<std::string> events;
    fxone->AddBeginPlayEventHander([&events](Ostrel::SceneObject* go)
                                   { events.push_back("begin " + go->Name()); });
    fxone->AddEndHandler([&events](FxOne*, bool isDestroy)
                         { events.push_back(isDestroy ? "end destroy" : "end"); });
    fxone->id = 7;
    fxone->Play(-1.0f);
    // An ordinary stop raises the end with isDestroy false, since the object lives on in the pool.
    fxone->Stop();
    EXPECT_THAT(events, ElementsAre("begin fx", "end"));
    // The pool clears what the last user set, so the next one doesn't inherit an id, a priority or
    // a cache.
    EXPECT_EQ(fxone->id, 0);
    EXPECT_EQ(fxone->priority, 10);
    EXPECT_EQ(fxone->Cache(), nullptr);
    EXPECT_EQ(fxone->GetSceneObject()->Name(), "fx_del");
    EXPECT_FALSE(fxone->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(fxone->GetTransform()->Parent(), Man().UnusedFxOneRoot());
    EXPECT_FLOAT_EQ(Man().currentFxCost(), 0.0f);
}

} // namespace
