// UpdateMessageBox: the update's message boxes, as far as the patcher bridge
// shows them so far: the box types and answers (the numbers the native
// patcher passes too), a box shown without waiting and a box as a routine
// that ends when it is answered. The dialogs themselves are not built yet:
// a shown box is written to the engine log, and a box routine with buttons
// ends at once with the answer None; a box without buttons never ends.
#pragma once

#include "platform/engine/Routine.h"
#include "util/ReturnTuple.h"

#include <memory>
#include <string>

class UpdateMessageBox
{
public:
    enum class MessageBoxType : int
    {
        None = 0,
        OK = 1,
        YES_NO = 2,
        OK_CANCEL = 3,
    };

    enum class MessageBoxResult : int
    {
        None = 0,
        OK = 1,
        YES = 2,
        NO = 3,
        CANCEL = 4,
    };

    using ResultHolder = std::shared_ptr<ReturnTuple<MessageBoxResult>>;

    static void Show(const std::string& message, MessageBoxType type);
    // The holder's answer starts as None.
    static Ostrel::Routine Pop(std::string message, MessageBoxType type, ResultHolder result);
};
