// The update's message boxes, logged until the dialogs exist.
#include "update/UpdateMessageBox.h"

#include "platform/engine/EngineLog.h"

#include <limits>

void UpdateMessageBox::Show(const std::string& message, MessageBoxType type)
{
    Ostrel::EngineLog::Log("update message box (" + std::to_string(static_cast<int>(type)) + "): " + message);
}

Ostrel::Routine UpdateMessageBox::Pop(std::string message, MessageBoxType type, ResultHolder result)
{
    if (result)
        result->value_0 = MessageBoxResult::None;
    Show(message, type);
    if (type == MessageBoxType::None)
    {
        while (true)
            co_yield Ostrel::WaitRealSeconds{std::numeric_limits<float>::max()};
    }
}
