// Layer names: the built-in ones, the game's, masks of names and the reset.
#include "EngineFixture.h"

#include "platform/engine/LayerMask.h"

#include <stdexcept>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using LayerMaskTest = EngineFixture;

TEST_F(LayerMaskTest, GameLayersAreNamedBesideTheBuiltInOnes)
{
    EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
    EXPECT_EQ(LayerMask::NameToLayer("Terrain"), -1);
    EXPECT_EQ(LayerMask::GetMask({"Terrain"}), 0);
    LayerMask::SetLayerName(9, "Terrain");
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

} // namespace
