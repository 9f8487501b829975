// The shadow and outline mesh effects: the copies they put beneath the
// graphic's vertices (offsets, colour, the graphic's alpha), in order, and
// nothing while disabled.
#include "platform/canvas/Outline.h"
#include "platform/canvas/Shadow.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace Ostrel;

// Runs a shadow or an outline by hand on a list holding one vertex and checks what ModifyMesh
// leaves in that list: the tinted copies first, the graphic's own vertex last. The call works in
// place on the caller's vector, so the test needs no canvas and runs no frames. The same effect is
// then disabled and given a fresh list, which has to keep its single vertex.
class MeshEffectsTest : public EngineTesting::EngineFixture
{
protected:
    // One vertex at (10, 20) with the given alpha.
    static std::vector<UIVertex> OneVertex(std::uint8_t alpha)
    {
        UIVertex v;
        v.position = Vector3(10.0f, 20.0f, 0.0f);
        v.color = Color32{255, 255, 255, alpha};
        return {v};
    }
};

TEST_F(MeshEffectsTest, CopiesGoBeneathTheGraphicAtTheirOffsets)
{
    struct Case
    {
        const char* name;
        bool outline;
        bool useGraphicAlpha;
        std::vector<Vector2> offsets; // of the copies, in order
        std::uint8_t copyAlpha;
    };
    // The effect's own alpha is 128. With the graphic's alpha of 128 taken in, a copy gets 128 *
    // 128 / 255, about 64; without it the copy keeps 128.
    const Case cases[] = {
        {"shadow", false, true, {{2, -3}}, 64},
        {"shadow without the graphic's alpha", false, false, {{2, -3}}, 128},
        {"outline", true, true, {{2, -3}, {2, 3}, {-2, -3}, {-2, 3}}, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneObject* obj = SceneObject::Create(c.name, TransformKind::RectLayout);
        // Both arms meet as a Shadow pointer, so an outline is set up and run through the same
        // calls as a plain shadow.
        UI::Shadow* effect = c.outline ? obj->AddComponent<UI::Outline>() : obj->AddComponent<UI::Shadow>();
        effect->SetEffectDistance({2.0f, -3.0f});
        effect->SetEffectColor(Color(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));
        effect->SetUseGraphicAlpha(c.useGraphicAlpha);
        std::vector<UIVertex> vertices = OneVertex(128);
        effect->ModifyMesh(vertices);
        // The loop below indexes by the expected offsets, so a shorter list has to end the test
        // here.
        ASSERT_EQ(vertices.size(), c.offsets.size() + 1);
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
        {
            EXPECT_FLOAT_EQ(vertices[i].position.x, 10.0f + c.offsets[i].x) << i;
            EXPECT_FLOAT_EQ(vertices[i].position.y, 20.0f + c.offsets[i].y) << i;
            EXPECT_EQ(vertices[i].color.r, 255) << i;
            EXPECT_EQ(vertices[i].color.g, 0) << i;
            EXPECT_EQ(vertices[i].color.a, c.copyAlpha) << i;
        }
        // The graphic's own vertex comes last, unchanged.
        EXPECT_FLOAT_EQ(vertices.back().position.x, 10.0f);
        EXPECT_EQ(vertices.back().color.g, 255);

        effect->SetEnabled(false);
        std::vector<UIVertex> untouched = OneVertex(128);
        effect->ModifyMesh(untouched);
        EXPECT_EQ(untouched.size(), 1u);
    }
}

} // namespace
