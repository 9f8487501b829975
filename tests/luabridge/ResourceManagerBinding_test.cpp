// The resource manager's bound class: the size properties read and written
// from Lua and the path overrides added there.
#include "resources/ResourceManagerBinding.h"

#include "BridgeFixture.h"

namespace
{

// Runs one Lua chunk that checks and changes two manager settings and adds a path override, then
// reads the results in C++.
class ResourceManagerBinding : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // The returned span only points at the array, so the array has to be static to outlive the
        // call.
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<ResourceManager>()};
        return types;
    }
    void TearDown() override
    {
        // These two settings are static and outlive the fixture, so they return to the values the
        // test expects at its start.
        ResourceManager::SetLargePrefabBundleSize(2147483647);
        ResourceManager::SetDoDeleteUnusedAssetCache(true);
        BridgeFixture::TearDown();
    }
};

TEST_F(ResourceManagerBinding, PropertiesAndOverridesReachTheManager)
{
    EXPECT_EQ(Run(R"(
        local rm = ResourceManager
        assert(rm.LargePrefabBundleSize == 2147483647 and rm.DoDeleteUnusedAssetCache == true)
        rm.LargePrefabBundleSize = 40
        rm.DoDeleteUnusedAssetCache = false
        rm.AddPathOverride('lua/from/', 'lua/to/'))"),
              "ok");
    EXPECT_EQ(ResourceManager::LargePrefabBundleSize(), 40);
    EXPECT_FALSE(ResourceManager::DoDeleteUnusedAssetCache());
    EXPECT_EQ(ResourceManager::ApplyPathOverride("lua/from/x.rzbext"), "lua/to/x.rzbext");
}

} // namespace
