// The effect player of templates: a play stopping the one before, a refused
// request, the path unified and played on enable, the renderer view
// refreshed when the effect begins, the life end and the tools' delayed
// play.
#include "FxFixture.h"

#include "platform/canvas/Canvas.h"
#include "platform/engine/Renderer.h"
#include "ui/RendererView.h"
#include "world/PlayGfx.h"

namespace
{

using OstrelAssist::PlayGfx;

// Mounts two small effects: one without a duration that plays until it is stopped, and one that
// ends by itself after 2 s.
class PlayGfxTest : public FxFixture
{
protected:
    void SetUp() override
    {
        FxFixture::SetUp();
        Mount({Effect("plain", "MeshRenderer{}"), Effect("timed", "FxDuration{duration=2}")});
    }

    // A player of path on a new object of layer 10.
    static PlayGfx* MakePlayer(const std::string& path)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Player");
        // An unusual layer, so a test can tell that the instance took it over from the player.
        obj->SetLayer(10);
        auto* player = obj->AddComponent<PlayGfx>();
        player->SetGfxPath(MakeKTString(path));
        return player;
    }

    static bool Loaded(FxOne* fxone)
    {
        // The cache is fetched once and then polled while frames run. A load that fails also ends
        // the loading, so true does not mean the effect exists.
        FxCache* cache = fxone->Cache();
        return RunUntil([cache] { return !cache->Loading(); });
    }
};

TEST_F(PlayGfxTest, PlayingAgainStopsTheFirstInstance)
{
    PlayGfx* player = MakePlayer(PathOf("plain"));
    EXPECT_FALSE(player->isPlaying());
    // The instance is returned at once, while its template is still loading; parent, layer and
    // duration are already set by then.
    FxOne* first = player->Play();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(player->fxOne(), first);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(first->Stable());
    EXPECT_EQ(first->GetSceneObject()->GetTransform()->Parent(), player->GetTransform());
    EXPECT_EQ(first->GetSceneObject()->Layer(), 10);
    // No duration was given to the player, so the instance gets -1.
    EXPECT_FLOAT_EQ(first->GetDuration(), -1.0f);
    EXPECT_EQ(first->LodLevel(), FxCacheMan::lodLevel());
    ASSERT_TRUE(Loaded(first));
    EXPECT_TRUE(first->IsPlaying());

    int firstEnds = 0;
    // Counts the ends of the first play, to prove that the second Play finishes it exactly once.
    first->AddEndHandler([&firstEnds](FxOne*, bool) { ++firstEnds; });

    // The pool hands the stopped instance out again: the first play has
    // ended before the second begins.
    FxOne* second = player->Play();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(firstEnds, 1);
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(player->fxOne(), second);
    EXPECT_EQ(second->GetSceneObject()->GetTransform()->Parent(), player->GetTransform());
    // A second entry here would mean that the replaced play was not taken off the list.
    EXPECT_EQ(Man().GetStableFxList().size(), 1u);

    player->Stop();
    // Still 1 after the second play ends, so the handler is gone with the play it was added to,
    // even on a reused instance.
    EXPECT_EQ(firstEnds, 1);
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_TRUE(Man().GetStableFxList().empty());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->fxOne(), nullptr);
}

TEST_F(PlayGfxTest, ARefusedRequestAttachesNothing)
{
    // The first request for a missing effect still gets an instance, because the failure is not
    // known yet. Once this load has failed, the player's request below is refused.
    FxOne* probe = Request("missing", -1);
    ASSERT_NE(probe, nullptr);
    probe->Play(-1.0f);
    ASSERT_TRUE(Loaded(probe));

    PlayGfx* player = MakePlayer(PathOf("missing"));
    EXPECT_EQ(player->Play(), nullptr);
    EXPECT_EQ(player->fxOne(), nullptr);
    EXPECT_FALSE(player->isPlaying());
    // No empty object may stay behind under the player.
    EXPECT_EQ(player->GetTransform()->ChildCount(), 0);
}

TEST_F(PlayGfxTest, TheUnifiedPathPlaysOnEnableWithPlayOnStart)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Player");
    // Inactive before the component is added, so that enabling waits until path and settings are
    // in place.
    obj->SetActive(false);
    auto* player = obj->AddComponent<PlayGfx>();
    // Backslashes and a capital letter: the player must turn this into the same path the effect
    // was mounted under.
    player->SetGfxPath(MakeKTString("Arts\\Plain.rzbext"));
    player->SetPlayOnStart(true);
    player->SetDuration(3.0f);
    EXPECT_FALSE(player->isPlaying());
    obj->SetActive(true);
    ASSERT_NE(player->GfxPath(), nullptr);
    EXPECT_EQ(*player->GfxPath(), PathOf("plain"));
    ASSERT_TRUE(player->isPlaying());
    EXPECT_EQ(player->fxOne()->GetFxName(), PathOf("plain"));
    // The player's own duration is passed on to the instance.
    EXPECT_FLOAT_EQ(player->fxOne()->GetDuration(), 3.0f);
}

TEST_F(PlayGfxTest, TheRendererViewIsRefreshedWhenTheEffectBegins)
{
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("Canvas", Ostrel::TransformKind::RectLayout);
    root->AddComponent<Ostrel::Canvas>()->SetSortingOrder(7);
    PlayGfx* player = MakePlayer(PathOf("plain"));
    // The player has to sit below the canvas before playing, since the view's order builds on the
    // canvas order.
    player->GetTransform()->SetParent(root->GetTransform(), false);
    auto* view = player->GetSceneObject()->AddComponent<Ostrel::UI::RendererView>();
    view->SetRelativeSortingOrder(2);

    FxOne* fxone = player->Play();
    ASSERT_NE(fxone, nullptr);
    // Still loading: the effect has not begun and carries no renderer yet.
    EXPECT_FALSE(fxone->HasRealBegin());
    // The renderer arrives with the loaded template, so the sorting order can be applied no
    // earlier than this.
    ASSERT_TRUE(Loaded(fxone));
    ASSERT_TRUE(fxone->HasRealBegin());
    auto* renderer = fxone->GetSceneObject()->GetComponentInChildren<Ostrel::Renderer>();
    ASSERT_NE(renderer, nullptr);
    // The canvas order of 7 and the view's relative 2 both enter the result, 10 in total.
    EXPECT_EQ(renderer->SortingOrder(), 7 + 2 + 1);
}

TEST_F(PlayGfxTest, TheLifeEndForgetsTheInstance)
{
    PlayGfx* player = MakePlayer(PathOf("timed"));
    FxOne* fxone = player->Play();
    ASSERT_NE(fxone, nullptr);
    ASSERT_TRUE(Loaded(fxone));
    EXPECT_TRUE(player->isPlaying());
    // Outlasts the effect's 2 s by half a second. Stop is not called, so the player has to notice
    // the end by itself.
    RunSeconds(2.5f);
    EXPECT_FALSE(fxone->IsPlaying());
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(PlayGfxTest, TheToolsPlayHalfASecondLater)
{
    PlayGfx* player = MakePlayer(PathOf("plain"));
    player->ContextMenu_Play();
    EXPECT_FALSE(player->isPlaying());
    RunSeconds(0.25f);
    EXPECT_FALSE(player->isPlaying());
    // Together 0.75 s have passed, beyond the delay of half a second; the check at 0.25 s lies
    // before it.
    RunSeconds(0.5f);
    EXPECT_TRUE(player->isPlaying());
}

} // namespace
