// ResourceUpdate: the resource stage of the start-up update. It fills the
// native patcher's configuration from the program's folders, the directory
// server's version list and the version description, initialises the
// patcher and runs its two stages (the local resources made ready, then the
// updates downloaded and applied), each on the patcher's stage thread while
// a main-thread routine polls it once per frame, refreshes an update view and
// turns the stage's code into a resource-update result. Two views show the
// progress: ResourceUpdateView on the update panel, and
// ResourceUpdateViewLua, which hands everything to the scripts' functions
// when they run a resource update themselves. Main thread only; the stages
// run on the patcher's stage thread.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "update/GameUpdateManager.h"
#include "update/Patcher.h"
#include "update/PatcherConfig.h"
#include "update/UpdateRetcodes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LuaRegistryRef;

class ResourceUpdate
{
public:
    using ResourceUpdateRetcode = ::ResourceUpdateRetcode;
    using ResourceResult = GameUpdateManager::ResourceResult;
    using IUpdateView = GameUpdateManager::IUpdateView;
    // Starts one patcher stage.
    using StageAction = std::function<void()>;

    // The stage's view on the update panel (its UIPanelUpdate); its message
    // boxes are the update's.
    class ResourceUpdateView : public IUpdateView
    {
    public:
        explicit ResourceUpdateView(Ostrel::SceneObject* updatePanel) : m_updatePanel(updatePanel) {}
        void OnUIEvent(GameUpdateManager::UpdateViewEventType e) override;
        Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                      std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) override;

    private:
        void SetStatus(const std::string& text);

        Ostrel::Handle<Ostrel::SceneObject> m_updatePanel;
    };

    // The scripts' view: four Lua functions (registry references, kept for
    // the life of the view) called on the main thread; nothing is called
    // while there is no Lua state.
    //   init()                                       at Init
    //   refresh(updating, status, progress, total)   at each Refresh
    //   popMsgBox(message, type) -> step, finish     for each message box:
    //       step() once per frame while it returns a number, nil when
    //       done; finish(ok) -> the box's answer as a number
    //   allFinish()                                  at AllFinish
    class ResourceUpdateViewLua : public IUpdateView
    {
    public:
        ResourceUpdateViewLua(int initCallBackRef, int refreshCallBackRef, int popMsgBoxCallBackRef,
                              int allFinishCallbackRef);
        void OnUIEvent(GameUpdateManager::UpdateViewEventType e) override;
        Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                      std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) override;

    private:
        // Calls the function of ref with no arguments in the logged call.
        void CallLogged(const LuaRegistryRef& ref);
        void Refresh();
        // Runs step once per frame until it ends; ok tells whether it ended
        // normally.
        static Ostrel::Routine StepMessageBox(std::shared_ptr<LuaRegistryRef> step, std::shared_ptr<bool> ok);

        std::shared_ptr<LuaRegistryRef> m_initCallBackRef;
        std::shared_ptr<LuaRegistryRef> m_refreshCallBackRef;
        std::shared_ptr<LuaRegistryRef> m_popMsgBoxCallBackRef;
        std::shared_ptr<LuaRegistryRef> m_allFinishCallbackRef;
    };

    // The resource stage of the start-up update: with bSkipResourceUpdate,
    // or when the version description names no resource update (no
    // "resource_update" element: no addresses), only the local stage runs,
    // on the local-only configuration. While it runs, the patcher's message
    // boxes appear through the view.
    static Ostrel::Routine NormalUpdateCoroutine(std::shared_ptr<IUpdateView> view, bool bSkipResourceUpdate,
                                                 std::shared_ptr<ResourceResult> result);
    // The same stages switched to the preview resources; ends at once in
    // development mode.
    static Ostrel::Routine SwitchToPreviewCoroutine(std::shared_ptr<IUpdateView> view,
                                                    std::shared_ptr<ResourceResult> result);
    static Ostrel::Routine UpdateCoroutineInner(std::shared_ptr<IUpdateView> view, bool bSkipResourceUpdate,
                                                bool bSwitchToPreview,
                                                std::shared_ptr<ResourceResult> result);
    // One stage: started by stageAction, polled once per frame until the
    // second poll that finds no stage thread, then judged by the patcher's
    // code. A failed stage stops the update (UpdateStop) with "update
    // failed" in a box of the view.
    static Ostrel::Routine RunPatcherStage(std::shared_ptr<IUpdateView> view, StageAction stageAction,
                                           std::shared_ptr<ResourceResult> result);

    // The configuration of an update. Throws std::runtime_error when the
    // version description's "resource_update" element or one of its
    // attributes packprefix, packext and project is missing.
    static void FillPatcherConfig(bool previewMode, bool switchToPreview,
                                  PatcherSpace::PatcherConfig& config);
    // The configuration of local version queries: no version description
    // needed, no addresses.
    static void FakeFillPatcherConfig(bool previewMode, bool switchToPreview,
                                      PatcherSpace::PatcherConfig& config);

    // The "url" of each "address" child of the stored "resource_update"
    // element, in document order; none while no element is stored.
    static std::vector<std::string> GetUpdateAddresses();
    // Initialises the patcher for the preview resources and asks it.
    static bool IsPreviewBaseResourceReady();
    // The "value" of the packaged "res_base_version.xml" of the base
    // resources; 0 (logged) when it cannot be read.
    static int LoadResBaseVersion();
    static std::string GetStringTableFilePath() { return "patcher/stringtable"; }
    static std::string FormatFileSize(std::int64_t size);

    static std::shared_ptr<ResourceUpdateView> CreateResourceUpdateView(Ostrel::SceneObject* updatePanel);

    // The patcher's downloads wait below <assets>/cache for the next
    // attempt. On a disk they have filled (less free than the disk guard's
    // margin) they would fail every later start, so they go; nothing
    // happens while a patcher stage runs. True when the folder was removed.
    static bool ClearCacheOfAFullDisk();

private:
    static std::string CachePath();
    // Everything but the three texts of the server's packs and the
    // addresses.
    static void FillCommonConfig(bool previewMode, bool switchToPreview, PatcherSpace::PatcherConfig& config);
    // Runs the stages with the patcher's message boxes shown through the
    // view.
    static Ostrel::Routine WithViewMessageBoxes(std::shared_ptr<IUpdateView> view, Ostrel::Routine stages);
    // The stage thread's failure handler: logs the error as an exception.
    static void LogStageException(std::exception_ptr error);
};
