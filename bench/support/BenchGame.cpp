// The scratch game folder of the benchmarks that start the entry component.
#include "bench/support/BenchGame.h"

#include "platform/engine/Application.h"
#include "platform/native/PackageFileExports.h"

#include <cctype>
#include <fstream>
#include <unistd.h>

// Writes a minimal game into a folder named after the process id, so programs running at once do
// not share it, then points the application at it and mounts it. The files are written before the
// mount, and the destructor works in reverse.
BenchGame::BenchGame()
    : m_root(std::filesystem::temp_directory_path() / ("kt_bench_game_" + std::to_string(::getpid())))
{
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(m_root);
    for (const char* type : {"Vector2", "Vector3", "Vector4", "Color", "Rect"})
    {
        // Only the file name is lower case; the script keeps the type's spelling. Vector2 gives
        // types/vector2.lua, which defines _Vector2Ctor_.
        std::string module = type;
        for (char& c : module)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Write("types/" + module + ".lua", std::string("local T = { __wlua_sp_type = '") + type +
                                              "' } function _" + type +
                                              "Ctor_() return setmetatable({}, T) end");
    }
    Write("preload.lua", "return function() require 'main' return true end");
    Write("main.lua", "function GetGameDataSendFilter() return {} end function StartGame() end "
                      "function EarlyTickGame() end function TickGame() end function LateTickGame() end");
    // The version records the start-up reads, and the game folder as the
    // assets folder.
    WriteFile("Data/StreamingAssets/config/local_version.xml",
              R"(<local_version value="1"><description name="1" content="bench"/></local_version>)");
    WriteFile("Data/StreamingAssets/config/update_entry.xml", "<update_entry><dir_server/></update_entry>");
    Ostrel::Application::SetRootFolder(m_root.string());
    Ostrel::Application::SetPersistentDataPath(m_root.string());
    // Layers left by earlier code go first, so layer 0 is free for this folder.
    exp_af_RemoveAllPackageLayers();
    exp_af_InitPackageLayer(0, m_root.string().c_str(), 1);
}

// The layer is unmounted before the folder under it is deleted.
BenchGame::~BenchGame()
{
    exp_af_RemoveAllPackageLayers();
    std::filesystem::remove_all(m_root);
}

void BenchGame::Write(const std::string& relative, const std::string& text) const
{
    WriteFile("Lua/" + relative, text);
}

// Missing parent folders are made first, as opening a stream does not create them. The temporary
// stream closes at the end of its statement, so the text is on file when the call returns.
void BenchGame::WriteFile(const std::string& relative, const std::string& text) const
{
    const std::filesystem::path file = m_root / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}
