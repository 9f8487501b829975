// The sample game of the entry component benchmarks.
#include "bench/support/BenchSampleGame.h"

#include "platform/engine/Application.h"

namespace BenchSampleGame
{

std::filesystem::path Folder()
{
    // Made absolute, so the returned path still holds if the working folder changes later.
    const std::filesystem::path local = std::filesystem::absolute("samples/game");
    if (std::filesystem::is_directory(local))
        return local;
    // Set when the benchmark is compiled, and returned without checking that the folder exists.
    return std::filesystem::path(KT_SAMPLE_GAME_DIR);
}

void UseItsFolders(const std::filesystem::path& persistent)
{
    // Looked up once, so the data folder and its streaming assets share one root.
    const std::filesystem::path game = Folder();
    Ostrel::Application::SetPersistentDataPath(persistent.string());
    Ostrel::Application::SetDataPath(game.string());
    Ostrel::Application::SetStreamingAssetsPath((game / "StreamingAssets").string());
}

} // namespace BenchSampleGame
