// UIVersionVisibility: a component placed in object templates that shows or
// hides a set of scene objects by platform (Windows, iOS, Android) and by
// evaluation mode, decided once at its start. Shown objects are active on
// layer 5, hidden ones inactive on layer 31. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <vector>

class UIVersionVisibility : public Ostrel::Behaviour
{
public:
    static constexpr int VisibleLayer = 5;
    static constexpr int HiddenLayer = 31;

    // The objects it shows or hides; empty or destroyed slots are skipped.
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> ControlledObjects;

    // m_bShow from the running platform and the evaluation mode; another
    // platform value leaves it as it was.
    void DetermineVisibility();
    void SetVisibility();
    static void SetObjectVisibility(Ostrel::SceneObject* obj, bool bVisible);
    bool IsShown() const { return m_bShow; }

    bool iOSEvaluationShow() const { return m_biOSEvaluationShow; }
    void set_iOSEvaluationShow(bool show) { m_biOSEvaluationShow = show; }
    bool iOSNormalShow() const { return m_biOSNormalShow; }
    void set_iOSNormalShow(bool show) { m_biOSNormalShow = show; }
    bool AndroidEvaluationShow() const { return m_bAndroidEvaluationShow; }
    void set_AndroidEvaluationShow(bool show) { m_bAndroidEvaluationShow = show; }
    bool AndroidNormalShow() const { return m_bAndroidNormalShow; }
    void set_AndroidNormalShow(bool show) { m_bAndroidNormalShow = show; }
    bool WindowsNormalShow() const { return m_bWindowsNormalShow; }
    void set_WindowsNormalShow(bool show) { m_bWindowsNormalShow = show; }
    bool WindowsEvaluationShow() const { return m_bWindowsEvaluationShow; }
    void set_WindowsEvaluationShow(bool show) { m_bWindowsEvaluationShow = show; }

protected:
    void Start() override;

private:
    bool m_bShow = false;
    bool m_biOSEvaluationShow = false;
    bool m_biOSNormalShow = false;
    bool m_bAndroidEvaluationShow = false;
    bool m_bAndroidNormalShow = false;
    bool m_bWindowsNormalShow = false;
    bool m_bWindowsEvaluationShow = false;
};
