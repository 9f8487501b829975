// Shared set-up of the client-update tests: the engine fixture (manual
// clock, captured log), an update host with settable entry settings that
// records the log-file lines and the preview-flag writes, stand-in update
// dialogs that record their calls and whose message and choose boxes wait
// until the test answers them, the dialogs reported (DialogReport), a
// scratch assets folder with the streaming assets the update reads, and
// fresh telemetry records.
#pragma once

#include "net/vexo/DirClient.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ServiceRecorder.h"
#include "resources/StreamingAssetHelper.h"
#include "ui/GUIRoot.h"
#include "update/GameUpdateManager.h"
#include "update/PlatformConfig.h"
#include "update/ProgramUpdate.h"
#include "update/UpdateDialogs.h"
#include "update/UpdateHost.h"
#include "util/DialogReport.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace UpdateTesting
{

// Each override answers straight from a public field, so a test changes the update's settings at
// any moment by assigning through m_host. The remaining answers are fixed.
class RecordingHost final : public UpdateHost
{
public:
    bool DevMode() const override { return devMode; }
    bool NoProgramUpdate() const override { return noProgramUpdate; }
    bool CreateConsole() const override { return createConsole; }
    bool ShowPrologue() const override { return showPrologue; }
    // devMode alone already switches the resource update off, even with noResourceUpdate false.
    // NoProgramUpdate has no such link and looks at its own flag.
    bool IsNoResourceUpdate() const override { return noResourceUpdate || devMode; }
    std::string AssetsPath() const override { return assetsPath; }
    // The first parameter is ignored. With assetsPath "/t/assets" the result is "/t/assets", or
    // "/t/assets/preview" in preview mode.
    std::string AssetPath(bool, bool previewMode) const override
    {
        return previewMode ? assetsPath + "/preview" : assetsPath;
    }
    bool EmptyBaseRes() const override { return emptyBaseRes; }
    bool IsEvaluation() const override { return evaluation; }
    bool UsePrologueRes() const override { return false; }
    std::string ResBaseFullPath(ResBaseType type, bool prologue) const override
    {
        const std::string relative = ResBaseRelativePath(prologue);
        return type == ResBaseType::Assets ? assetsPath + "/" + relative : "assets://" + relative;
    }
    std::string ResBaseRelativePath(bool prologue) const override
    {
        return prologue ? "res_base/prologue" : "res_base";
    }
    std::vector<std::string> PackageFiles() const override { return packageFiles; }
    int ResourcePackageLayer() const override { return -1; }
    // Sets both flags, so IsNoResourceUpdate and NoProgramUpdate answer true from then on, until a
    // test assigns the fields again.
    void SetNoUpdates() override
    {
        noResourceUpdate = true;
        noProgramUpdate = true;
    }
    bool HasPreviewModeFlag() override { return previewFlag; }
    bool GetPreviewMode() override { return previewMode; }
    // The counter tells a write of the value already held from no write at all, which previewFlag
    // alone could not show. previewMode is a separate field and stays as it was.
    void SetPreviewModeFlagImmediate(bool value) override
    {
        previewFlag = value;
        ++previewFlagWrites;
    }
    void LogFile(const std::string& message, const std::string& type) override
    {
        logFile.push_back("[" + type + "] " + message);
    }
    // Gives false for a condition that contains "ignored" in lower case and true for the rest. The
    // condition and the log type are left unchanged, although they come in as writable references.
    bool PreprocessLog(std::string& condition, std::string&, Ostrel::LogType&) override
    {
        return condition.find("ignored") == std::string::npos;
    }
    bool IsJustResumed() const override { return false; }

    bool devMode = false;
    bool noProgramUpdate = false;
    bool noResourceUpdate = false;
    bool createConsole = false;
    bool showPrologue = false;
    bool emptyBaseRes = false;
    bool evaluation = false;
    bool previewFlag = false;
    bool previewMode = false;
    int previewFlagWrites = 0;
    std::string assetsPath;
    std::vector<std::string> packageFiles;
    std::vector<std::string> logFile;
};

// Stands in for the update dialogs: records every call as one line, makes
// bare scene objects in place of the templates, shows no text, and keeps
// a message box open until Answer.
class RecordingDialogs final : public UpdateDialogs
{
public:
    // The object is not entered in m_panels, so DestroyAllDialogs leaves it alone. Panels made by
    // CreateUpdatePanel are the ones it destroys.
    Ostrel::SceneObject* InstantiateDialog(const std::string& templateName,
                                           Ostrel::SceneObject* parent) override
    {
        calls.push_back("Instantiate " + templateName);
        return MakeDialogObject(templateName, parent);
    }
    void SetChildText(Ostrel::SceneObject& obj, const std::string& childPath,
                      const std::string& text) override
    {
        calls.push_back("Text " + obj.Name() + "/" + childPath + " = " + text);
    }
    Ostrel::SceneObject* CreateUpdatePanel(const std::string& templateName) override
    {
        calls.push_back("Panel " + templateName);
        Ostrel::SceneObject* panel = MakeDialogObject(templateName, GUIRoot::GetOGUIRootObj());
        m_panels.emplace_back(panel);
        return panel;
    }
    void SetPanelStatus(Ostrel::SceneObject&, const std::string& text) override
    {
        calls.push_back("PanelStatus " + text);
    }
    // Two fixed decimals let a test compare the progress as text: 0.5 with the text "x" is
    // recorded as "PanelProgress 0.50 x".
    void SetPanelProgress(Ostrel::SceneObject&, float progress, const std::string& text) override
    {
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", progress);
        calls.push_back(std::string("PanelProgress ") + value + " " + text);
    }
    // A panel that was destroyed elsewhere gives null from its handle and is passed over. Clearing
    // the list keeps a second call from going over the same panels again.
    void DestroyAllDialogs() override
    {
        calls.push_back("DestroyAll");
        for (const Ostrel::Handle<Ostrel::SceneObject>& panel : m_panels)
            if (Ostrel::SceneObject* obj = panel.Get())
                Ostrel::Object::Destroy(obj);
        m_panels.clear();
    }
    // The parameters are taken by value because the routine goes on after the call returns. Its
    // frame owns the copies, so result can still be written after many frames of waiting.
    Ostrel::Routine Pop(std::string message, MessageBoxType type,
                        std::shared_ptr<MessageBoxAnswer> result) override
    {
        calls.push_back("Pop " + std::to_string(static_cast<int>(type)) + " " + message);
        ++m_open;
        // The answer is looked at before the first wait, so one given before the box opens ends it
        // at once. A box of type None stays in this loop whatever is answered, and leaves the
        // answer for another box to take.
        while (m_answer == MessageBoxResult::None || type == MessageBoxType::None)
            co_yield nullptr;
        // The result is optional here. ChooseWhetherUpdate, in contrast, writes through its result
        // without a check and needs one.
        if (result)
            result->value_0 = m_answer;
        // Taking the answer clears it, so the next box waits for an answer of its own. With two
        // boxes open, the one that runs first takes it.
        m_answer = MessageBoxResult::None;
        // Reached only when the box was answered. A routine stopped while it waits leaves its box
        // in the count of OpenBoxes.
        --m_open;
    }

    // Takes the update on OK or YES, declines it on NO or CANCEL.
    Ostrel::Routine ChooseWhetherUpdate(std::string title, std::string content,
                                        std::shared_ptr<ReturnTuple<bool, bool>> result,
                                        bool canSkipUpdate) override
    {
        // The suffix is added just when skipping is allowed: title "t" and content "c" give
        // "Choose t | c | can skip", or "Choose t | c".
        calls.push_back("Choose " + title + " | " + content + (canSkipUpdate ? " | can skip" : ""));
        ++m_open;
        while (m_answer == MessageBoxResult::None)
            co_yield nullptr;
        result->value_0 = m_answer == MessageBoxResult::OK || m_answer == MessageBoxResult::YES;
        // The second half of the result is false whichever button is answered.
        result->value_1 = false;
        m_answer = MessageBoxResult::None;
        --m_open;
    }

    // The answer that the open box takes at the next frame.
    void Answer(MessageBoxResult answer) { m_answer = answer; }
    int OpenBoxes() const { return m_open; }

    std::vector<std::string> calls;

private:
    // Keeps the part after the last slash as the name: "ui/prefab/UI_Box" becomes "UI_Box", and a
    // name without a slash is used whole. SetChildText records this short name, while the creating
    // calls record the full template name. With a null parent the object is left without one.
    static Ostrel::SceneObject* MakeDialogObject(const std::string& templateName, Ostrel::SceneObject* parent)
    {
        const std::size_t slash = templateName.rfind('/');
        const std::string name = slash == std::string::npos ? templateName : templateName.substr(slash + 1);
        Ostrel::SceneObject* dialog = Ostrel::SceneObject::Create(name, Ostrel::TransformKind::RectLayout);
        if (parent != nullptr)
            dialog->GetTransform()->SetParent(parent->GetTransform(), false);
        return dialog;
    }

    // One slot serves both kinds of box, and None means that no answer is pending.
    MessageBoxResult m_answer = MessageBoxResult::None;
    int m_open = 0;
    // Handles instead of plain pointers, because a panel can be destroyed by others before
    // DestroyAllDialogs comes to it.
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> m_panels;
};

// SetUp replaces the process-wide host, dialogs and report receiver, and TearDown takes them out
// again. A derived fixture that overrides either must call it, or the state leaks into the next
// test.
class UpdateFixture : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kt_update_") + test->test_suite_name() + "_" + test->name();
        // Names of parameterised tests contain slashes, which would split the folder name.
        // "A/Suite" and "Case/0" give "kt_update_A_Suite_Case_0".
        for (char& c : name)
            c = c == '/' ? '_' : c;
        m_root = std::filesystem::path(::testing::TempDir()) / name;
        // Clears what an aborted run of the same test may have left. A folder that does not exist
        // is no error here.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "assets");
        Ostrel::Application::SetRootFolder(m_root.string());
        Ostrel::Application::SetPersistentDataPath(m_root.string());
        m_host = std::make_shared<RecordingHost>();
        m_host->assetsPath = (m_root / "assets").string();
        // The host found here is kept and put back by TearDown. The dialogs are not kept: they are
        // set to null at the end.
        m_previousHost = UpdateHost::Install(m_host);
        m_dialogs = std::make_shared<RecordingDialogs>();
        UpdateDialogs::Install(m_dialogs);
        // A default local version of value 100 and name 1.0.0. A test that needs another one
        // writes the same asset again.
        WriteStreamingAsset(
            "config/local_version.xml",
            R"(<local_version value="100"><description name="1.0.0" content="t"/></local_version>)");
        // An entry without directory servers. The call also drops the configuration cached by an
        // earlier test.
        WriteUpdateEntry("");
        ServiceRecorder::Clear();
        DeviceServices::Reset();
        VEXO::DirClient::ClearInfo();
        // The receiver captures this fixture, so it has to be removed before the fixture dies.
        // TearDown does that first.
        DialogReport::Install([this](const std::shared_ptr<const DialogReport::Dialog>& dialog)
                              { m_reported.push_back(dialog); });
    }

    void TearDown() override
    {
        DialogReport::Install({});
        StopGameCleaner::ClearAll();
        // The test's host and dialogs are still installed at this point, so code that runs while
        // the engine goes down finds them. They are taken out further below.
        EngineFixture::TearDown();
        VEXO::DirClient::ClearInfo();
        // These are static members and outlive the fixture. Left set, they would change the course
        // of the next test.
        ProgramUpdate::m_isEvaluation = false;
        ProgramUpdate::m_isEvaluationUpdate = false;
        ProgramUpdate::m_hasPreviewDirServer = false;
        ProgramUpdate::m_velmoraEnabled = false;
        ProgramUpdate::m_versionParam.reset();
        PlatformConfig::ClearCache();
        UpdateDialogs::Install(nullptr);
        UpdateHost::Install(m_previousHost);
        StreamingAssetHelper::ClearDebugBaseDir();
        // Comes after the host, the caches and the base folder have let go of the paths below
        // m_root.
        std::filesystem::remove_all(m_root);
    }

    // The texts of the update stops reported so far.
    std::vector<std::string> ReportedStops() const
    {
        std::vector<std::string> stops;
        for (const auto& dialog : m_reported)
        {
            if (dialog->stop)
                stops.push_back(dialog->text);
        }
        return stops;
    }

    // Missing parent folders are made first and an existing file is replaced. Binary mode keeps
    // line ends as given, and the temporary stream closes within the statement, so the file is
    // complete on return.
    void WriteFile(const std::filesystem::path& file, std::string_view text) const
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // "config/a.xml" lands in Data/StreamingAssets/config/a.xml under m_root. The path must be
    // relative, as an absolute one would replace the root in the join.
    void WriteStreamingAsset(const std::string& relative, std::string_view text) const
    {
        WriteFile(m_root / "Data/StreamingAssets" / relative, text);
    }

    // The directory servers of config/update_entry.xml: dirServerChildren
    // inside dir_server.
    void WriteUpdateEntry(const std::string& dirServerChildren, const std::string& rootAttributes = "") const
    {
        // Both arguments are pasted in as raw XML, so the caller does any escaping. The children
        // "<a/>" with the attributes "x='1'" give <update_entry
        // x='1'><dir_server><a/></dir_server></update_entry>.
        WriteStreamingAsset("config/update_entry.xml", "<update_entry " + rootAttributes + "><dir_server>" +
                                                           dirServerChildren +
                                                           "</dir_server></update_entry>");
        // Without this, a configuration read earlier in the test could hide the new file.
        PlatformConfig::ClearCache();
    }

    // The telemetry calls so far, one a line: "name(arg, ...)".
    static std::vector<std::string> Telemetry()
    {
        std::vector<std::string> lines;
        for (const ServiceCall& call : ServiceRecorder::Calls("Velmora"))
        {
            std::string line = call.name + "(";
            for (std::size_t i = 0; i < call.args.size(); ++i)
                line += (i > 0 ? ", " : "") + call.args[i];
            lines.push_back(line + ")");
        }
        return lines;
    }

    // The step codes reported so far, with their extras when not empty.
    static std::vector<std::string> Steps()
    {
        std::vector<std::string> steps;
        for (const ServiceCall& call : ServiceRecorder::Calls("Velmora"))
        {
            if (call.name != "VmLogStepLogReport")
                continue;
            // A step report without arguments makes at() throw, which fails the test instead of
            // giving an empty step.
            std::string step = call.args.at(0);
            // Empty extras are dropped, and their position with them: "12", "", "x" becomes "12
            // x".
            for (std::size_t i = 1; i < call.args.size(); ++i)
                if (!call.args[i].empty())
                    step += " " + call.args[i];
            steps.push_back(step);
        }
        return steps;
    }

    // Goes over the log captured so far in its order. A test that wants just the later warnings
    // clears m_logs first.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> lines;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.type == Ostrel::LogType::Warning)
                lines.push_back(m.condition);
        return lines;
    }

    std::filesystem::path m_root;
    std::shared_ptr<RecordingHost> m_host;
    std::shared_ptr<UpdateHost> m_previousHost;
    std::shared_ptr<RecordingDialogs> m_dialogs;
    // The reports are shared and kept after their boxes have closed, so a test can still ask
    // isOpen of an old one.
    std::vector<std::shared_ptr<const DialogReport::Dialog>> m_reported;
};

} // namespace UpdateTesting
