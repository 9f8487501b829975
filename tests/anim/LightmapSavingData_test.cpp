// A piece's lightmaps: appending to the global list (base offset, indices
// only, the static flag), clearing first, replacing, placing at a slot (out
// of range, several records), the override textures, and the warnings for
// missing renderers and terrains; then the same from Lua.
#include "AssistFixture.h"
#include "anim/LightmapSavingData.h"
#include "platform/engine/LightmapSettings.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Terrain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Ostrel::LightmapData;
using Ostrel::LightmapSettings;
using Ostrel::LightmapsMode;
using Ostrel::Vector4;

namespace
{

// Loads a piece's stored lightmaps into the global LightmapSettings list and checks which index
// and scale/offset its renderers and terrains end up with. InstallList() puts the older entries in
// place, MakePiece() builds the component, and AddRenderer() and AddTerrain() give it records
// before a load is called. m_far[k] and m_near[k] match texture record k only if both were empty
// when the piece was made, so tests with several cases clear them in between. The list, its mode
// and SetStaticFlag are global and carry over from one case to the next.
class LightmapSavingDataTest : public AnimTesting::AssistFixture
{
protected:
    void TearDown() override
    {
        // The flag is static and would otherwise leak into the following tests; the script test
        // expects to find it false.
        LightmapSavingData::SetStaticFlag = false;
        AssistFixture::TearDown();
    }
    // A new case: an empty list, no logs, no piece textures.
    void Fresh()
    {
        LightmapSettings::SetLightmaps({});
        // Set to a mode other than the piece's, so that a later CombinedDirectional can only come
        // from a load.
        LightmapSettings::SetLightmapsMode(LightmapsMode::NonDirectional);
        m_logs.clear();
        // Emptied so that the next piece's maps start at index 0 again, since MakePiece() only
        // appends.
        m_far.clear();
        m_near.clear();
    }
    static Ostrel::Texture2D* Texture()
    {
        return Ostrel::Texture2D::Create(2, 2, Ostrel::TextureFormat::ARGB32, false);
    }
    // The global list made of count entries of fresh colour maps.
    std::vector<Ostrel::Texture2D*> InstallList(int count)
    {
        std::vector<Ostrel::Texture2D*> maps;
        std::vector<LightmapData> list;
        for (int i = 0; i < count; ++i)
        {
            maps.push_back(Texture());
            list.push_back({maps.back(), nullptr});
        }
        LightmapSettings::SetLightmaps(std::move(list));
        return maps;
    }
    // "Piece" with textureCount texture records (far and near maps kept in
    // m_far and m_near).
    LightmapSavingData* MakePiece(int textureCount)
    {
        m_piece = Ostrel::SceneObject::Create("Piece");
        auto* data = m_piece->AddComponent<LightmapSavingData>();
        data->lightmapsMode = LightmapsMode::CombinedDirectional;
        for (int i = 0; i < textureCount; ++i)
        {
            m_far.push_back(Texture());
            m_near.push_back(Texture());
            data->textureDatas.push_back({m_far.back(), m_near.back()});
        }
        return data;
    }
    Ostrel::MeshRenderer* AddRenderer(LightmapSavingData& data, int storedIndex, const Vector4& scaleOffset)
    {
        auto* renderer = Ostrel::SceneObject::Create("R" + std::to_string(data.rendererDatas.size()))
                             ->AddComponent<Ostrel::MeshRenderer>();
        // Marks the renderer as untouched: 77 is beyond the indices a load gives in these tests,
        // so a skipped renderer can be told from one that was pointed.
        renderer->SetLightmapIndex(77);
        // storedIndex counts within the piece's own texture records, not in the global list, and a
        // negative one means no lightmap.
        data.rendererDatas.push_back({renderer, storedIndex, scaleOffset});
        return renderer;
    }
    Ostrel::Terrain* AddTerrain(LightmapSavingData& data, int storedIndex, const Vector4& scaleOffset)
    {
        auto* terrain = Ostrel::SceneObject::Create("T")->AddComponent<Ostrel::Terrain>();
        // The same mark as for renderers.
        terrain->SetLightmapIndex(77);
        data.terrainDatas.push_back({terrain, storedIndex, scaleOffset});
        return terrain;
    }

    Ostrel::SceneObject* m_piece = nullptr;
    std::vector<Ostrel::Texture2D*> m_far;
    std::vector<Ostrel::Texture2D*> m_near;
};

// Four different powers of two: they are exact as floats, and a swapped component would show.
const Vector4 kStored{0.5f, 0.25f, 0.125f, 0.0625f};
// Scale 1 and offset 0, which is also what a renderer has that no load has touched, as the
// out-of-range test shows.
const Vector4 kUnit{1.0f, 1.0f, 0.0f, 0.0f};

TEST_F(LightmapSavingDataTest, AppendingOffsetsTheStoredIndicesByTheOldLength)
{
    const struct
    {
        const char* what;
        // Selects LoadLightmapIndex(), which gives the unit scale/offset in place of the stored
        // one but appends textures and offsets indices just as LoadData() does.
        bool indexOnly;
        bool setStatic;
    } cases[] = {
        {"LoadData", false, false},
        {"LoadData with the static flag", false, true},
        {"LoadLightmapIndex", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        // Set before the load, which reads it while it hands out the indices.
        LightmapSavingData::SetStaticFlag = c.setStatic;
        const std::vector<Ostrel::Texture2D*> old = InstallList(3);
        LightmapSavingData* data = MakePiece(2);
        Ostrel::MeshRenderer* one = AddRenderer(*data, 1, kStored);
        Ostrel::MeshRenderer* none = AddRenderer(*data, -1, kStored);
        Ostrel::Terrain* terrain = AddTerrain(*data, 0, kStored);
        if (c.indexOnly)
            data->LoadLightmapIndex();
        else
            data->LoadData();

        const std::vector<LightmapData> list = LightmapSettings::Lightmaps();
        // Three old entries plus two of the piece. An assertion, because the lines below read up
        // to list[4].
        ASSERT_EQ(list.size(), 5u);
        EXPECT_EQ(list[2].lightmapColor.Get(), old[2]);
        EXPECT_EQ(list[3].lightmapColor.Get(), m_far[0]);
        EXPECT_EQ(list[3].lightmapDir.Get(), m_near[0]);
        EXPECT_EQ(list[4].lightmapColor.Get(), m_far[1]);
        EXPECT_EQ(LightmapSettings::GetLightmapsMode(), LightmapsMode::CombinedDirectional);
        // Old length 3 plus stored index 1 gives 4, the slot of m_far[1]; the terrain's stored 0
        // gives 3, the slot of m_far[0].
        EXPECT_EQ(one->LightmapIndex(), 4);
        EXPECT_EQ(none->LightmapIndex(), 77) << "a negative stored index keeps the renderer's";
        EXPECT_EQ(terrain->LightmapIndex(), 3);
        // Also expected of the renderer without an index: the scale/offset is written whatever the
        // stored index is.
        const Vector4 expected = c.indexOnly ? kUnit : kStored;
        EXPECT_EQ(one->LightmapScaleOffset(), expected);
        EXPECT_EQ(none->LightmapScaleOffset(), expected);
        EXPECT_EQ(terrain->LightmapScaleOffset(), expected);
        EXPECT_EQ(one->GetSceneObject()->IsStatic(), c.setStatic);
        EXPECT_FALSE(none->GetSceneObject()->IsStatic()) << "only renderers given an index";
        EXPECT_TRUE(Warnings().empty());
    }
}

TEST_F(LightmapSavingDataTest, ClearingFirstStartsTheListAtZero)
{
    InstallList(3);
    LightmapSavingData* data = MakePiece(2);
    Ostrel::MeshRenderer* renderer = AddRenderer(*data, 1, kStored);
    // With the old entries gone the base offset is 0, so stored index 1 stays 1, where appending
    // to the three entries would have given 4.
    data->ClearLightMapAndLoadData();
    EXPECT_EQ(LightmapSettings::LightmapCount(), 2);
    EXPECT_EQ(renderer->LightmapIndex(), 1);
}

// Filling the override list and its mode changes nothing by itself. Only SetOverrideMode(true)
// switches both the textures and the mode, and LoadData() then follows the switched values.
TEST_F(LightmapSavingDataTest, OverrideTexturesAndModeWinWhenOverriding)
{
    LightmapSavingData* data = MakePiece(2);
    EXPECT_FALSE(data->HasOverrideTextureDatas());
    Ostrel::Texture2D* special = Texture();
    data->overrideTextureDatas.push_back({special, nullptr});
    data->overrideLightmapsMode = LightmapsMode::NonDirectional;
    EXPECT_TRUE(data->HasOverrideTextureDatas());
    EXPECT_EQ(data->EffectiveTextureDatas().size(), 2u) << "not overriding yet";
    EXPECT_EQ(data->EffectiveLightmapsMode(), LightmapsMode::CombinedDirectional);
    data->SetOverrideMode(true);
    EXPECT_EQ(data->EffectiveLightmapsMode(), LightmapsMode::NonDirectional);
    ASSERT_EQ(data->GetOverrideTextureDatas().size(), 1u);
    data->LoadData();
    const std::vector<LightmapData> list = LightmapSettings::Lightmaps();
    // No list is installed in this test, so one entry means that the override record was loaded in
    // place of the piece's two, not beside them.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].lightmapColor.Get(), special);
    EXPECT_EQ(LightmapSettings::GetLightmapsMode(), LightmapsMode::NonDirectional);
}

// No offset is added here, since the piece's records become the whole list. The old three entries
// disappear, and scale/offset follows indexOnly as it does in the two append calls.
TEST_F(LightmapSavingDataTest, ReplacingInstallsOnlyThePieceAndTheStoredIndicesAsTheyAre)
{
    for (const bool indexOnly : {false, true})
    {
        SCOPED_TRACE(indexOnly ? "index only" : "with scale/offset");
        Fresh();
        InstallList(3);
        LightmapSavingData* data = MakePiece(1);
        Ostrel::MeshRenderer* two = AddRenderer(*data, 2, kStored);
        Ostrel::MeshRenderer* none = AddRenderer(*data, -1, kStored);
        Ostrel::Terrain* terrain = AddTerrain(*data, 0, kStored);
        // Pushed directly because AddRenderer() always creates a renderer, and this record needs
        // to be without one.
        data->rendererDatas.push_back({nullptr, 0, kStored});
        data->ReplaceData(indexOnly);
        const std::vector<LightmapData> list = LightmapSettings::Lightmaps();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].lightmapColor.Get(), m_far[0]);
        EXPECT_EQ(two->LightmapIndex(), 2) << "past the list, kept unchecked";
        // The negative index is written here, whereas LoadData() and ApplyLightMapSettings() leave
        // the mark of 77 in place.
        EXPECT_EQ(none->LightmapIndex(), -1);
        EXPECT_EQ(terrain->LightmapIndex(), 0);
        EXPECT_EQ(two->LightmapScaleOffset(), indexOnly ? kUnit : kStored);
        EXPECT_EQ(terrain->LightmapScaleOffset(), indexOnly ? kUnit : kStored);
        EXPECT_TRUE(Warnings().empty()) << "a missing renderer is skipped quietly here";
    }
}

TEST_F(LightmapSavingDataTest, PlacingAtASlotOutOfRangeDoesNothing)
{
    // With three entries the valid slots are 0 to 2. Index 3, the length itself, is refused too,
    // so this call cannot be used to append.
    for (const int index : {-1, 3, 4})
    {
        SCOPED_TRACE(index);
        Fresh();
        const std::vector<Ostrel::Texture2D*> old = InstallList(3);
        LightmapSavingData* data = MakePiece(1);
        Ostrel::MeshRenderer* renderer = AddRenderer(*data, 0, kStored);
        data->ApplyLightMapSettings(index);
        const std::vector<LightmapData> list = LightmapSettings::Lightmaps();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0].lightmapColor.Get(), old[0]);
        EXPECT_EQ(list[2].lightmapColor.Get(), old[2]);
        EXPECT_EQ(renderer->LightmapIndex(), 77);
        // A refused call leaves the scale/offset alone as well, although an accepted one writes it
        // for each renderer.
        EXPECT_EQ(renderer->LightmapScaleOffset(), kUnit);
    }
}

// Only the first slot has to lie inside the list. Two records at slot 2 of 3 need slots 2 and 3,
// so the list grows to 4; at slot 1 they fit and the length stays 3.
TEST_F(LightmapSavingDataTest, PlacingAtASlotPutsRecordKAtIndexPlusK)
{
    const struct
    {
        const char* what;
        int records;
        int index;
        std::size_t length;
    } cases[] = {
        {"one record", 1, 1, 3},
        {"two records inside the list", 2, 1, 3},
        {"two records growing the list", 2, 2, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        const std::vector<Ostrel::Texture2D*> old = InstallList(3);
        LightmapSavingData* data = MakePiece(c.records);
        // Stored index records - 1 points at the piece's last texture, so the check below would
        // catch an index that ignores the record's place.
        Ostrel::MeshRenderer* last = AddRenderer(*data, c.records - 1, kStored);
        Ostrel::MeshRenderer* none = AddRenderer(*data, -1, kStored);
        Ostrel::Terrain* terrain = AddTerrain(*data, 0, kStored);
        data->ApplyLightMapSettings(c.index);
        const std::vector<LightmapData> list = LightmapSettings::Lightmaps();
        ASSERT_EQ(list.size(), c.length);
        EXPECT_EQ(list[0].lightmapColor.Get(), old[0]);
        for (int k = 0; k < c.records; ++k)
        {
            EXPECT_EQ(list[static_cast<std::size_t>(c.index + k)].lightmapColor.Get(), m_far[k]);
            EXPECT_EQ(list[static_cast<std::size_t>(c.index + k)].lightmapDir.Get(), m_near[k]);
        }
        // The slot plus the stored index: two records placed at 2 give 2 + 1 = 3.
        const int lastIndex = c.index + c.records - 1;
        EXPECT_EQ(last->LightmapIndex(), lastIndex);
        EXPECT_EQ(list[static_cast<std::size_t>(lastIndex)].lightmapColor.Get(), m_far.back())
            << "the renderer's entry holds its own texture";
        EXPECT_EQ(none->LightmapIndex(), 77);
        EXPECT_EQ(none->LightmapScaleOffset(), kStored) << "the scale/offset always";
        EXPECT_EQ(terrain->LightmapIndex(), c.index);
    }
}

// Each call meets two missing renderers and two missing terrains, one destroyed and one null of
// each, yet at most one warning per kind is expected.
TEST_F(LightmapSavingDataTest, MissingRenderersAndTerrainsAreWarnedAboutOncePerCall)
{
    const struct
    {
        const char* what;
        void (*call)(LightmapSavingData&);
        // Compared in order, renderers before terrains. ApplyLightMapSettings() warns about
        // renderers only, and ReplaceData() about neither.
        std::vector<std::string> warnings;
    } cases[] = {
        {"LoadData",
         [](LightmapSavingData& d) { d.LoadData(); },
         {"some renderers in LightmapSavingData is null on: Piece",
          "some terrains in LightmapSavingData is null on: Piece"}},
        {"LoadLightmapIndex",
         [](LightmapSavingData& d) { d.LoadLightmapIndex(); },
         {"some renderers in LightmapSavingData is null on: Piece",
          "some terrains in LightmapSavingData is null on: Piece"}},
        {"ApplyLightMapSettings",
         [](LightmapSavingData& d) { d.ApplyLightMapSettings(0); },
         {"some renderers in LightmapSavingData is null on: Piece"}},
        {"ReplaceData", [](LightmapSavingData& d) { d.ReplaceData(false); }, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_logs.clear();
        m_far.clear();
        m_near.clear();
        // One entry is enough to make slot 0 valid for ApplyLightMapSettings(0), which would do
        // nothing on an empty list.
        InstallList(1);
        LightmapSavingData* data = MakePiece(1);
        Ostrel::MeshRenderer* gone = AddRenderer(*data, 0, kStored);
        Ostrel::MeshRenderer* kept = AddRenderer(*data, 0, kStored);
        Ostrel::Terrain* goneTerrain = AddTerrain(*data, 0, kStored);
        data->rendererDatas.push_back({nullptr, 0, kStored});
        data->terrainDatas.push_back({nullptr, 0, kStored});
        // Destroyed after its record was stored, so the record refers to a dead renderer; this
        // must count as missing just like the null one.
        Ostrel::Object::DestroyImmediate(gone);
        Ostrel::Object::DestroyImmediate(goneTerrain);
        c.call(*data);
        EXPECT_EQ(Warnings(), c.warnings);
        // The stored index is 0, so it becomes 1 after appending to the single entry and 0 after
        // placing at slot 0 or replacing.
        EXPECT_NE(kept->LightmapIndex(), 77) << "the others are still pointed";
    }
}

TEST_F(LightmapSavingDataTest, ScriptsAppendAndReadTheProperties)
{
    lua_State* L = OpenLua();
    InstallList(3);
    LightmapSavingData* data = MakePiece(2);
    Ostrel::MeshRenderer* renderer = AddRenderer(*data, 1, kStored);
    // Scripts get the object itself, not a copy: the 9 written from Lua is read back from the same
    // renderer below.
    LuaStatic::AddValue(L, data);
    LuaDLL::lua_setglobal(L, "piece");
    LuaStatic::AddValue(L, renderer);
    LuaDLL::lua_setglobal(L, "renderer");
    // Run inside pcall, so that the text of a failed assert reaches the C++ side through the
    // global err; index is left global for the same reason.
    ASSERT_TRUE(wLua::L->DoString(R"(
        local ok, e = pcall(function()
            assert(piece.OverrideMode == false and piece.HasOverrideTextureDatas == false)
            assert(piece.EffectiveLightmapsMode == 1)
            assert(LightmapSavingData.lightmapIndexThreshold == 100)
            assert(LightmapSavingData.SetStaticFlag == false)
            local textures = piece.EffectiveTextureDatas
            assert(textures ~= nil and textures:GetValue(1) ~= nil)
            piece:LoadData()
            index = renderer.lightmapIndex
            renderer.lightmapIndex = 9
        end)
        err = ok and "" or tostring(e))",
                                  false));
    EXPECT_EQ(Global("err"), "");
    // Three old entries plus stored index 1, read back as text because Global() returns strings.
    EXPECT_EQ(Global("index"), "4");
    EXPECT_EQ(renderer->LightmapIndex(), 9);
    EXPECT_EQ(LightmapSettings::LightmapCount(), 5);

    // Slot 4 is the last of five, so placing two records grows the list to 6 and moves the
    // renderer to 5. Replacing then cuts the list to the piece's two and sets the index back to 1.
    ASSERT_TRUE(wLua::L->DoString("piece:ApplyLightMapSettings(4) piece:ReplaceData(true)", false));
    EXPECT_EQ(LightmapSettings::LightmapCount(), 2);
    EXPECT_EQ(renderer->LightmapIndex(), 1) << "replaced: the stored index as it is";
}

} // namespace
