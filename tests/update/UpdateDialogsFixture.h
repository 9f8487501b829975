// Shared set-up of the update dialog tests: a reset engine with a 1920 x
// 1080 screen, the sample game's built-in resources (its bundle
// "launcher.rzbext", made at build time by the pack tool) and the UI root;
// clicks on buttons found by path through the event system; the dialogs
// reported (DialogReport) in m_reported.
#pragma once

#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/services/DeviceServices.h"
#include "support/LauncherBundle.h"
#include "ui/GUIRoot.h"
#include "update/KTUpdateUIManager.h"
#include "update/UpdateMessageBox.h"
#include "util/DialogReport.h"
#include "util/SleepTimeoutManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Clicks the middle of the element at path below dialog through the event
// system; the object that took the click, or null.
inline Ostrel::SceneObject* ClickChild(Ostrel::SceneObject& dialog, const std::string& path)
{
    auto* rect = dynamic_cast<Ostrel::RectLayoutTransform*>(dialog.GetTransform()->Find(path));
    if (rect == nullptr)
    {
        ADD_FAILURE() << "no element " << path;
        return nullptr;
    }
    const Ostrel::Rect area = Ostrel::RectLayoutUtility::ScreenRect(*rect);
    return GUIRoot::GetOGUIEventSystem()->Click({area.x + area.width / 2, area.y + area.height / 2});
}

class UpdateDialogsFixture : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        SleepTimeoutManager::ClearStaticState();
        DeviceServices::Reset();
        Ostrel::Screen::SetSize(1920, 1080);
        RunFrames(1);
        MountLauncherBundle();
        GUIRoot::Init();
        UpdateMessageBox::MessageLine = [this](const std::string& line) { m_messageLines.push_back(line); };
        DialogReport::Install([this](const std::shared_ptr<const DialogReport::Dialog>& dialog)
                              { m_reported.push_back(dialog); });
    }

    void TearDown() override
    {
        UpdateMessageBox::MessageLine = nullptr;
        DialogReport::Install({});
        KTUpdateUIManager::DestroyInstance();
        GUIRoot::ClearStaticState();
        SleepTimeoutManager::ClearStaticState();
        EngineFixture::TearDown();
    }

    static bool IsShown(Ostrel::SceneObject& dialog, const std::string& path)
    {
        const Ostrel::Transform* found = dialog.GetTransform()->Find(path);
        return found != nullptr && found->GetSceneObject()->ActiveInHierarchy();
    }

    std::vector<std::string> m_messageLines;
    std::vector<std::shared_ptr<const DialogReport::Dialog>> m_reported;
};
