// The memory and listing functions of the "GameUtil" library: the host
// heap's collection and size, the Java runtime's collection, the editor
// query, the object bridge's handle count and its two listings, and the font
// texture dump.
#include "host/EntryPointParam.h"
#include "host/FontTextureUtility.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/AndroidJavaBridge.h"
#include "platform/services/DeviceServices.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/WriteAllText.h"

#include <malloc.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace
{

// Counts equal names in the order first met, sorted by count, descending.
class NameCounter
{
public:
    void Add(const std::string& name)
    {
        // The present size is the index a new record would get. It is stored only if the name is
        // new, and the record must then be appended at once to make the index valid. For A, B, A
        // the slots are 0 and 1, the third call finds slot 0, and the counts end as 2 and 1.
        const auto [slot, fresh] = m_slots.try_emplace(name, m_counts.size());
        if (fresh)
            m_counts.push_back(GameLuaInterface::TypeNameCount{name, 0});
        // A new record starts at 0 because this line counts its first occurrence as well.
        ++m_counts[slot->second].count;
        ++m_total;
    }
    std::vector<GameLuaInterface::TypeNameCount> Sorted() const
    {
        // Sorts a copy, since the slots hold positions in the unsorted list and further calls of
        // Add depend on them. The stable sort keeps names with equal counts in the order first
        // met.
        std::vector<GameLuaInterface::TypeNameCount> sorted = m_counts;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.count > b.count; });
        return sorted;
    }
    // The number of calls of Add, not the number of different names.
    int Total() const { return m_total; }

private:
    // Holds indices and not pointers, because the records may move when the list grows.
    std::unordered_map<std::string, std::size_t> m_slots;
    std::vector<GameLuaInterface::TypeNameCount> m_counts;
    int m_total = 0;
};

// Writes a listing into the assets folder and warns "save to <file>".
void SaveListing(const std::string& file, const std::string& text)
{
    const std::string& assets = EntryPointParam::AssetsPath();
    // With an empty folder the path would become "/" and the file name, at the root of the file
    // system, so this is refused before anything is written.
    if (assets.empty())
        throw std::runtime_error("no assets folder to save " + file + " in");
    WriteAllText(assets + "/" + file, text);
    Ostrel::EngineLog::LogWarning("save to " + file);
}

} // namespace

// Concerns the native heap only; Lua's own collector is not run here.
int GameLuaInterface::GC(lua_State* /*L*/)
{
    // The host's heap has no collector: give the freed memory back.
    malloc_trim(0);
    return 0;
}

// The Java call is a request to the runtime, so a script cannot count on memory being freed when
// it returns.
int GameLuaInterface::JavaGC(lua_State* /*L*/)
{
    AndroidJavaBridge::CallStatic("java.lang.System", "gc");
    return 0;
}

int GameLuaInterface::GetRunelTotalMemory(lua_State* L)
{
    // Pushed as a floating-point number, which holds whole values exactly up to 2 to the power 53,
    // so sizes beyond 32 bits come through.
    LuaDLL::lua_pushnumber(L, static_cast<double>(DeviceServices::UsedHeapSize()));
    return 1;
}

int GameLuaInterface::IsRunningInEditor(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, false);
    return 1;
}

std::string GameLuaInterface::ObjMapTypesText()
{
    NameCounter counter;
    for (const auto& entry : LuaStatic::GetObjs())
    {
        // The type recorded with the entry goes first, then the object's own dynamic type, and the
        // plain name "Object" if neither exists. Counting goes by short name, so different types
        // that share one are added together.
        const HostType* type = entry.second.type;
        if (type == nullptr)
            type = entry.second.object.DynamicType(TypeOf<HostObject>());
        counter.Add(type != nullptr ? std::string(type->ShortName()) : std::string("Object"));
    }
    std::string text = "objcount: " + std::to_string(counter.Total()) + "\n";
    for (const TypeNameCount& record : counter.Sorted())
        text += "Type: " + record.name + ", count: " + std::to_string(record.count) + "\n";
    return text;
}

// Groups the handles by the text of their trace, so objects with identical traces form one block
// with a common count. The most frequent trace comes first.
std::string GameLuaInterface::ObjTraceText()
{
    NameCounter counter;
    for (const auto& [handle, trace] : LuaStatic::GetObjTraces())
        counter.Add(trace);
    std::string text = "objcount: " + std::to_string(counter.Total()) + "\n";
    for (const TypeNameCount& record : counter.Sorted())
        text += record.name + "\nCount: " + std::to_string(record.count) + "\n\n";
    return text;
}

int GameLuaInterface::PrintObjMapTypesInfo(lua_State* /*L*/)
{
    // The text is built before the folder is checked, so the whole object map is walked even if
    // saving then fails.
    SaveListing("typecount.txt", ObjMapTypesText());
    return 0;
}

int GameLuaInterface::PrintObjTraceInfo(lua_State* /*L*/)
{
    SaveListing("objtracecount.txt", ObjTraceText());
    return 0;
}

int GameLuaInterface::GetObjMapCount(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, LuaStatic::GetObjCount());
    return 1;
}

int GameLuaInterface::SaveFontTexture(lua_State* L)
{
    Ostrel::Font& font = LuaStatic::CheckRequiredObj<Ostrel::Font>(L, 1);
    // An omitted or nil second argument means no text; another value must be a string or a number,
    // or the check raises an error. The line below passes no text on as an empty string.
    const KTString fileSubfix = LuaDLL::lua_isnoneornil(L, 2) ? KTString() : LuaDLL::luaL_checkstring(L, 2);
    FontTextureUtility::SaveFontTexture(font, fileSubfix ? *fileSubfix : std::string());
    return 0;
}
