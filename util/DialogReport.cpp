// The report of every dialog that opens.
#include "util/DialogReport.h"

#include "platform/engine/EngineLog.h"

// Logs an opening dialog, then passes it to the installed observer. The dialog is moved into
// shared ownership, so an observer can keep it and press a button after this call returns.
void DialogReport::Opened(Dialog dialog)
{
    const auto shown = std::make_shared<const Dialog>(std::move(dialog));
    Ostrel::EngineLog::LogWarning((shown->stop ? "[dialog] the update has stopped: " : "[dialog] ") +
                                  Describe(*shown));
    // A copy: the observer may install another.
    if (const Observer observer = s_observer)
        observer(shown);
}

// Gives a line such as "Error": "Retry?" (buttons: Yes No), with the names in their stored order.
std::string DialogReport::Describe(const Dialog& dialog)
{
    std::string line = "\"" + dialog.title + "\": \"" + dialog.text + "\" ";
    if (dialog.buttons.empty())
        return line + "(no buttons)";
    line += "(buttons:";
    for (const std::string& button : dialog.buttons)
        line += " " + button;
    return line + ")";
}

void DialogReport::Install(Observer observer)
{
    s_observer = std::move(observer);
}
