// The developer check "GameUtil.CheckSkillGfx": loads every skill effect that
// "Configs/SkillGfxData.xml" lists, strictly one after another, and writes
// the paths it tried and the count to "checkskillgfx.txt" in the assets
// folder. Runs as a routine of the entry component.
#include "host/EntryPointParam.h"
#include "platform/engine/EngineLog.h"
#include "resources/AFileWrapper.h"
#include "resources/ResourceManager.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"

#include <pugixml.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

constexpr const char* kConfigPath = "Configs/SkillGfxData.xml";

void AppendToFile(const std::string& file, const std::string& text)
{
    // The stream is a temporary that closes at the end of the statement, so each piece of text is
    // handed to the file before the routine goes on.
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

Ostrel::Routine CheckSkillGfxRoutine()
{
    const std::string logPath = EntryPointParam::AssetsPath() + "/checkskillgfx.txt";
    // Empties the log of an earlier run, since the later writes only append.
    std::ofstream(logPath, std::ios::binary | std::ios::trunc).close();
    const std::string text = AFileWrapper::af_ReadAllText(kConfigPath);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    // The exception ends the routine before any effect is loaded, leaving the log empty.
    if (!parsed)
        throw std::runtime_error(std::string("CheckSkillGfx: ") + kConfigPath +
                                 " is malformed: " + parsed.description());
    int count = 0;
    for (const pugi::xml_node element : doc.document_element().children())
    {
        // Comments, text and elements of other names are passed over without being counted.
        if (element.type() != pugi::node_element || std::string_view(element.name()) != "SkillGfx")
            continue;
        const pugi::xml_attribute filePath = element.attribute("FilePath");
        // A missing attribute ends the whole check, while an empty one only skips its element.
        if (!filePath)
            throw std::runtime_error("CheckSkillGfx: a SkillGfx element has no FilePath");
        const std::string path = filePath.value();
        if (path.empty())
            continue;
        // Counted and logged before the load starts, so if a load brings the program down, the
        // last line of the file names its path.
        ++count;
        Ostrel::EngineLog::LogWarning("gfx load: " + path);
        AppendToFile(logPath, path + "\n");
        // Shared with the load's callback, which may outlive this routine.
        const auto finished = std::make_shared<bool>(false);
        ResourceManager::AsyncLoadResourceAndCleanUp(path, ResLoadOptions{},
                                                     [finished](Ostrel::Object* asset)
                                                     {
                                                         *finished = true;
                                                         // A failed load has set the flag as well, so the
                                                         // check moves on to the next effect and the count
                                                         // includes the failure.
                                                         if (asset == nullptr)
                                                             Ostrel::EngineLog::LogWarning("load failed");
                                                     });
        // Waits a frame at a time, which keeps to one load at once. If the callback has already
        // run inside the call above, no frame is spent.
        while (!*finished)
            co_yield Ostrel::NextFrame{};
    }
    const std::string summary = "Check skill gfx finished, count = " + std::to_string(count);
    Ostrel::EngineLog::LogWarning(summary);
    AppendToFile(logPath, summary);
}

} // namespace

int GameLuaInterface::CheckSkillGfx(lua_State*)
{
    // The script gets no result; the outcome is found in the engine log and the text file.
    GameLuaConventions::StartEntryRoutine(CheckSkillGfxRoutine());
    return 0;
}
