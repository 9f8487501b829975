// The store self-update: the SDK's calls and messages and the routines of
// the "nhb" and "pop_nhb" methods.
#include "update/ProgramUpdateNHB.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/services/AndroidJavaBridge.h"
#include "platform/services/PublisherSdk.h"
#include "update/UIPanelUpdate.h"
#include "update/UpdateDialogs.h"
#include "util/StopGameCleaner.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <algorithm>
#include <optional>

namespace
{

using Style = UpdateChooseBox::NHBUpdateStyle;

// The values of one SDK message: the element texts of the root's children,
// looked up by name. The first value that cannot be read leaves its reason
// in Error and makes every later read fail.
class MessageValues
{
public:
    MessageValues(const std::string& method, const std::string& text) : m_method(method)
    {
        // A parse failure is stored as the first error, so the readers below need no check of
        // their own for a missing root.
        if (!m_document.load_buffer(text.data(), text.size()) || !m_document.document_element())
            m_error = method + ": not an XML element";
    }

    std::optional<std::string> Text(const char* name)
    {
        if (!m_error.empty())
            return std::nullopt;
        // An absent child is an error, but an empty one is not: it gives an empty text.
        const pugi::xml_node child = m_document.document_element().child(name);
        if (!child)
        {
            m_error = m_method + ": no " + name;
            return std::nullopt;
        }
        return std::string(child.text().get());
    }

    // The child's text as a whole number, blanks around it allowed.
    template <class Number> std::optional<Number> Whole(const char* name)
    {
        const std::optional<std::string> text = Text(name);
        if (!text)
            return std::nullopt;
        const std::size_t first = text->find_first_not_of(" \t\r\n");
        const std::size_t last = text->find_last_not_of(" \t\r\n");
        // A blank text has no first character and counts as no number. For " 42\n" first is 1 and
        // last is 2, so the two characters "42" are parsed.
        const std::optional<Number> value =
            first == std::string::npos
                ? std::nullopt
                : ParseWholeNumber<Number>(std::string_view(*text).substr(first, last - first + 1));
        if (!value)
            m_error = m_method + ": " + name + " is not a number: " + *text;
        return value;
    }

    const std::string& Error() const { return m_error; }

private:
    std::string m_method;
    pugi::xml_document m_document;
    std::string m_error;
};

std::string Translate(const std::string& origin)
{
    return GameUpdateManager::Instance().GetString(origin);
}

// Splits a failure between two readers: the log gets the state and the code, the user only the
// message. The pattern is translated before errorMsg is put in, so the SDK's own text is not used
// as a translation key.
std::string FailureText(const std::string& warning, std::int32_t state, std::int32_t errorCode,
                        const std::string& errorMsg)
{
    Ostrel::EngineLog::LogWarning(warning + " failed, state=" + std::to_string(state) +
                                  ", errorCode=" + std::to_string(errorCode) + ", errorMsg=" + errorMsg);
    return ProgramUpdate::FormatText(Translate("download error: {0}"), {errorMsg});
}

} // namespace

// The reference is good only while the scene object lives. Code that resumes after a yield
// therefore goes through ms_instance and tests for null instead of keeping it, or calling this and
// creating a new object just to clean it.
ProgramUpdateNHB& ProgramUpdateNHB::Instance()
{
    Init();
    return *ms_instance.Get();
}

void ProgramUpdateNHB::Init()
{
    // A static local registers the cleaner once per process, though Init runs its other steps
    // again after ClearStaticState.
    static const bool s_registered = StopGameCleaner::Register(&ProgramUpdateNHB::ClearStaticState);
    (void)s_registered;
    // The flag alone is not enough: the scene object can be destroyed by others, and then the
    // handle is empty and a new listener is made.
    if (ms_bInited && ms_instance.Get() != nullptr)
        return;
    Ostrel::SceneObject* sceneObject = Ostrel::SceneObject::Create(PublisherSdk::kListenerObject);
    // The object must outlast scene changes, as it holds the SDK handlers and runs the inner
    // update routine.
    Ostrel::Scenes::DontDestroyOnLoad(sceneObject);
    ms_instance = Ostrel::Handle<ProgramUpdateNHB>(sceneObject->AddComponent<ProgramUpdateNHB>());
    ms_bInited = true;
}

void ProgramUpdateNHB::CheckNeedUpdate()
{
    // The listener must exist before the SDK is asked. The answer does not come back from this
    // call but later, as an "OnCheckNeedUpdateInfo" message through ReceiveMessage.
    Init();
    Ostrel::EngineLog::Log("CheckNeedUpdate");
    AndroidJavaBridge::CallStatic(PublisherSdk::kClassName, "QGCheckNeedUpdate");
}

void ProgramUpdateNHB::StartCommonUpdate()
{
    Init();
    Ostrel::EngineLog::Log("StartCommonUpdate");
    // The same SDK method serves both kinds of update; only this argument tells them apart,
    // "false" here and "true" in StartSaveUpdate.
    AndroidJavaBridge::CallStatic(PublisherSdk::kClassName, "QGStartSaveUpdate", {"false"});
}

void ProgramUpdateNHB::StartSaveUpdate()
{
    Init();
    Ostrel::EngineLog::Log("StartSaveUpdate");
    AndroidJavaBridge::CallStatic(PublisherSdk::kClassName, "QGStartSaveUpdate", {"true"});
}

// Runs the "nhb" method. UpdateInnerCoroutine asks the SDK whether there is an update, lets the
// user choose a style, starts the download and then stays in ShowProgressCoroutine. The SDK's
// messages reach it through the handlers that these routines set on the instance and
// ReceiveMessage calls. This outer routine exists to clear those handlers however the inner one
// ends, early returns included.
Ostrel::Routine ProgramUpdateNHB::UpdateCoroutine(ProgramUpdate::VersionParam /*versionParam*/,
                                                  Ostrel::SceneObject* updatePanel,
                                                  std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    Ostrel::EngineLog::Log("UpdateCoroutine");
    // The inner routine is started on the listener object, not yielded directly, so this one has
    // to poll its handle to learn that it ended.
    const Ostrel::RoutineHandle inner = Instance().StartRoutine(
        UpdateInnerCoroutine(Ostrel::Handle<Ostrel::SceneObject>(updatePanel), result));
    while (inner.IsRunning())
        co_yield nullptr;
    // Looked up again because the instance may have been destroyed during the wait.
    if (ProgramUpdateNHB* instance = ms_instance.Get())
        instance->CleanupCallbacks();
}

Ostrel::Routine
ProgramUpdateNHB::UpdateInnerCoroutine(Ostrel::Handle<Ostrel::SceneObject> updatePanel,
                                       std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    const auto answer = std::make_shared<CheckNeedUpdateResult>();
    // Waits up to ten seconds. After a timeout value_0 is false and the other values were not
    // filled in by the SDK, so it must be tested first.
    co_yield CheckNeedUpdateCoroutine(10.0f, answer);
    if (!answer->value_0)
    {
        Ostrel::EngineLog::LogWarning("CheckNeedUpdate timeout");
        // Both failure boxes here leave the result at NotSuccess; Fail is kept for the user's own
        // refusals below.
        co_yield ShowFailure("update failed");
        co_return;
    }
    Ostrel::EngineLog::Log("CheckNeedUpdate success");
    if (answer->value_6 == PXSelfUpdateUpdateInfo::UpdateMethod_NoUpdate)
    {
        Ostrel::EngineLog::LogWarning("No Update Available");
        co_yield ShowFailure("no update available");
        co_return;
    }
    const auto style = std::make_shared<ReturnTuple<Style>>();
    co_yield UpdateChooseBox::ChooseNHBUpdateStyle(style);
    if (style->value_0 == Style::InGame)
    {
        const auto confirmed = std::make_shared<ReturnTuple<bool>>();
        // Asked only for the in-game style; the other style goes straight to StartSaveUpdate.
        co_yield GameUpdateManager::Instance().ConfirmWirelessDownloading(confirmed);
        if (!confirmed->value_0)
        {
            result->value_0 = ProgramUpdateRetcode::Fail;
            co_return;
        }
        StartCommonUpdate();
    }
    else if (style->value_0 == Style::PopNHB)
    {
        StartSaveUpdate();
    }
    else
    {
        // Closing the choice without either style counts as a refusal, the same as declining the
        // download above.
        result->value_0 = ProgramUpdateRetcode::Fail;
        co_return;
    }
    // ShowProgressCoroutine ignores this parameter, so an empty one will do.
    ProgramUpdate::VersionParam unused;
    // The handle may be empty by now, after the dialogs. A null panel is allowed: the progress is
    // then just not drawn.
    co_yield ShowProgressCoroutine(style->value_0, std::move(unused), updatePanel.Get(), result);
}

Ostrel::Routine ProgramUpdateNHB::PopNHBCoroutine(ProgramUpdate::VersionParam versionParam,
                                                  Ostrel::SceneObject* updatePanel,
                                                  std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    Ostrel::EngineLog::Log("PopNHBCoroutine");
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    // No check and no choice in this method: the update starts at once, and the style handed on
    // below is fixed to match.
    StartSaveUpdate();
    co_yield ShowProgressCoroutine(Style::PopNHB, std::move(versionParam), updatePanel, result);
    // The progress routine returns only after a failure, so this runs once the failure box is
    // done.
    if (ProgramUpdateNHB* instance = ms_instance.Get())
        instance->CleanupCallbacks();
}

Ostrel::Routine ProgramUpdateNHB::CheckNeedUpdateCoroutine(float timeout,
                                                           std::shared_ptr<CheckNeedUpdateResult> holder)
{
    holder->value_0 = false;
    CheckNeedUpdate();
    const auto answered = std::make_shared<bool>(false);
    // The handler stays on the instance after a success, until CleanupCallbacks. It therefore owns
    // shares of holder and answered instead of referring to this routine's frame.
    Instance().m_OnCheckNeedUpdateInfoEvent =
        [holder, answered](std::int64_t newApkSize, const std::string& newFeature, std::int64_t patchSize,
                           std::int32_t status, const std::string& updateDownloadUrl,
                           std::int32_t updateMethod)
    {
        holder->value_1 = newApkSize;
        holder->value_2 = newFeature;
        holder->value_3 = patchSize;
        holder->value_4 = status;
        holder->value_5 = updateDownloadUrl;
        holder->value_6 = updateMethod;
        *answered = true;
    };
    // Real time is used so that a paused or slowed game clock does not stretch the timeout.
    const double start = Ostrel::Time::RealtimeSinceStartupAsDouble();
    for (;;)
    {
        // The answer is tested before the clock, so one that came in during a long frame still
        // counts although the limit has passed by the time of this poll.
        if (*answered)
        {
            holder->value_0 = true;
            co_return;
        }
        if (Ostrel::Time::RealtimeSinceStartupAsDouble() - start > timeout)
        {
            // Without this a late answer would still write into the holder after the caller had
            // been told of the timeout.
            if (ProgramUpdateNHB* instance = ms_instance.Get())
                instance->m_OnCheckNeedUpdateInfoEvent = nullptr;
            co_return;
        }
        co_yield nullptr;
    }
}

// Sets the handlers that draw the SDK's messages on the panel, then waits for a failure. Success
// has no way out of its own: the panel shows that the installation is awaited and the routine
// keeps yielding. Since the result is not touched here, the caller's NotSuccess stands.
Ostrel::Routine
ProgramUpdateNHB::ShowProgressCoroutine(Style style, ProgramUpdate::VersionParam /*versionParam*/,
                                        Ostrel::SceneObject* updatePanel,
                                        std::shared_ptr<GameUpdateManager::ProgramResult> /*result*/)
{
    const Ostrel::Handle<Ostrel::SceneObject> panel(updatePanel);
    const auto setStatus = [panel](const std::string& origin)
    {
        if (Ostrel::SceneObject* shown = panel.Get())
            UpdateDialogs::Get().SetPanelStatus(*shown, Translate(origin));
    };
    const auto setProgress = [panel](float value, const std::string& text)
    {
        // Two things may be missing, the panel itself and its UIPanelUpdate part; either way the
        // progress is dropped quietly.
        if (Ostrel::SceneObject* shown = panel.Get())
            if (UIPanelUpdate* parts = shown->GetComponent<UIPanelUpdate>())
            {
                parts->SetProgress(value);
                parts->SetProgressText(text);
            }
    };
    const auto showDownload =
        [setStatus, setProgress](const char* status, std::int64_t received, std::int64_t total)
    {
        setStatus(status);
        // The lower bound of 1 avoids a division by zero before the size is known: 0 of 0 gives 0.
        // With 524288 of 2097152 the bar stands at 0.25 and the text reads "512.00 KB/2.00 MB".
        setProgress(static_cast<float>(received) / static_cast<float>(std::max<std::int64_t>(total, 1)),
                    FormatProgressSize(received, total));
    };
    const auto showInstalling = [setStatus, setProgress]
    {
        setStatus("waiting for finish install");
        setProgress(1.0f, "");
    };
    struct Failure
    {
        bool failed = false;
        std::string text;
    };
    // Shared between the handlers, which live on the instance, and the loop below, which only sees
    // the failure at its next poll.
    const auto failure = std::make_shared<Failure>();
    const auto fail = [failure](const std::string& warning, std::int32_t state, std::int32_t errorCode,
                                const std::string& errorMsg)
    {
        // This runs inside one of the handlers it clears. That works because ReceiveMessage calls
        // a copy, which keeps the captured values alive. With the handlers gone, a later message
        // cannot replace the first failure's text.
        if (ProgramUpdateNHB* instance = ms_instance.Get())
            instance->CleanupCallbacks();
        failure->text = FailureText(warning, state, errorCode, errorMsg);
        failure->failed = true;
    };

    setStatus("preparing to update");
    ProgramUpdateNHB& self = Instance();
    self.m_OnDownloadAppStateChangedEvent =
        [style, fail, showInstalling](std::int32_t state, std::int32_t errorCode, const std::string& errorMsg)
    {
        // The state number belongs to a different enumeration for each style, so it must be
        // compared with the one that fits. States other than success and failure change nothing.
        const bool popNHB = style == Style::PopNHB;
        const bool inGame = style == Style::InGame;
        if ((popNHB && state == PXAssistantDownloadTaskState::DownloadSDKTaskState_FAILED) ||
            (inGame && state == PXSelfUpdateTaskState::SelfUpdateSDKTaskState_FAIURE))
            fail("DownloadApp", state, errorCode, errorMsg);
        else if ((popNHB && state == PXAssistantDownloadTaskState::DownloadSDKTaskState_SUCCEED) ||
                 (inGame && state == PXSelfUpdateTaskState::SelfUpdateSDKTaskState_SUCCESS))
            showInstalling();
    };
    self.m_OnDownloadAppProgressChangedEvent = [showDownload](std::int64_t received, std::int64_t total)
    { showDownload("downloading installer", received, total); };
    // Unlike the handler for the app's state, this one does not depend on the style, as its states
    // come from one enumeration.
    self.m_OnDownloadNHBStateChangedEvent = [fail, showInstalling](const std::string& /*url*/,
                                                                   std::int32_t state, std::int32_t errorCode,
                                                                   const std::string& errorMsg)
    {
        if (state == PXAssistantDownloadTaskState::DownloadSDKTaskState_SUCCEED)
            showInstalling();
        else if (state == PXAssistantDownloadTaskState::DownloadSDKTaskState_FAILED)
            fail("DownloadNHB", state, errorCode, errorMsg);
    };
    self.m_OnDownloadNHBProgressChangedEvent =
        [showDownload](const std::string& /*url*/, std::int64_t received, std::int64_t total)
    { showDownload("downloading nhb", received, total); };

    // Only fail sets this flag, so the loop has no timeout and no end on success.
    while (!failure->failed)
        co_yield nullptr;
    // The formatted text can be empty, for instance when the translation is; the user then gets
    // the general message instead of an empty box.
    if (failure->text.empty())
        co_yield ShowFailure("update failed");
    else
        co_yield ShowFailureText(failure->text);
}

Ostrel::Routine ProgramUpdateNHB::ShowFailure(const char* origin)
{
    // Not a routine itself: the text is translated at the call, and the routine that is returned
    // owns the result, so origin need not outlive the call.
    return ShowFailureText(Translate(origin));
}

Ostrel::Routine ProgramUpdateNHB::ShowFailureText(std::string text)
{
    // The box needs a place for its answer, but nobody reads it here.
    const auto answer = std::make_shared<UpdateDialogs::MessageBoxAnswer>();
    co_yield UpdateDialogs::Get().Pop(std::move(text), UpdateDialogs::MessageBoxType::None, answer);
}

std::string ProgramUpdateNHB::FormatFileSize(std::int64_t size)
{
    return ProgramUpdate::FormatFileSize(size);
}

std::string ProgramUpdateNHB::FormatProgressSize(std::int64_t current, std::int64_t total)
{
    // Each side picks its own unit: 1536 of 1048576 gives "1.50 KB/1.00 MB".
    return FormatFileSize(current) + "/" + FormatFileSize(total);
}

// After this the SDK's messages are still read and logged, and ReceiveMessage still answers true,
// but they reach no one until a routine sets handlers again.
void ProgramUpdateNHB::CleanupCallbacks()
{
    m_OnCheckNeedUpdateInfoEvent = nullptr;
    m_OnDownloadAppProgressChangedEvent = nullptr;
    m_OnDownloadAppStateChangedEvent = nullptr;
    m_OnDownloadNHBProgressChangedEvent = nullptr;
    m_OnDownloadNHBStateChangedEvent = nullptr;
}

// Routes one SDK message by its method name to the matching handler. True means that the name is
// known, even when the values were malformed or no handler was set; false is left for unknown
// names.
bool ProgramUpdateNHB::ReceiveMessage(const std::string& method, const std::string& text)
{
    // Each handler is copied before the call: a handler may clear them all.
    const auto deliver = [&](auto handler, auto read)
    {
        // Logged before parsing, so a malformed message is on record together with the error that
        // follows.
        Ostrel::EngineLog::Log(method + ": " + text);
        MessageValues values(method, text);
        read(values, handler);
        if (!values.Error().empty())
            Ostrel::EngineLog::LogError(values.Error());
    };
    if (method == "OnCheckNeedUpdateInfo")
        deliver(m_OnCheckNeedUpdateInfoEvent,
                [](MessageValues& v, const CheckNeedUpdateInfoHandler& handler)
                {
                    // The values are read in turn without checks between them; after the first bad
                    // one the later reads fail at once and keep its reason.
                    const auto newApkSize = v.Whole<std::int64_t>("newApkSize");
                    const auto newFeature = v.Text("newFeature");
                    const auto patchSize = v.Whole<std::int64_t>("patchSize");
                    const auto status = v.Whole<std::int32_t>("status");
                    const auto updateDownloadUrl = v.Text("updateDownloadUrl");
                    const auto updateMethod = v.Whole<std::int32_t>("updateMethod");
                    // An empty error proves that each read gave a value, which is what makes the
                    // dereferences below valid. A handler thus gets the full set or is not called
                    // at all.
                    if (v.Error().empty() && handler)
                        handler(*newApkSize, *newFeature, *patchSize, *status, *updateDownloadUrl,
                                *updateMethod);
                });
    else if (method == "OnDownloadAppProgressChanged")
        deliver(m_OnDownloadAppProgressChangedEvent,
                [](MessageValues& v, const DownloadAppProgressChangedHandler& handler)
                {
                    const auto receiveDataLen = v.Whole<std::int64_t>("receiveDataLen");
                    const auto totalDataLen = v.Whole<std::int64_t>("totalDataLen");
                    if (v.Error().empty() && handler)
                        handler(*receiveDataLen, *totalDataLen);
                });
    else if (method == "OnDownloadAppStateChanged")
        deliver(m_OnDownloadAppStateChangedEvent,
                [](MessageValues& v, const DownloadAppStateChangedHandler& handler)
                {
                    const auto state = v.Whole<std::int32_t>("state");
                    const auto errorCode = v.Whole<std::int32_t>("errorCode");
                    const auto errorMsg = v.Text("errorMsg");
                    if (v.Error().empty() && handler)
                        handler(*state, *errorCode, *errorMsg);
                });
    else if (method == "OnDownloadNHBProgressChanged")
        deliver(m_OnDownloadNHBProgressChangedEvent,
                [](MessageValues& v, const DownloadNHBProgressChangedHandler& handler)
                {
                    // Required although the handlers set in ShowProgressCoroutine ignore it: a
                    // message without this element is logged as an error and not delivered.
                    const auto url = v.Text("url");
                    const auto receiveDataLen = v.Whole<std::int64_t>("receiveDataLen");
                    const auto totalDataLen = v.Whole<std::int64_t>("totalDataLen");
                    if (v.Error().empty() && handler)
                        handler(*url, *receiveDataLen, *totalDataLen);
                });
    else if (method == "OnDownloadNHBStateChanged")
        deliver(m_OnDownloadNHBStateChangedEvent,
                [](MessageValues& v, const DownloadNHBStateChangedHandler& handler)
                {
                    const auto url = v.Text("url");
                    const auto state = v.Whole<std::int32_t>("state");
                    const auto errorCode = v.Whole<std::int32_t>("errorCode");
                    const auto errorMsg = v.Text("errorMsg");
                    if (v.Error().empty() && handler)
                        handler(*url, *state, *errorCode, *errorMsg);
                });
    else
        return false;
    return true;
}

void ProgramUpdateNHB::ClearStaticState()
{
    // Destroyed at once, not at the end of the frame, so no old listener is left beside the one
    // that a following Init creates. With the handle and the flag reset, Init starts from nothing.
    if (ProgramUpdateNHB* instance = ms_instance.Get())
        Ostrel::Object::DestroyImmediate(instance->GetSceneObject());
    ms_instance = {};
    ms_bInited = false;
}
