// Layer names: the built-in ones, the game's, masks of names and the reset.
#include "EngineFixture.h"

#include "platform/engine/LayerMask.h"

#include <stdexcept>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using LayerMaskTest = EngineFixture;

// Maps layer names to numbers and bit masks and back, over a global table of 32 entries which
// tests alter and an engine reset restores. An absent name gives -1 as a layer and no bit in a
// mask, while an unnamed or out-of-range layer gives an empty name. Numbers of engine layers such
// as 4 cannot be renamed, those of game layers can.
TEST_F(LayerMaskTest, GameLayersAreNamedBesideTheBuiltInOnes)
{
    EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
    EXPECT_EQ(LayerMask::NameToLayer("Terrain"), -1);
    EXPECT_EQ(LayerMask::GetMask({"Terrain"}), 0);
    LayerMask::SetLayerName(9, "Terrain");
    EXPECT_EQ(LayerMask::NameToLayer("Player"), -1);
    EXPECT_EQ(LayerMask::NameToLayer("Terrain"), 9);
    EXPECT_EQ(LayerMask::LayerToName(9), "Terrain");
    EXPECT_EQ(LayerMask::GetMask({"Terrain", "Water", "Nothing"}), (1 << 9) | (1 << 4));
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_THROW(LayerMask::SetLayerName(4, "Lava"), std::invalid_argument);
    EXPECT_THROW(LayerMask::SetLayerName(32, "Lava"), std::invalid_argument);
    LayerMask::SetLayerName(31, "Top");
    EXPECT_EQ(LayerMask::GetMask({"Top"}), static_cast<int>(1u << 31));
    Engine::Instance().Reset();
    EXPECT_EQ(LayerMask::NameToLayer("Terrain"), -1);
}

TEST_F(LayerMaskTest, TheClientLayerTableIsTheDefaultAndComesBackAtAReset)
{
    struct Case
    {
        int layer;
        const char* name;
    };
    // The expected table after a reset, with some of the unnamed slots among the named ones.
    const Case cases[] = {{0, "Default"},
                          {1, "TransparentFX"},
                          {2, "Ignore Raycast"},
                          {3, ""},
                          {4, "Water"},
                          {5, "UI"},
                          {6, ""},
                          {7, ""},
                          {8, "UI_Model"},
                          {9, "Player"},
                          {10, "FX"},
                          {11, "Cook"},
                          {12, "Decorate"},
                          {13, ""},
                          {30, ""},
                          {31, "Invisible"}};
    // Three kinds of change to undo: a name replaced, a name removed and a free slot named.
    LayerMask::SetLayerName(9, "Terrain");
    LayerMask::SetLayerName(31, "");
    LayerMask::SetLayerName(13, "UI_Forever");
    Engine::Instance().Reset();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
        // Unnamed layers are checked one way only, because looking up an empty name gives -1 and
        // not the slot.
        if (*c.name != '\0')
        {
            EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer);
        }
    }
    // The slot is free again, and the name given to it no longer finds it.
    EXPECT_EQ(LayerMask::NameToLayer("UI_Forever"), -1);
}

} // namespace
