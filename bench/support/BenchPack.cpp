// The scratch pack of the resource benchmarks.
#include "bench/support/BenchPack.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/native/PackWriter.h"
#include "resources/AFileWrapper.h"
#include "resources/BundleFileWriter.h"
#include "resources/ResourceManager.h"
#include "util/StopGameCleaner.h"
#include "util/TaskQueue.h"

#include <memory>
#include <unistd.h>

// Writes the described bundles into one pack file in a folder of its own process, mounts it as
// layer 0 and readies the task queue. A failure does not throw: it ends up in m_ok, which tells
// whether the pack can be used.
BenchPack::BenchPack(const std::vector<std::pair<std::string, std::string>>& bundles)
    : m_root(std::filesystem::temp_directory_path() / ("kt_bench_pack_" + std::to_string(::getpid())))
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
    Ostrel::Engine::Instance().SetClock(std::make_unique<Ostrel::ManualClock>(0.0f));
    std::filesystem::create_directories(m_root);
    PackWriter writer;
    std::string error;
    bool ok = writer.Open(m_root / "arts.png", error);
    for (const auto& [path, description] : bundles)
    {
        const std::vector<std::uint8_t> bytes = BundleFileWriter::FromDescription(description);
        // After the first failure ok stays false and short-circuits the later writer calls, so
        // error keeps the first message.
        ok = ok && writer.Add(path, bytes, false, error);
    }
    // The pack must be finished before it is opened, and the layer must exist before a package is
    // opened in it.
    ok = ok && writer.Finish(error) && AFileWrapper::af_InitPackageLayer(0, m_root.string(), true) &&
         AFileWrapper::af_OpenFilePackage(0, "arts.png", "arts");
    m_ok = ok;
    TaskQueue::Instance().CheckInit();
    TaskQueue::Instance().SetTaskTimeLimit(1.0f);
}

// Resources are unloaded while their packages are still open; the packages and layers close next,
// and the files go last.
BenchPack::~BenchPack()
{
    ResourceManager::UnloadAllResources();
    StopGameCleaner::ClearAll();
    AFileWrapper::exp_af_CloseAllFilePackages();
    AFileWrapper::exp_af_RemoveAllPackageLayers();
    Ostrel::Engine::Instance().Reset();
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}
