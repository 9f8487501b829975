// ResourceUpdate: the resource stage of the start-up update. Only the least
// is here so far: its view over the update panel, which shows nothing yet,
// a stage that updates nothing and ends with NotSuccess, and the
// resource-update addresses of the version description, which the program
// update's download addresses use too; the patcher
// configuration and its stages come with the resource-update work. Main
// thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "update/GameUpdateManager.h"
#include "update/UpdateRetcodes.h"

#include <memory>
#include <string>
#include <vector>

class ResourceUpdate
{
public:
    using ResourceUpdateRetcode = ::ResourceUpdateRetcode;

    // The stage's view on the update panel; its message boxes are the
    // update's.
    class ResourceUpdateView : public GameUpdateManager::IUpdateView
    {
    public:
        explicit ResourceUpdateView(Ostrel::SceneObject* updatePanel) : m_updatePanel(updatePanel) {}
        void OnUIEvent(GameUpdateManager::UpdateViewEventType /*e*/) override {}
        Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                      std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) override;

    private:
        Ostrel::Handle<Ostrel::SceneObject> m_updatePanel;
    };

    static std::shared_ptr<ResourceUpdateView> CreateResourceUpdateView(Ostrel::SceneObject* updatePanel);
    // The stage; with bSkipResourceUpdate only the local set-up would run.
    static Ostrel::Routine NormalUpdateCoroutine(std::shared_ptr<GameUpdateManager::IUpdateView> view,
                                                 bool bSkipResourceUpdate,
                                                 std::shared_ptr<GameUpdateManager::ResourceResult> result);
    // The "url" of each "address" child of the stored "resource_update"
    // element, in document order; none while no element is stored.
    static std::vector<std::string> GetUpdateAddresses();
};
