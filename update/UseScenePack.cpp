// The list of used scenes, its working copy and the scene-pack application.
#include "update/UseScenePack.h"

#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"
#include "resources/StreamingAssetHelper.h"
#include "update/UpdateHost.h"
#include "update/XmlLayoutWriter.h"
#include "util/PathCombine.h"
#include "util/WholeNumber.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

// pugixml's default options drop the declaration and comments. Both are kept here because
// WriteScenConfig writes the whole document back and would otherwise lose them.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;

// The id a child names, or none when its "id" is missing or no decimal
// 32-bit integer.
std::optional<std::int32_t> ChildId(const pugi::xml_node& child)
{
    const pugi::xml_attribute id = child.attribute("id");
    if (!id)
        return std::nullopt;
    return ParseWholeNumber<std::int32_t>(id.value());
}

// Writes the bytes to a file beside path and renames it over path, so that
// a failed write leaves the old file whole. Throws std::runtime_error.
void ReplaceFile(const fs::path& path, std::string_view bytes)
{
    // The temporary file lies in the same folder, so the rename stays within one file system. The
    // suffix is added to the name itself, giving "scene_config.xml.tmp".
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so an error that only shows then is still caught by the
        // check below. A failed open ends there too.
        out.close();
        if (!out)
        {
            // The error code keeps a failed removal from throwing in place of the write error.
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error("cannot replace " + path.string() + ": " + error.message());
    }
}

} // namespace

// The new object is built without the lock, so other threads asking HasInstance don't wait for
// file work. It is stored only after ReadSceneConfig succeeds, so an exception leaves no half-made
// instance behind. Two threads could both build one, hence the main thread rule.
UseScenePack& UseScenePack::Instance()
{
    {
        std::lock_guard lock(s_instanceLock);
        if (ins)
            return *ins;
    }
    std::unique_ptr<UseScenePack> created(new UseScenePack());
    // This sets the path that ReadSceneConfig loads, so it has to come first.
    created->InitSceneConfigFile();
    created->ReadSceneConfig();
    std::lock_guard lock(s_instanceLock);
    ins = std::move(created);
    return *ins;
}

bool UseScenePack::HasInstance()
{
    std::lock_guard lock(s_instanceLock);
    return ins != nullptr;
}

void UseScenePack::ResetInstance()
{
    std::lock_guard lock(s_instanceLock);
    ins.reset();
    s_sceneConfigPath.clear();
}

std::string UseScenePack::scene_config_path()
{
    return s_sceneConfigPath;
}

bool UseScenePack::IsSceneUsedOnAnyThread(const char* sceneIdText, const MainThreadTask::Flag* cancelFlag)
{
    if (sceneIdText == nullptr || *sceneIdText == '\0')
        return true;
    if (!HasInstance())
    {
        // No lock is held while waiting: Instance takes s_instanceLock on the main thread, and
        // holding it here would block both threads for good.
        MainThreadTask::RunUntilFinish(
            []
            {
                try
                {
                    Instance();
                }
                catch (const std::exception& failure)
                {
                    Ostrel::EngineLog::LogWarning(std::string("the scene list cannot be read: ") +
                                                  failure.what());
                }
            },
            cancelFlag);
    }
    // Held during the whole question, so ResetInstance cannot destroy the object meanwhile. The
    // order is s_instanceLock, then m_usedIdsLock; taking them the other way round elsewhere could
    // deadlock.
    std::lock_guard lock(s_instanceLock);
    return ins == nullptr || ins->IsSceneUsed(std::string_view(sceneIdText));
}

bool UseScenePack::IsScenePackSupport()
{
    try
    {
        const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(dlc_config_path);
        return text && !text->empty();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Digits are joined across whatever separates them: "map_12_3" gives 123, and "-5" gives 5 because
// the sign is dropped.
std::optional<std::int32_t> UseScenePack::ParseSceneIdDigits(std::string_view text)
{
    bool anyDigit = false;
    std::int64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            continue;
        anyDigit = true;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the 64-bit value far from overflow: it never exceeds ten
        // times the 32-bit maximum plus 9. "2147483648" ends here with no id.
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    if (!anyDigit)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void UseScenePack::InitSceneConfigFile()
{
    s_sceneConfigPath =
        PathCombine(PathCombine(PathCombine(UpdateHost::Get().CurrentAssetPath(), "patcher"), "scene"),
                    "scene_config.xml");
    const fs::path path = s_sceneConfigPath;
    std::error_code error;
    // An existing copy is left untouched, so earlier additions and removals survive a restart. If
    // the check itself fails, the copy is attempted.
    if (fs::exists(path, error))
        return;
    try
    {
        const std::optional<StreamingAssetHelper::Bytes> bytes =
            StreamingAssetHelper::ReadFileBytes(streaming_scene_config_path);
        if (!bytes)
            throw std::runtime_error("the packaged " + streaming_scene_config_path + " cannot be read");
        // An output stream doesn't create missing folders, so they are made first.
        fs::create_directories(path.parent_path());
        ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    catch (const std::exception& failure)
    {
        // The failure isn't passed on; when no file results, ReadSceneConfig throws instead.
        Ostrel::EngineLog::LogWarning("Cannot make the scene list " + s_sceneConfigPath + ": " +
                                      failure.what());
    }
}

void UseScenePack::ReadSceneConfig()
{
    const pugi::xml_parse_result parsed = m_document.load_file(s_sceneConfigPath.c_str(), kParseOptions);
    if (!parsed)
        throw std::runtime_error("the scene list " + s_sceneConfigPath +
                                 " cannot be read: " + parsed.description());
    // The node is only a handle into m_document. Loading replaces the tree and makes older handles
    // invalid, so the root is fetched again after each load.
    sceneConfig = m_document.document_element();
    if (!sceneConfig)
        throw std::runtime_error("the scene list " + s_sceneConfigPath + " has no root element");
    PublishUsedIds();
}

bool UseScenePack::IsSceneUsed(std::int32_t sceneId) const
{
    // Scene 0 is answered before the lock and needs no entry in the list.
    if (sceneId == 0)
        return true;
    std::lock_guard lock(m_usedIdsLock);
    return m_usedIds.contains(sceneId);
}

bool UseScenePack::IsSceneUsed(std::string_view sceneIdStr) const
{
    const std::optional<std::int32_t> sceneId = ParseSceneIdDigits(sceneIdStr);
    // A text without a usable number counts as used, so a name such as "common" is never held back
    // by the list.
    return !sceneId || IsSceneUsed(*sceneId);
}

void UseScenePack::AddUsedSceneId(std::int32_t sceneId)
{
    if (IsSceneUsed(sceneId))
        return;
    // The tree changes first, then the snapshot is rebuilt from it, then the file is written. A
    // failed write therefore still leaves the scene used in this run.
    sceneConfig.append_child("scene").append_attribute("id").set_value(std::to_string(sceneId).c_str());
    PublishUsedIds();
    WriteScenConfig();
}

void UseScenePack::RemoveUsedSceneId(std::int32_t sceneId)
{
    for (pugi::xml_node child = sceneConfig.first_child(); child; child = child.next_sibling())
    {
        // A child without a valid id compares unequal to every number, so it is never removed.
        if (child.type() == pugi::node_element && ChildId(child) == sceneId)
        {
            sceneConfig.remove_child(child);
            PublishUsedIds();
            WriteScenConfig();
            // The loop must end here, because the removed child can no longer lead to its next
            // sibling. A second child with the same id would stay and keep the scene used.
            return;
        }
    }
}

void UseScenePack::WriteScenConfig() const
{
    if (!sceneConfig)
        return;
    try
    {
        ReplaceFile(s_sceneConfigPath, XmlLayoutWriter::Write(m_document));
    }
    catch (const std::exception& failure)
    {
        Ostrel::EngineLog::LogWarning(std::string("Cannot write the scene list: ") + failure.what());
    }
}

bool UseScenePack::UseScenePckUpdate(const std::string& packPath, std::shared_ptr<LuaRegistryRef> onProgress,
                                     std::shared_ptr<LuaRegistryRef> onFinish)
{
    // The callbacks are exchanged before the start is tried, so the new pair is kept even when the
    // result is false.
    Release(m_luaOnCurrentProgressCallback);
    Release(m_luaOnFinishCallback);
    m_luaOnCurrentProgressCallback = std::move(onProgress);
    m_luaOnFinishCallback = std::move(onFinish);
    return PatcherSpace::Patcher::instance().startLocalSceneUpdate(packPath);
}

double UseScenePack::GetCurrentProgress()
{
    return PatcherSpace::Patcher::instance().getTotalProgress();
}

PatcherSpace::Patcher::ErrorCode UseScenePack::GetScenePackErrorCode()
{
    return PatcherSpace::Patcher::instance().getErrorCode();
}

std::set<std::int32_t> UseScenePack::CollectUsedIds() const
{
    std::set<std::int32_t> ids;
    for (const pugi::xml_node& child : sceneConfig.children())
    {
        // Comments are nodes of the tree as well, since the parse options keep them; only elements
        // can name a scene.
        if (child.type() != pugi::node_element)
            continue;
        if (const std::optional<std::int32_t> id = ChildId(child))
            ids.insert(*id);
    }
    return ids;
}

void UseScenePack::PublishUsedIds()
{
    // The ids are collected before locking, because only the main thread touches the tree. Readers
    // are held up just for the move and see either the old set or the new one, never a partial
    // one.
    std::set<std::int32_t> ids = CollectUsedIds();
    std::lock_guard lock(m_usedIdsLock);
    m_usedIds = std::move(ids);
}

// Unref runs only in the Lua state that the reference belongs to. With no current state, or a
// different one, the reference is abandoned, so that no other state's registry is touched.
void UseScenePack::Release(std::shared_ptr<LuaRegistryRef>& ref)
{
    if (!ref)
        return;
    lua_State* L = wLua::Current();
    if (L != nullptr && ref->BelongsTo(L))
        ref->Unref(L);
    else
        ref->Abandon();
    ref.reset();
}
