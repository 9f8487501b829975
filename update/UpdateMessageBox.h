// The update's message boxes. UpdateMessageBox shows the template
// "ui/prefab/UI_Update_MessageBox" with the buttons of its type and calls
// back with the answer; Pop is the same as a routine that ends when the box
// closes (a box without buttons never closes). UIPanelUpdateMessageBox is
// the component on an open box: Close stops further clicks, clears the
// update's message line and destroys the box 1 s later. While a box is
// open the update's message line shows its text (MessageLine, installed by
// the update manager). Each box that opens is told to DialogReport with
// the buttons that answer. Main thread only; other threads open boxes
// through MainThreadTask.
#pragma once

#include "platform/canvas/Graphic.h"
#include "platform/canvas/Text.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "util/ReturnTuple.h"

#include <functional>
#include <memory>
#include <string>

class UIPanelUpdateMessageBox : public Ostrel::Behaviour
{
public:
    UIPanelUpdateMessageBox() = default;

    bool IsClosed() const { return m_isClosed; }
    // Once: no more clicks, the message line cleared, the box destroyed
    // (through KTUpdateUIManager) 1 s later.
    void Close();

    Ostrel::Handle<Ostrel::SceneObject> Btn_OK;
    Ostrel::Handle<Ostrel::SceneObject> Btn_Cancel;
    Ostrel::Handle<Ostrel::SceneObject> Btn_Yes;
    Ostrel::Handle<Ostrel::SceneObject> Btn_No;
    Ostrel::Handle<Ostrel::UI::Text> Txt_Message;
    // Set by the template; not driven here.
    Ostrel::Handle<Ostrel::Behaviour> Ani_OpenClose;

protected:
    // Finds the buttons and the text; std::runtime_error when the template
    // lacks one.
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Ostrel::Routine RemoveWakeLater();
    Ostrel::Routine DestroyLater();

    bool m_isClosed = false;
    int m_sleepId = 0;
};

class UpdateMessageBox
{
public:
    enum class MessageBoxType
    {
        None = 0,
        OK = 1,
        YES_NO = 2,
        OK_CANCEL = 3,
    };
    enum class MessageBoxResult
    {
        None = 0,
        OK = 1,
        YES = 2,
        NO = 3,
        CANCEL = 4,
    };
    using Callback = std::function<void(MessageBoxResult)>;
    using ResultHolder = std::shared_ptr<ReturnTuple<MessageBoxResult>>;

    // The update manager's message line (its OnSetMessage): the text of an
    // open box, "" when it closes. Nothing is called while it is empty.
    static inline std::function<void(const std::string&)> MessageLine;

    // The open box, or null when the template is missing. Buttons: OK for
    // OK (answers also without a callback); Yes/No and OK/Cancel answer
    // only when a callback is given; None shows no button.
    static UIPanelUpdateMessageBox* Show(const std::string& message, MessageBoxType type = MessageBoxType::OK,
                                         Callback callback = nullptr);
    // Ends when the box is closed or gone; the answer (None until one is
    // given) goes into result when there is one.
    static Ostrel::Routine Pop(std::string message, MessageBoxType type, ResultHolder result = nullptr);
    static void OnClickMessageBoxButton(UIPanelUpdateMessageBox& dialog, const Callback& callback,
                                        MessageBoxResult answer);
};
