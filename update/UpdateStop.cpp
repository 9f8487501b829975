// The update's stop: a box without buttons and a wait without end.
#include "update/UpdateStop.h"

#include "update/UpdateDialogs.h"
#include "util/DialogReport.h"

#include <limits>

Ostrel::Routine UpdateStop::WaitForever(std::string message, ShowBox show)
{
    Ostrel::Routine box =
        show ? show(message)
             : UpdateDialogs::Get().Pop(message, UpdateDialogs::MessageBoxType::None, nullptr);
    // The stop waits for as long as this routine lives.
    const DialogReport::OpenWhileAlive waiting;
    // The box's first step opens it, so its own report comes first.
    const bool boxWaits = box.MoveNext();
    DialogReport::Dialog stop;
    stop.title = "update";
    stop.text = message;
    stop.stop = true;
    stop.press = [](const std::string&) { return false; };
    stop.isOpen = waiting.IsOpen();
    DialogReport::Opened(std::move(stop));
    if (boxWaits)
    {
        co_yield std::move(box.Current());
        while (box.MoveNext())
            co_yield std::move(box.Current());
    }
    for (;;)
        co_yield Ostrel::WaitSeconds{std::numeric_limits<float>::max()};
}
