// KTUpdateUIManager: makes the update's dialogs from the engine's built-in
// object templates, under the UI root and above the game's own UI, and
// destroys them together at the end of the update. Its reset, registered
// with StopGameCleaner, runs DestroyInstance. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KTUpdateUIManager
{
public:
    static KTUpdateUIManager& Instance();

    // The template instantiated under the UI root and prepared; null after
    // the error "failed to load dialog from resources: {0}" when the
    // template is missing or not an object template.
    Ostrel::SceneObject* CreateDialog(const std::string& templateName);
    // The same under parent (none: at the top) and not one of the set.
    static Ostrel::SceneObject* InstantiateDialog(const std::string& templateName,
                                                  Ostrel::SceneObject* parent);
    // Gives the dialog a graphic ray caster when it has none and lifts its
    // override-sorting canvases (orders up to 32767) by 10000.
    static void InitDialog(Ostrel::SceneObject& dialog);
    // A dialog, or a component on one: forgotten and destroyed.
    void DestroyDialog(Ostrel::Object* dialog);
    // Destroys every dialog made here.
    void Destroy();
    static void DestroyInstance();

    // A button of a dialog: its name in the dialog's report and the path of
    // its child.
    struct DialogButton
    {
        std::string name;
        std::string path;
    };
    // Tells DialogReport that the dialog opened with these buttons; pressing
    // one presses the button component of its child. The dialog waits while
    // it lives, is not marked for destruction and stillOpen (when given)
    // holds.
    static void ReportDialog(Ostrel::SceneObject& dialog, std::string title, std::string text,
                             std::vector<DialogButton> buttons, std::function<bool()> stillOpen = {});

    int DialogCount() const { return static_cast<int>(m_dialogSet.size()); }

private:
    static inline std::unique_ptr<KTUpdateUIManager> m_instance;
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> m_dialogSet;
};
