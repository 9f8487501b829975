// The standard layer stack of the game mounted through AFileWrapper over a
// temporary assets folder, with the twelve packs that the build made from
// tests/resources/fixtures (res: the resource packs, resbase: the resource
// base packs) and a few loose files:
//   pck/configs/only_resbase.txt   debug override of a resource-base entry
//   assets/configs/only_res.txt    loose copy hidden by the resource pack
//   assets/configs/loose_only.txt  only loose
//   preview/configs/only_res.txt   preview copy (preview mode)
//   dev/configs/dev_only.txt       developer assets (developer mode)
#pragma once

#include "resources/AFileWrapper.h"

#include "tests/support/PackTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class StandardStack
{
public:
    // The twelve logical folders and their pack files, in mounting order.
    static const std::vector<std::string>& Folders()
    {
        static const std::vector<std::string> folders = {"3rd",     "arts",  "configs",  "data",
                                                         "lua",     "maps",  "models",   "scenes",
                                                         "shaders", "sound", "surfaces", "images"};
        return folders;
    }
    static std::filesystem::path FixturePacks(const std::string& stack)
    {
        return std::filesystem::path(KT_BINARY_DIR) / "fixtures" / stack / "package";
    }
    static std::filesystem::path FixtureSources(const std::string& stack)
    {
        return std::filesystem::path(KT_SOURCE_DIR) / "tests/resources/fixtures" / stack;
    }

    StandardStack()
    {
        std::filesystem::create_directories(m_tree.Root() / "assets/package");
        std::filesystem::create_directories(m_tree.Root() / "resbase/package");
        for (const auto& [stack, target] :
             {std::pair{"res", "assets/package"}, {"resbase", "resbase/package"}})
        {
            for (const auto& pack : std::filesystem::directory_iterator(FixturePacks(stack)))
                std::filesystem::copy_file(pack.path(), m_tree.Root() / target / pack.path().filename());
        }
        m_tree.Write("assets/pck/configs/only_resbase.txt", "debug override");
        m_tree.Write("assets/configs/only_res.txt", "loose copy");
        m_tree.Write("assets/configs/loose_only.txt", "loose");
        m_tree.Write("preview/configs/only_res.txt", "preview");
        m_tree.Write("dev/configs/dev_only.txt", "developer");
        Reset();
    }
    StandardStack(const StandardStack&) = delete;
    StandardStack& operator=(const StandardStack&) = delete;
    ~StandardStack() { Reset(); }

    static void Reset()
    {
        AFileWrapper::exp_af_CloseAllFilePackages();
        AFileWrapper::exp_af_RemoveAllPackageLayers();
        AFileWrapper::exp_af_SetFilePackageDiffName("");
        AFileWrapper::SetUncompressCachePackageLayer(-1);
    }

    // Mounts the layers in the standard order (debug, preview, resource,
    // resource base, loose, developer) and opens the packs in the preview,
    // resource and resource-base layers; returns the first packed layer.
    int Mount(bool preview, bool developer)
    {
        AFileWrapper::SetPckDebugDir(m_tree.Path("assets/pck"));
        AFileWrapper::exp_af_SetAlgorithmID(161);
        int count = 0;
        int firstPacked = -1;
        const auto layer = [&](const std::string& root, bool separate, bool readOnly)
        {
            EXPECT_TRUE(AFileWrapper::af_InitPackageLayer(count, root, separate)) << root;
            AFileWrapper::exp_af_SetReadOnly(count, readOnly);
            AFileWrapper::exp_af_SetKeepFullPath(count, false);
            return count++;
        };
        layer(AFileWrapper::PckDebugDir(), true, true);
        const int previewLayer = preview ? layer(m_tree.Path("preview"), true, true) : -1;
        const int resourceLayer = developer ? -1 : layer(m_tree.Path("assets"), false, false);
        const int resBaseLayer = developer ? -1 : layer(m_tree.Path("resbase"), false, true);
        layer(m_tree.Path("assets"), true, false);
        if (developer)
            layer(m_tree.Path("dev"), true, false);
        m_layerCount = count;
        firstPacked = previewLayer >= 0 ? previewLayer : resourceLayer >= 0 ? resourceLayer : resBaseLayer;
        if (developer)
            return firstPacked;
        for (const std::string& folder : Folders())
        {
            const std::string pack = "package/" + folder + ".png";
            if (preview)
                AFileWrapper::af_OpenFilePackage(previewLayer, pack, folder);
            EXPECT_TRUE(AFileWrapper::af_OpenFilePackage(resourceLayer, pack, folder)) << pack;
            AFileWrapper::af_OpenFilePackage(resBaseLayer, pack, folder);
        }
        return firstPacked;
    }

    // Inserts the cache layer at `at` with a new empty pack per folder.
    void MountCacheLayer(int at)
    {
        std::filesystem::create_directories(m_tree.Root() / "cache/package");
        ASSERT_TRUE(AFileWrapper::af_InsertPackageLayer(at, m_tree.Path("cache"), false));
        AFileWrapper::SetUncompressCachePackageLayer(at);
        for (const std::string& folder : Folders())
            ASSERT_TRUE(AFileWrapper::af_CreateFilePackage(at, "package/" + folder + ".png", folder));
    }

    int LayerCount() const { return m_layerCount; }
    const PackTree& Tree() const { return m_tree; }

private:
    PackTree m_tree;
    int m_layerCount = 0;
};
