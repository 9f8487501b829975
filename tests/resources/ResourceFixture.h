// A fixture for the bundle loader and the resource manager: a fresh engine
// with a manual clock and its log captured, the task queue with a budget, and
// a pack "arts.png" (logical folder "arts") built from the bundle files that
// the build wrote from tests/resources/bundles, each entry stored or
// compressed as the test asks, mounted as layer 0. Helpers run frames until
// a condition holds (the file-open worker runs on its own thread) and check
// that no entry is left loading or counted.
#pragma once

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "resources/AFileWrapper.h"
#include "resources/BundleFileWriter.h"
#include "resources/FileLoader.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceManager.h"
#include "util/StopGameCleaner.h"
#include "util/TaskQueue.h"

#include "tests/support/PackTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class ResourceFixture : public ::testing::Test
{
protected:
    static constexpr ResLoadOptions kAsync{false, false, TaskQueuePriority::Normal};

    // What a load called back with.
    struct Result
    {
        int calls = 0;
        int id = 0;
        Ostrel::Handle<Ostrel::Object> asset;
    };

    static ResourceManager::LoadFinished Into(Result& result)
    {
        return [&result](int id, Ostrel::Object* asset)
        {
            ++result.calls;
            result.id = id;
            result.asset = asset;
        };
    }

    struct Bundle
    {
        Bundle(std::string n, bool c = false, std::string d = {})
            : name(std::move(n)), compressed(c), description(std::move(d))
        {
        }
        std::string name;
        bool compressed = false;
        // Bytes instead of the built file of that name.
        std::string description;
    };

    void SetUp() override
    {
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type) {
                m_log.push_back({type, condition});
            });
        TaskQueue::Instance().CheckInit();
        TaskQueue::Instance().SetTaskTimeLimit(10.0f);
    }

    void TearDown() override
    {
        ResourceManager::UnloadAllResources();
        StopGameCleaner::ClearAll();
        AFileWrapper::exp_af_CloseAllFilePackages();
        AFileWrapper::exp_af_RemoveAllPackageLayers();
        ResourceLoader::SetEnableLoadFromStream(true);
        ResourceLoader::SetCreateImmidiateThreshold(0);
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    static std::string BuiltBundle(const std::string& name)
    {
        return PackTree::ReadReal(
            (std::filesystem::path(KT_BINARY_DIR) / "fixtures/bundles" / (name + ".rzbext")).string());
    }

    // Packs the bundles as arts/<name>.rzbext and mounts the pack.
    void Mount(const std::vector<Bundle>& bundles)
    {
        std::vector<PackTree::Entry> entries;
        for (const Bundle& bundle : bundles)
        {
            std::string content = BuiltBundle(bundle.name);
            if (!bundle.description.empty())
            {
                const std::vector<std::uint8_t> bytes = BundleFileWriter::FromDescription(bundle.description);
                content.assign(bytes.begin(), bytes.end());
            }
            entries.push_back({"arts/" + bundle.name + ".rzbext", content, bundle.compressed});
        }
        m_tree.Pack("arts.png", entries);
        ASSERT_TRUE(AFileWrapper::af_InitPackageLayer(0, m_tree.Root().string(), true));
        ASSERT_TRUE(AFileWrapper::af_OpenFilePackage(0, "arts.png", "arts"));
    }

    // Runs frames until done() (at most about two seconds).
    static bool RunUntil(const std::function<bool()>& done)
    {
        for (int frame = 0; frame < 1000; ++frame)
        {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Ostrel::Engine::Instance().RunFrame();
        }
        return done();
    }

    static void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            Ostrel::Engine::Instance().RunFrame();
    }

    // No entry is loading, none is counted and none waits for a dependency.
    static void ExpectSettled()
    {
        for (const std::shared_ptr<AssetCache>& cache : ResourceManager::AllAssetCaches())
        {
            EXPECT_FALSE(cache->bLoading) << *cache->path;
            EXPECT_EQ(cache->dependedLoadingCount, 0) << *cache->path;
            EXPECT_TRUE(cache->onLoadFinish.empty()) << *cache->path;
        }
    }

    bool Logged(Ostrel::LogType type, const std::string& text) const
    {
        for (const auto& [t, condition] : m_log)
        {
            if (t == type && condition.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    PackTree m_tree;
    std::vector<std::pair<Ostrel::LogType, std::string>> m_log;
};
