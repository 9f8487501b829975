// UseScenePack: the scenes this installation uses, for the scene packs that
// the native patcher applies into the game core's resource package layer.
// The list lives in "patcher/scene/scene_config.xml" of the assets folder, a
// working copy made once from the packaged "config/scene_config.xml": each
// child of its root with a decimal "id" names a used scene (others stay in
// the file and name none); scene 0 is always used. It answers the patcher's
// question whether a scene is used, tells whether the build supports scene
// packs at all ("config/dlc_config.json" packaged and not empty) and starts
// the application of a local scene pack.
//
// Threads: the instance is made and edited on the main thread. Every edit
// publishes the used ids as a snapshot under a lock; IsSceneUsed reads only
// that snapshot, so the patcher's stage thread may ask while the main thread
// edits the tree. The instance lives for the process.
#pragma once

#include "luabridge/LuaRegistryRef.h"
#include "update/Patcher.h"
#include "util/MainThreadTask.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class UseScenePack
{
public:
    static inline const std::string streaming_scene_config_path = "config/scene_config.xml";
    static inline const std::string dlc_config_path = "config/dlc_config.json";

    // Main thread: made on first use (the working copy, then its list).
    // Throws when the working copy cannot be read or parsed; the next call
    // tries again.
    static UseScenePack& Instance();
    // Whether the instance exists; any thread.
    static bool HasInstance();
    // Drops the instance, so that the next use reads the list of the assets
    // folder in use then (a new assets folder in tests).
    static void ResetInstance();
    // The working copy's path; empty before the first instance.
    static std::string scene_config_path();

    // The patcher's question from any thread: true for an empty text, else
    // IsSceneUsed(text). Off the main thread a missing instance is made on
    // the main thread first, the caller waiting until then or until
    // cancelFlag is set; when there is still none (or making it failed,
    // which is logged) the scene counts as used.
    static bool IsSceneUsedOnAnyThread(const char* sceneIdText, const MainThreadTask::Flag* cancelFlag);

    // True when the packaged marker exists and is not empty; false on any
    // failure to read it.
    static bool IsScenePackSupport();
    // The scene id of a text: its decimal digits, everything else dropped,
    // read as a 32-bit integer; none when there are no digits or the number
    // is too large.
    static std::optional<std::int32_t> ParseSceneIdDigits(std::string_view text);

    // Settles the working copy's path and makes the copy from the packaged
    // default when it does not exist; a failure is logged as a warning.
    void InitSceneConfigFile();
    // Parses the working copy, keeps its root and publishes the used ids.
    // Throws std::runtime_error when it cannot be read or parsed.
    void ReadSceneConfig();

    // Any thread: a child's "id" equals sceneId, or sceneId is 0.
    bool IsSceneUsed(std::int32_t sceneId) const;
    // Any thread: IsSceneUsed of the digits of the text; true when they give
    // no number.
    bool IsSceneUsed(std::string_view sceneIdStr) const;

    // Main thread. Appends <scene id="N"/> unless the scene is used already,
    // and rewrites the working copy.
    void AddUsedSceneId(std::int32_t sceneId);
    // Main thread. Removes the first child whose id is sceneId and rewrites
    // the working copy; nothing when there is none.
    void RemoveUsedSceneId(std::int32_t sceneId);
    // Writes the list to the working copy; a write error is logged and the
    // list in memory stays as it is.
    void WriteScenConfig() const;

    // Main thread. Keeps the two Lua functions (releasing the pair kept
    // before) and starts the application of the pack on the patcher's stage
    // thread; false when a stage still runs.
    bool UseScenePckUpdate(const std::string& packPath, std::shared_ptr<LuaRegistryRef> onProgress,
                           std::shared_ptr<LuaRegistryRef> onFinish);
    static double GetCurrentProgress();
    static PatcherSpace::Patcher::ErrorCode GetScenePackErrorCode();

private:
    UseScenePack() = default;
    // The ids of the root's children that carry one.
    std::set<std::int32_t> CollectUsedIds() const;
    void PublishUsedIds();
    static void Release(std::shared_ptr<LuaRegistryRef>& ref);

    static inline std::mutex s_instanceLock;
    static inline std::unique_ptr<UseScenePack> ins;
    static inline std::string s_sceneConfigPath;

    pugi::xml_document m_document;
    pugi::xml_node sceneConfig;
    mutable std::mutex m_usedIdsLock;
    std::set<std::int32_t> m_usedIds;
    std::shared_ptr<LuaRegistryRef> m_luaOnCurrentProgressCallback;
    std::shared_ptr<LuaRegistryRef> m_luaOnFinishCallback;
};
