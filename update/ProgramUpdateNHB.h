// ProgramUpdateNHB: the program update through the publishing firm's app
// store, driven by the firm's mobile SDK (the Android class
// "com.mirabel.qsdk.api.QGPlatform"): asks whether a store update exists,
// lets the user choose between the update inside the game and the store
// app, starts it and shows the SDK's download progress on the update panel
// until the store installs the new program (which ends the process) or a
// failure is shown in a box without buttons. The SDK answers with XML
// messages delivered to the scene object "ProgramUpdateNHB", which carries
// the one instance of this component; each message goes to its handler
// while a routine has set one. The reset, registered with StopGameCleaner,
// destroys the object. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/MessageDelivery.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "update/GameUpdateManager.h"
#include "update/ProgramUpdate.h"
#include "update/UpdateChooseBox.h"
#include "util/ReturnTuple.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ProgramUpdateNHB : public Ostrel::Behaviour, public Ostrel::MessageReceiver
{
public:
    // The SDK's numbers.
    struct PXSelfUpdateUpdateInfo
    {
        static constexpr std::int32_t STATUS_OK = 0;
        static constexpr std::int32_t STATUS_CHECKUPDATE_FAILURE = 1;
        static constexpr std::int32_t STATUS_CHECKUPDATE_RESPONSE_IS_NULL = 2;
        static constexpr std::int32_t UpdateMethod_NoUpdate = 0;
        static constexpr std::int32_t UpdateMethod_Normal = 1;
        static constexpr std::int32_t UpdateMethod_ByPatch = 2;
    };
    struct PXSelfUpdateTaskState
    {
        static constexpr std::int32_t SelfUpdateSDKTaskState_SUCCESS = 100;
        static constexpr std::int32_t SelfUpdateSDKTaskState_DOWNLOADING = 101;
        static constexpr std::int32_t SelfUpdateSDKTaskState_FAIURE = 102;
        static constexpr std::int32_t SelfUpdateSDKTaskState_GENINGNEWAPK = 103;
    };
    struct PXAssistantDownloadTaskState
    {
        static constexpr std::int32_t DownloadSDKTaskState_WAITING = 1;
        static constexpr std::int32_t DownloadSDKTaskState_DOWNLOADING = 2;
        static constexpr std::int32_t DownloadSDKTaskState_PAUSED = 3;
        static constexpr std::int32_t DownloadSDKTaskState_SUCCEED = 4;
        static constexpr std::int32_t DownloadSDKTaskState_FAILED = 5;
        static constexpr std::int32_t DownloadSDKTaskState_DELETE = 6;
        static constexpr std::int32_t ALREADY_INSTALLED = 0;
        static constexpr std::int32_t UN_INSTALLED = 1;
        static constexpr std::int32_t LOWWER_VERSION_INSTALLED = 2;
    };

    using CheckNeedUpdateInfoHandler = std::function<void(
        std::int64_t newApkSize, const std::string& newFeature, std::int64_t patchSize, std::int32_t status,
        const std::string& updateDownloadUrl, std::int32_t updateMethod)>;
    using DownloadAppProgressChangedHandler =
        std::function<void(std::int64_t receiveDataLen, std::int64_t totalDataLen)>;
    using DownloadAppStateChangedHandler =
        std::function<void(std::int32_t state, std::int32_t errorCode, const std::string& errorMsg)>;
    using DownloadNHBProgressChangedHandler =
        std::function<void(const std::string& url, std::int64_t receiveDataLen, std::int64_t totalDataLen)>;
    using DownloadNHBStateChangedHandler = std::function<void(
        const std::string& url, std::int32_t state, std::int32_t errorCode, const std::string& errorMsg)>;
    // Answered, then the six values of the check's answer in message order.
    using CheckNeedUpdateResult =
        ReturnTuple<bool, std::int64_t, std::string, std::int64_t, std::int32_t, std::string, std::int32_t>;

    // Init, then the instance.
    static ProgramUpdateNHB& Instance();
    // Once: the scene object "ProgramUpdateNHB" with the component.
    static void Init();

    // The SDK's update check; the answer comes as OnCheckNeedUpdateInfo.
    static void CheckNeedUpdate();
    // The update inside the game (QGStartSaveUpdate(false)).
    static void StartCommonUpdate();
    // The update through the store app (QGStartSaveUpdate(true)).
    static void StartSaveUpdate();

    // The "nhb" method: the check (10 s), the choice of style, the update
    // and its progress. The holder gets NotSuccess, or Fail when the
    // mobile-data confirmation is declined or no style was chosen; the
    // routine ends only then, every other outcome stays in a box or in the
    // progress.
    static Ostrel::Routine UpdateCoroutine(ProgramUpdate::VersionParam versionParam,
                                           Ostrel::SceneObject* updatePanel,
                                           std::shared_ptr<GameUpdateManager::ProgramResult> result);
    // The "pop_nhb" method: the store app's update at once, then its
    // progress.
    static Ostrel::Routine PopNHBCoroutine(ProgramUpdate::VersionParam versionParam,
                                           Ostrel::SceneObject* updatePanel,
                                           std::shared_ptr<GameUpdateManager::ProgramResult> result);
    // Asks and waits at most timeout seconds of real time; value_0 says
    // whether the answer came.
    static Ostrel::Routine CheckNeedUpdateCoroutine(float timeout,
                                                    std::shared_ptr<CheckNeedUpdateResult> holder);
    // Shows the download of the style's messages on the panel; never ends
    // (a failure stays in a box). The version parameters and the holder are
    // not used.
    static Ostrel::Routine ShowProgressCoroutine(UpdateChooseBox::NHBUpdateStyle style,
                                                 ProgramUpdate::VersionParam versionParam,
                                                 Ostrel::SceneObject* updatePanel,
                                                 std::shared_ptr<GameUpdateManager::ProgramResult> result);

    // "{0:0.00} {1}" in B, KB, MB or GB.
    static std::string FormatFileSize(std::int64_t size);
    // FormatFileSize(current) + "/" + FormatFileSize(total).
    static std::string FormatProgressSize(std::int64_t current, std::int64_t total);

    // Sets the five handlers to none.
    void CleanupCallbacks();

    // The SDK's messages: logs "<method>: <text>", reads the values and
    // calls the handler when one is set; a text that is no XML, lacks a
    // value or has a number that does not parse is dropped with an error.
    bool ReceiveMessage(const std::string& method, const std::string& text) override;

    // The registered reset: destroys the object, forgets the instance.
    static void ClearStaticState();

    CheckNeedUpdateInfoHandler m_OnCheckNeedUpdateInfoEvent;
    DownloadAppProgressChangedHandler m_OnDownloadAppProgressChangedEvent;
    DownloadAppStateChangedHandler m_OnDownloadAppStateChangedEvent;
    DownloadNHBProgressChangedHandler m_OnDownloadNHBProgressChangedEvent;
    DownloadNHBStateChangedHandler m_OnDownloadNHBStateChangedEvent;

private:
    static Ostrel::Routine UpdateInnerCoroutine(Ostrel::Handle<Ostrel::SceneObject> updatePanel,
                                                std::shared_ptr<GameUpdateManager::ProgramResult> result);
    // A box of type None with the text table's entry for origin, or with
    // text; never ends.
    static Ostrel::Routine ShowFailure(const char* origin);
    static Ostrel::Routine ShowFailureText(std::string text);

    static inline Ostrel::Handle<ProgramUpdateNHB> ms_instance;
    static inline bool ms_bInited = false;
};
