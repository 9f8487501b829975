// Beams: the shape stretched between two ends, fade-in delays and fade-outs,
// the non-looping stop, many beams in one shared mesh and the removal of one,
// the degenerate parts of a partly visible beam, beams off screen, the
// driver's stops and camera test, the level-of-detail stop, refused beams,
// and the game-stop reset with beams live.
#include "platform/engine/EngineFixture.h"

#include "platform/canvas/Camera.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"
#include "world/FxLOD.h"
#include "world/FxLinkingEffect.h"
#include "world/FxLinkingEffectDrawCall.h"
#include "world/FxLinkingEffectMan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using namespace Ostrel;

// True if no component is NaN or infinite, which is what dividing by a zero length would leave
// behind.
bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// All beams made here use the one material named beam and so share a single draw call, which Call
// finds by that name. A test that counts frames puts its beams under a driver, which advances
// them.
class Beams : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The linking classes keep static state that outlives an engine, so it is cleared before
        // the test builds anything and again after the engine has been torn down.
        ClearLinkingState();
        // Each frame lasts 0.1 s. The frame counts in the tests depend on it: ten frames are one
        // second.
        m_clock->SetFrameDelta(0.1f);
        SceneObject* eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->GetTransform()->SetPosition({0, 5, -20});
        m_camera = eye->AddComponent<Camera>();
        // The asset store owns the material and m_material only borrows it.
        m_material = AssetStore::Instance().Adopt(std::make_unique<Material>("beam", "Additive"));
        m_from = SceneObject::Create("from")->GetTransform();
        m_to = SceneObject::Create("to")->GetTransform();
        // The ends are 10 units apart along z, the length from which the expected delays and fade
        // times below follow.
        m_to->SetPosition({0, 0, 10});
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        ClearLinkingState();
    }
    static void ClearLinkingState()
    {
        FxLinkingEffect::ClearStaticState();
        FxLinkingEffectMan::ClearStaticState();
    }

    // The beam is returned before it plays, so a test can still change its fields. An end left
    // null falls back to m_from or m_to. The constant width and the random frequency of 0 keep the
    // shape exactly predictable.
    FxLinkingEffect* MakeBeam(int segments, Transform* from = nullptr, Transform* to = nullptr)
    {
        auto* fx = SceneObject::Create("beam")->AddComponent<FxLinkingEffect>();
        fx->numSegments = segments;
        fx->SetMaterial(m_material);
        fx->widthCurve = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
        fx->randomFreq = 0.0f;
        fx->SetStartTransform(from != nullptr ? from : m_from);
        fx->SetEndTransform(to != nullptr ? to : m_to);
        return fx;
    }
    FxLinkingEffectMan* MakeDriver(const std::vector<FxLinkingEffect*>& beams)
    {
        auto* man = SceneObject::Create("driver")->AddComponent<FxLinkingEffectMan>();
        man->SetAllLinkingEffects(&beams);
        man->SetLinkingTransforms(m_from, m_to);
        return man;
    }
    // Looked up anew on each call, because the draw call can be destroyed and replaced during a
    // test. The result is null while there is none.
    FxLinkingEffectDrawCall* Call() const { return FxLinkingEffectDrawCall::Find("beam"); }
    bool Logged(LogType type, const std::string& part) const
    {
        return std::any_of(m_logs.begin(), m_logs.end(),
                           [&](const EngineTesting::LoggedMessage& m)
                           { return m.type == type && m.condition.find(part) != std::string::npos; });
    }

    Camera* m_camera = nullptr;
    Material* m_material = nullptr;
    Transform* m_from = nullptr;
    Transform* m_to = nullptr;
};

TEST_F(Beams, TheShapeStretchesBetweenTheEnds)
{
    FxLinkingEffect* fx = MakeBeam(3);
    fx->Play();
    ASSERT_TRUE(fx->IsPlaying());
    ASSERT_EQ(fx->Bones().size(), 2u);
    EXPECT_EQ(fx->Bones()[0].pos, Vector3(0, 0, 0));
    EXPECT_EQ(fx->Bones()[1].pos, Vector3(0, 0, 10));
    EXPECT_FLOAT_EQ(fx->Bones()[1].scale, 2.0f);
    // Three segments need four nodes. At t = 1/3 the curve gives 15 * 2/9 + 10/27 = 100/27, and at
    // t = 2/3 it gives 90/27 + 80/27 = 170/27.
    ASSERT_EQ(fx->Segments()->size(), 4u);
    // Tangents half a bone distance along the line: z = 15 t (1 - t) + 10 t^3.
    const float zs[] = {0.0f, 100.0f / 27.0f, 170.0f / 27.0f, 10.0f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR((*fx->Segments())[i].originPos.z, zs[i], 1e-4f) << i;
    const MESH_INDEX_INFO* info = Call()->InfoOf(*fx);
    ASSERT_NE(info, nullptr);
    // Each node has two vertices and each segment six indices: 4 * 2 = 8 and 3 * 6 = 18.
    EXPECT_EQ(info->vertsLength, 8);
    EXPECT_EQ(info->indicesLength, 18);

    // A shape whose ends coincide is placed as authored, with no NaN.
    FxLinkingEffect* loop = MakeBeam(4);
    // The first and last control points are equal, so the shape has no length to scale by and no
    // direction to turn from. The middle bone must keep its authored place and a scale of 1.
    loop->m_oriCtrlPoints = {{0, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    loop->Play();
    ASSERT_TRUE(loop->IsPlaying());
    EXPECT_EQ(loop->Bones()[1].pos, Vector3(1, 1, 0));
    EXPECT_FLOAT_EQ(loop->Bones()[1].scale, 1.0f);
    RunFrames(2);
    for (const SEGMENT_DATA& node : *loop->Segments())
        EXPECT_TRUE(Finite(node.pos) && Finite(node.v1) && Finite(node.up));
}

TEST_F(Beams, FadeInDelaysFollowTheFadeSpeedAndAFadeSpeedOfZeroEndsTheFadeOutAtOnce)
{
    struct Case
    {
        float fadeSpeed;
        float delayTime;
        float delays[3];
        bool fadingIn;
    };
    // A node's delay is the delay time plus its distance divided by the fade speed. With two
    // segments the nodes are 5 apart, so speed 10 gives 0.5 and 1, or 0.75 and 1.25 after a delay
    // of 0.25. A speed as small as 0.00005 counts as 0, or the last node would wait 200000 s.
    const Case cases[] = {{10.0f, 0.0f, {0.0f, 0.5f, 1.0f}, true},
                          {10.0f, 0.25f, {0.25f, 0.75f, 1.25f}, true},
                          {0.00005f, 0.0f, {0.0f, 0.0f, 0.0f}, false}};
    for (const Case& c : cases)
    {
        FxLinkingEffect* fx = MakeBeam(2);
        fx->fadeSpeed = c.fadeSpeed;
        fx->m_delayTime = c.delayTime;
        fx->Play();
        ASSERT_TRUE(fx->IsPlaying());
        EXPECT_EQ(fx->IsFadingIn(), c.fadingIn) << c.fadeSpeed;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR((*fx->Segments())[i].delay, c.delays[i], 1e-5f) << c.fadeSpeed << " node " << i;
        // Stop(true) takes the beam out of the mesh at once, without a fade-out.
        fx->Stop(true);
    }

    // Driven: the middle node appears after 0.5 s, the last after 1 s.
    FxLinkingEffect* fx = MakeBeam(2);
    MakeDriver({fx})->Play();
    // The checks fall at 0.4, 0.6 and 1.1 s, clear of the limits 0.5 and 1, so rounding in the
    // summed frame times cannot change the result.
    RunFrames(4);
    EXPECT_FALSE((*fx->Segments())[1].Visible());
    RunFrames(2);
    EXPECT_TRUE((*fx->Segments())[1].Visible());
    EXPECT_TRUE(fx->IsFadingIn());
    RunFrames(5);
    EXPECT_FALSE(fx->IsFadingIn());

    // Stopped with a fade speed of 0, it leaves the mesh the next frame.
    fx->fadeSpeed = 0.0f;
    // Stop(false) only hands the beam over to the fading ones: it no longer plays but keeps its
    // place in the mesh until the next frame. With no beam left the renderer is turned off.
    fx->Stop(false);
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_EQ(Call()->FadeOutCount(), 1u);
    ASSERT_NE(Call()->InfoOf(*fx), nullptr);
    RunFrames(1);
    EXPECT_EQ(Call()->FadeOutCount(), 0u);
    EXPECT_EQ(Call()->InfoOf(*fx), nullptr);
    EXPECT_TRUE(Call()->indices().empty());
    EXPECT_FALSE(Call()->GetRenderer()->Enabled());
}

TEST_F(Beams, ANonLoopingBeamStopsAfterItsDurationAndFadesOut)
{
    FxLinkingEffect* fx = MakeBeam(3);
    fx->m_loop = false;
    fx->m_duration = 2.0f;
    fx->fadeSpeed = 5.0f;
    MakeDriver({fx})->Play();
    // 19 frames are 1.9 s, just short of the duration, and three more pass it. The fade-out then
    // takes 10 / 5 = 2 s, which 25 frames cover.
    RunFrames(19);
    EXPECT_TRUE(fx->IsPlaying());
    RunFrames(3);
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_TRUE(fx->IsFadingOut());
    EXPECT_TRUE(Logged(LogType::Log, "FxLinkingEffect stop, time: 2"));
    RunFrames(25);
    EXPECT_FALSE(fx->IsFadingOut());
    EXPECT_EQ(Call()->InfoOf(*fx), nullptr);
}

TEST_F(Beams, TenBeamsShareOneMeshAndRemovingTheMiddleOneShiftsTheRest)
{
    std::vector<FxLinkingEffect*> beams;
    int segments = 0;
    for (int i = 0; i < 10; ++i)
    {
        // The beams have 1, 2, 3, 4, 1, 2, 3, 4, 1 and 2 segments, 23 in all. That makes 6 * 23 =
        // 138 indices and 2 * 23 + 20 = 66 vertices, as each beam has one node more than segments.
        beams.push_back(MakeBeam(1 + i % 4));
        segments += 1 + i % 4;
        // Without a fade every node is visible in the first frame, so no segment is left out of
        // the mesh.
        beams.back()->fadeSpeed = 0.0f;
    }
    MakeDriver(beams)->Play();
    RunFrames(1);
    EXPECT_EQ(FxLinkingEffectDrawCall::Count(), 1u);
    FxLinkingEffectDrawCall* call = Call();
    EXPECT_EQ(call->indices().size(), static_cast<std::size_t>(6 * segments));
    EXPECT_EQ(call->GetMesh()->Triangles().size(), call->indices().size());
    EXPECT_EQ(call->GetMesh()->Vertices().size(), static_cast<std::size_t>(2 * segments + 20));

    // The records are copied because the stop below changes them. Beam 5 has two segments, so beam
    // 6 moves down by 6 vertices and 12 indices.
    const MESH_INDEX_INFO before = *call->InfoOf(*beams[6]);
    const MESH_INDEX_INFO removed = *call->InfoOf(*beams[5]);
    beams[5]->Stop(true);
    const MESH_INDEX_INFO after = *call->InfoOf(*beams[6]);
    EXPECT_EQ(after.vertsIndexOffset, before.vertsIndexOffset - removed.vertsLength);
    EXPECT_EQ(after.indicesIndexOffset, before.indicesIndexOffset - removed.indicesLength);
    RunFrames(1);
    // The shifted beam still draws its first quad from its own vertices.
    const auto at = static_cast<std::size_t>(after.indicesIndexOffset);
    // The stored indices are absolute, so after the shift they must be rewritten to the new vertex
    // offset and not merely moved.
    EXPECT_EQ(call->indices()[at], after.vertsIndexOffset);
    EXPECT_EQ(call->indices()[at + 4], after.vertsIndexOffset + 3);
    EXPECT_EQ(call->indices().size(), static_cast<std::size_t>(6 * (segments - 2)));
}

TEST_F(Beams, OnlyTheVisibleSegmentsOfAPartlyShownBeamAreDrawn)
{
    FxLinkingEffect* fx = MakeBeam(8);
    fx->Play();
    FxLinkingEffectDrawCall* call = Call();
    // The nodes are made by hand: 0 and 1 have no life left, and 6 to 8 still wait for their
    // delay. Nodes 2 to 5 are visible, and a segment needs both its nodes, which leaves segments
    // 2, 3 and 4.
    SegmentList nodes(9);
    for (int i = 0; i < 9; ++i)
    {
        SEGMENT_DATA& node = nodes[static_cast<std::size_t>(i)];
        node.v1 = {static_cast<float>(i), 1, 0};
        node.v2 = {static_cast<float>(i), -1, 0};
        node.delay = i > 5 ? 1.0f : 0.0f;
        node.life_remain = i < 2 ? -1.0f : 1.0f;
    }
    call->UpdateDrawCallMesh(*fx, nodes);
    const MESH_INDEX_INFO& info = *call->InfoOf(*fx);
    EXPECT_EQ(info.indicesStartSegIndexOffset, 2);
    EXPECT_EQ(info.indicesEndSegIndexOffset, 5);
    for (int k = 0; k < 8; ++k)
    {
        const auto first = call->indices().begin() + info.indicesIndexOffset + 6 * k;
        // A hidden segment keeps its six places but has all indices 0, so its triangles have no
        // area and the beam's range in the mesh keeps its length.
        const bool drawn = std::any_of(first, first + 6, [](int v) { return v != 0; });
        EXPECT_EQ(drawn, k >= 2 && k < 5) << "segment " << k;
    }
    // Hidden pairs repeat the nearest visible one.
    EXPECT_EQ(call->verts()[0], Vector3(2, 1, 0));
    // Node i has v1 at vertex 2 * i and v2 at the next one, so 17 is v2 of node 8, which repeats
    // node 5.
    EXPECT_EQ(call->verts()[2 * 8 + 1], Vector3(5, -1, 0));
}

TEST_F(Beams, ABeamWithBothEndsLeftOfTheScreenIsNotWritten)
{
    Transform* left = SceneObject::Create("left")->GetTransform();
    left->SetPosition({-500, 0, 0});
    Transform* further = SceneObject::Create("further")->GetTransform();
    further->SetPosition({-500, 0, 10});
    FxLinkingEffect* fx = MakeBeam(2, left, further);
    fx->fadeSpeed = 0.0f;
    fx->Play();
    // The beam is rendered directly, without a driver. Its vertices stay zero because both ends
    // lie beyond the same side of the screen.
    fx->RenderSegmentData();
    const std::vector<Vector3>& verts = Call()->verts();
    EXPECT_TRUE(
        std::all_of(verts.begin(), verts.end(), [](const Vector3& v) { return v == Vector3::Zero(); }));
    // A beam in view shows that the same call does write. Its vertices start after the 6 of the
    // first beam, and 4 more lead to v1 of its node 2.
    FxLinkingEffect* seen = MakeBeam(2);
    seen->fadeSpeed = 0.0f;
    seen->Play();
    seen->RenderSegmentData();
    EXPECT_EQ(Call()->verts()[6 + 4], (*seen->Segments())[2].v1);
}

TEST_F(Beams, TheDriverStopsItsBeamsWhenAnEndGoesAndRefreshesEveryBeamWhenTheCameraMoves)
{
    FxLinkingEffect* a = MakeBeam(3);
    FxLinkingEffect* b = MakeBeam(3);
    a->fadeSpeed = b->fadeSpeed = 0.0f;
    MakeDriver({a, b})->Play();
    RunFrames(2);
    const Vector3 upA = (*a->Segments())[1].up;
    const Vector3 upB = (*b->Segments())[1].up;
    // The move sideways changes the view direction, and both beams must turn within the same
    // frame. If the first beam used up the camera change, the second would keep its old up vector.
    m_camera->GetTransform()->SetPosition({20, 5, -20});
    RunFrames(1);
    EXPECT_FALSE((*a->Segments())[1].up == upA);
    EXPECT_FALSE((*b->Segments())[1].up == upB) << "the second beam sees the camera move too";

    // An inactive end counts as gone. The driver then stops both beams, and they leave the mesh
    // within that frame.
    m_to->GetSceneObject()->SetActive(false);
    RunFrames(1);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(a->Segments(), nullptr);
    EXPECT_EQ(Call()->InfoOf(*b), nullptr);
}

TEST_F(Beams, TheLevelOfDetailStopFadesItsBeamsOut)
{
    FxLinkingEffect* fx = MakeBeam(3);
    FxLinkingEffectMan* man = MakeDriver({fx});
    auto* lod = man->GetSceneObject()->AddComponent<FxLOD>();
    // The beam is now reached twice, through the driver's own list and through the FxLOD on the
    // same object, so a stop of the driver comes to it by both ways.
    lod->linkingEffects.emplace_back(fx);
    man->Play();
    RunFrames(1);
    man->Stop(false);
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_TRUE(fx->IsFadingOut());
    EXPECT_EQ(Call()->FadeOutCount(), 1u) << "stopped twice, it fades once";
}

TEST_F(Beams, BeamsWithoutSegmentsMaterialOrCameraDoNotPlay)
{
    FxLinkingEffect* none = MakeBeam(0);
    none->Play();
    EXPECT_FALSE(none->IsPlaying());
    EXPECT_TRUE(Logged(LogType::Warning, "at least one segment"));
    FxLinkingEffect* bare = MakeBeam(3);
    bare->SetMaterial(nullptr);
    bare->Play();
    EXPECT_FALSE(bare->IsPlaying());
    FxLinkingEffect* twice = MakeBeam(3);
    twice->Play();
    // The second Play is refused with a warning while the beam is live, so it must not be entered
    // in the mesh twice.
    twice->Play();
    EXPECT_TRUE(Logged(LogType::Warning, "Play same linking effect again, operation is not permitted"));
    EXPECT_EQ(FxLinkingEffectDrawCall::Count(), 1u);
}

TEST_F(Beams, AGameStopWithBeamsLiveResetsTheSharedStateAndAReplayStartsAfresh)
{
    FxLinkingEffect* fx = MakeBeam(3);
    FxLinkingEffectMan* man = MakeDriver({fx});
    man->Play();
    RunFrames(2);
    ASSERT_NE(Call(), nullptr);
    // The stop happens while the beam plays, so the beam must drop its segments along with the
    // shared draw call and camera.
    StopGameCleaner::ClearAll();
    EXPECT_EQ(FxLinkingEffectDrawCall::Count(), 0u);
    EXPECT_EQ(FxLinkingEffect::CurrentCamera(), nullptr);
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_EQ(fx->Segments(), nullptr);
    RunFrames(2);
    // The driver plays again without being given its ends or beams anew; only the shared state has
    // to be built up from nothing.
    man->Play();
    ASSERT_TRUE(fx->IsPlaying());
    RunFrames(2);
    ASSERT_NE(Call(), nullptr);
    EXPECT_FALSE(Call()->indices().empty());

    // A draw call destroyed behind the map's back is replaced.
    Object::DestroyImmediate(Call()->GetSceneObject());
    FxLinkingEffect* next = MakeBeam(2);
    next->Play();
    EXPECT_TRUE(next->IsPlaying());
    EXPECT_NE(Call(), nullptr);
    RunFrames(2);
    // This beam was in the draw call that was destroyed, so its stop has to cope with a mesh that
    // is no longer the one it played in.
    fx->Stop(true);
    next->Stop(true);
}

} // namespace
