// ResourceLoader: one bundle load from a path to an engine asset bundle
// with its client header. The file is opened (on the file-open worker unless
// syncIO), its header read, and the bundle created on the main thread under
// the task queue's budget, in the form that copies least: from the real file
// at an offset for a stored entry, from a window over the decompressed
// native buffer for a compressed one, from a byte copy when stream creation
// is off or the bundle is a texture bundle or is never released. Small files
// are created in one queued action, others by a routine that polls the
// engine's asynchronous creation.
//
// onFinish runs exactly once per load, on the main thread; a failed load
// reports no bundle, no header and the zero record. Loads begun before a
// game stop are dropped (their streams disposed), never delivered after it.
#pragma once

#include "platform/engine/AssetBundle.h"
#include "resources/AFileStream.h"
#include "resources/BundleFileInfo.h"
#include "resources/KTAssetBundleHeader.h"
#include "resources/ResLoadOptions.h"
#include "resources/ResSharedLock.h"
#include "util/StepRoutine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class TaskQueue;

class ResourceLoader
{
public:
    using Header = std::shared_ptr<KTAssetBundleHeader>;
    using OnFinish = std::function<void(Ostrel::AssetBundle* bundle, Header header, BundleFileInfo info)>;
    using BundleRequestSet = std::set<std::shared_ptr<Ostrel::AssetBundleCreateRequest>>;

    static void AsyncLoadAssetBundle(const std::string& path, const ResLoadOptions& loadOptions,
                                     OnFinish onFinish);
    // onFinish runs before it returns, unless an error is raised: header
    // errors and creation errors reach the caller without a call.
    static void LoadAssetBundleImmediate(const std::string& path, OnFinish onFinish);
    // FileLoader::LoadFile with UncompressToCacheLayer; none after a warning.
    static std::shared_ptr<AFileStream> LoadFile(const std::string& path);
    static void CreateBundleImmediate(std::shared_ptr<AFileStream> stream, Header bh,
                                      const OnFinish& onFinish, const std::string& path);
    static StepRoutine AsyncLoadAssetBundleCoroutine(std::shared_ptr<AFileStream> stream, Header bh,
                                                     OnFinish onFinish, std::string path);
    static TaskQueue& GetTaskQueue();

    // Hands the pending creation requests over and starts an empty set.
    static BundleRequestSet LoadingBundleReqSet();
    // A started creation, pending until its routine collects it.
    static void AddLoadingBundleReq(std::shared_ptr<Ostrel::AssetBundleCreateRequest> request)
    {
        s_loadingNundleReqSet.insert(std::move(request));
    }

    static std::int32_t CreateImmidiateThreshold() { return m_CreateImmidiateThreshold.load(); }
    static void SetCreateImmidiateThreshold(std::int32_t bytes) { m_CreateImmidiateThreshold.store(bytes); }
    static bool SmallBundleLoadFromMemory() { return m_SmallBundleLoadFromMemory; }
    static void SetSmallBundleLoadFromMemory(bool value) { m_SmallBundleLoadFromMemory = value; }
    static std::int32_t SmallBundleLoadFromMemorySize() { return m_SmallBundleLoadFromMemorySize; }
    static void SetSmallBundleLoadFromMemorySize(std::int32_t value)
    {
        m_SmallBundleLoadFromMemorySize = value;
    }
    static bool EnableLoadFromStream() { return m_EnableLoadFromStream; }
    static void SetEnableLoadFromStream(bool value) { m_EnableLoadFromStream = value; }
    static bool UncompressToCacheLayer() { return m_UncompressToCacheLayer; }
    static void SetUncompressToCacheLayer(bool value) { m_UncompressToCacheLayer = value; }
    // The large-object-template lock; a new one after every game stop. A
    // holder keeps the lock it took (LargePrefabLockPtr), so a hold that
    // outlives a stop never releases into the new lock.
    static ResSharedLock& LargePrefabLock() { return *m_LargePrefabLock; }
    static std::shared_ptr<ResSharedLock> LargePrefabLockPtr() { return m_LargePrefabLock; }

    // The game-stop reset: a new lock; loads begun before are dropped.
    static void ClearStaticState();

private:
    // How a bundle is created from an opened stream.
    struct Creation;

    static Creation Prepare(std::shared_ptr<AFileStream> stream, const KTAssetBundleHeader& bh,
                            const std::string& path);
    static Header ReadHeader(AFileStream& stream, const std::string& message);
    static void Fail(const OnFinish& onFinish);

    static inline std::atomic<std::int32_t> m_CreateImmidiateThreshold{0};
    static inline bool m_SmallBundleLoadFromMemory = false;
    static inline std::int32_t m_SmallBundleLoadFromMemorySize = 65536;
    static inline bool m_EnableLoadFromStream = true;
    static inline bool m_UncompressToCacheLayer = false;
    static inline std::shared_ptr<ResSharedLock> m_LargePrefabLock = std::make_shared<ResSharedLock>();
    static inline BundleRequestSet s_loadingNundleReqSet;
    // Counts game stops; a load carries the count it began under.
    static inline std::atomic<int> s_generation{0};
};
