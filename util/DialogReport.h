// DialogReport: every dialog that opens is told here, with its title, its
// text and the buttons that lead on, and logged as one warning line (so it
// reaches the log file). A host with nobody at the screen installs an
// observer that shows the dialog and may press one of its buttons. A stop is
// a dialog that nothing but quitting leads on from: the update has stopped
// for good. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DialogReport
{
public:
    struct Dialog
    {
        std::string title;
        std::string text;
        // The names of the buttons that answer, in the order shown.
        std::vector<std::string> buttons;
        // The update has stopped: no button, quitting is the only way on.
        bool stop = false;
        // Presses the named button (one of buttons); false when the dialog
        // has closed or has no such button.
        std::function<bool(const std::string& button)> press;
        // Whether the dialog still waits for an answer.
        std::function<bool()> isOpen;
    };
    using Observer = std::function<void(const std::shared_ptr<const Dialog>&)>;

    // Open for as long as it lives: held by the routine that waits on a
    // dialog, it gives the dialog's isOpen.
    class OpenWhileAlive
    {
    public:
        OpenWhileAlive() = default;
        ~OpenWhileAlive() { *m_open = false; }
        OpenWhileAlive(const OpenWhileAlive&) = delete;
        OpenWhileAlive& operator=(const OpenWhileAlive&) = delete;

        std::function<bool()> IsOpen() const
        {
            return [open = m_open] { return *open; };
        }

    private:
        std::shared_ptr<bool> m_open = std::make_shared<bool>(true);
    };

    // Logs the dialog and hands it to the observer, if one is installed.
    static void Opened(Dialog dialog);
    // The one line that describes a dialog: title, text and buttons.
    static std::string Describe(const Dialog& dialog);
    // Replaces the observer; an empty one removes it.
    static void Install(Observer observer);

private:
    static inline Observer s_observer;
};
