// The program's own version record and the program stage: the decision,
// the user's choice and the hand-over to the update method.
#include "update/ProgramUpdate.h"

#include "platform/engine/EngineLog.h"
#include "resources/StreamingAssetHelper.h"
#include "update/Launcher.h"
#include "update/UpdateDialogs.h"
#include "update/UpdateHost.h"
#include "update/UpdateStop.h"
#include "util/StopGameCleaner.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <stdexcept>

namespace
{

// Decides whether the program itself has to be updated and leads the user through it. The own
// version comes from a packaged XML record that is read on first use and then cached, while the
// newest and compatible versions come from the description that the directory stage stored
// beforehand. UpdateCoroutine compares them, asks the user, has the base resources extracted and
// then runs the update method. Its outcome travels in the shared result holder, which starts as
// NotSuccess and stays so when no update is due.
constexpr const char* kLocalVersionFile = "config/local_version.xml";

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(std::string(kLocalVersionFile) + ": " + what);
}

ProgramVersionInfo ReadLocalVersion()
{
    // The file comes out of the package, so the version describes the installed program and not
    // anything downloaded later.
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(kLocalVersionFile);
    if (!text)
        Fail("cannot be read");
    pugi::xml_document doc;
    if (!doc.load_string(text->c_str()))
        Fail("is not well-formed");
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_attribute value = root.attribute("value");
    const pugi::xml_node description = root.child("description");
    // pugixml hands out empty nodes and attributes instead of failing, so a missing root also ends
    // here. The name and content attributes are not checked: a missing one becomes an empty text.
    if (!value || !description)
        Fail("has no value or description");
    const std::optional<int> version = ParseWholeNumber<int>(value.value());
    if (!version)
        Fail("the value is not a number");
    return ProgramVersionInfo{*version, description.attribute("name").value(),
                              description.attribute("content").value()};
}

} // namespace

const ProgramVersionInfo& ProgramUpdate::GetProgramCurrentVersionInfo()
{
    // A static local is initialised once per process, so the reset is registered a single time
    // even though the cache may be emptied and filled again.
    static const bool s_registered = StopGameCleaner::Register(&ProgramUpdate::ClearStaticState);
    (void)s_registered;
    if (!s_programVersionInfo)
        s_programVersionInfo = ReadLocalVersion();
    return *s_programVersionInfo;
}

bool ProgramUpdate::IsProgramVersionPreviewSpecified(std::int32_t version)
{
    // With previewVersion 50, version 50 gives true and 49 gives false. Without a stored
    // description the answer is false.
    return m_versionParam && m_versionParam->previewVersion != 0 && version >= m_versionParam->previewVersion;
}

bool ProgramUpdate::IsCurrentVersionPreviewSpecified()
{
    return !UpdateHost::Get().IsNoResourceUpdate() &&
           IsProgramVersionPreviewSpecified(GetProgramCurrentVersion());
}

Ostrel::Routine ProgramUpdate::UpdateCoroutine(Ostrel::SceneObject* updatePanel, bool bSkipUpdate,
                                               std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    InitResBasePath();
    GameUpdateManager& manager = GameUpdateManager::Instance();
    UpdateDialogs& dialogs = UpdateDialogs::Get();
    // The panel can disappear while the routine is suspended, so it is held by handle and fetched
    // again before each use.
    const Ostrel::Handle<Ostrel::SceneObject> panel(updatePanel);
    if (Ostrel::SceneObject* shown = panel.Get())
    {
        dialogs.SetPanelProgress(*shown, 0.0f, "");
        dialogs.SetPanelStatus(*shown, "");
    }
    manager.OnSetStatus("");
    const int own = GetProgramCurrentVersion();
    Ostrel::EngineLog::Log("local version: " + std::to_string(own));

    // An evaluation build without its own update leaves before the minimum resource version and
    // the launcher's temp folder are touched.
    if (m_isEvaluation && !m_isEvaluationUpdate)
    {
        result->value_0 = ProgramUpdateRetcode::Skip;
        co_return;
    }

    // Without a description nothing is newer than the own version.
    const VersionParam versionParam = m_versionParam.value_or(VersionParam{});
    manager.SetMinimumResourceVersion(
        PatcherSpace::Patcher::VersionInfo::FromString(versionParam.minimumResourceVersion));
    const int ignored = GetIgnoredProgramVersion();
    const int newest = versionParam.newestVersion;
    Ostrel::EngineLog::Log(std::string("bSkipUpdate  ") + (bSkipUpdate ? "True" : "False") +
                           " newestVersion " + std::to_string(newest) + " compatibleVersion " +
                           std::to_string(versionParam.compatibleVersion));

    // A required update disregards the declined version: own 100 with compatible 110 must update
    // even if the user declined 120 before.
    const bool required = !bSkipUpdate && own < versionParam.compatibleVersion;
    // Own 100 and newest 120 make an optional update while ignored is -1. Once 120 has been
    // declined, 120 <= 100 fails and nothing is offered until that record expires.
    const bool optional = !bSkipUpdate && !required && own < newest && ignored <= own;
    const std::string tempDir = makeLauncherTempDir();
    if (!required && !optional)
    {
        PatcherSpace::Launcher::ClearTempDir(tempDir);
        co_return;
    }
    // A partial installer of the newest version stays, so that it resumes.
    PatcherSpace::Launcher::ClearTempDir(newest, tempDir);
    Ostrel::EngineLog::Log("has new version: " + std::to_string(newest));

    const std::vector<std::string> showName{versionParam.newestVersionShowName};
    const std::string title = FormatText(manager.GetString("newest version is {0}"), showName);
    for (;;)
    {
        // Each round gets a new holder, because a NO to the preview question below leads back to
        // this dialog.
        const auto answer = std::make_shared<ReturnTuple<bool, bool>>();
        co_yield dialogs.ChooseWhetherUpdate(title, versionParam.newestVersionContent, answer, !required);
        if (!answer->value_0)
        {
            // An optional update arrives here with ignored <= own < newest, so its refusal is
            // always recorded.
            if (ignored < newest)
                SetIgnoredProgramVersion(newest);
            result->value_0 = ProgramUpdateRetcode::Success;
            co_return;
        }
        // Asks again only when the update crosses the preview limit, such as own 100, limit 110
        // and newest 120.
        if (UpdateHost::Get().GetPreviewMode() && !IsCurrentVersionPreviewSpecified() &&
            IsProgramVersionPreviewSpecified(newest))
        {
            const auto confirm = std::make_shared<UpdateDialogs::MessageBoxAnswer>();
            co_yield dialogs.Pop(
                manager.GetString("will update to preview specified version, confirm updating ?"),
                UpdateDialogs::MessageBoxType::YES_NO, confirm);
            // Only an explicit NO returns to the first dialog; every other answer goes on with the
            // update.
            if (confirm->value_0 == UpdateDialogs::MessageBoxResult::NO)
                continue;
        }
        break;
    }

    co_yield ExtractResBaseCoroutine(versionParam, panel.Get(), result);
    // Only Fail stops here. NotSuccess, meaning the expansion files were not available, still goes
    // on to the update method.
    if (result->value_0 == ProgramUpdateRetcode::Fail)
    {
        Ostrel::EngineLog::LogError("ExtractResBaseCoroutine failed");
        co_yield UpdateStop::WaitForever(manager.GetString("update failed"));
    }

    co_yield UpdateProgram(versionParam, panel.Get(), result);
    if (result->value_0 == ProgramUpdateRetcode::Fail)
    {
        Ostrel::EngineLog::LogError("UpdateCoroutine failed");
        co_yield UpdateStop::WaitForever(manager.GetString("update failed"));
    }
}

void ProgramUpdate::ClearStaticState()
{
    // References obtained from GetProgramCurrentVersionInfo dangle from here on. The description
    // and flags of the directory stage are left as they are.
    s_programVersionInfo.reset();
    s_activeResourceBaseInfo = {};
    s_activeResourceBaseInfoForPrologue = {};
    s_ResourceBasePathInited = false;
}
