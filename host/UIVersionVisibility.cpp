// The visibility of objects by platform and evaluation mode.
#include "host/UIVersionVisibility.h"

#include "util/VersionMode.h"

// Applies one show or hide decision to a set of scene objects: DetermineVisibility has to run
// before SetVisibility, which only reads m_bShow and would otherwise act on an older value or the
// initial false.
void UIVersionVisibility::Start()
{
    DetermineVisibility();
    SetVisibility();
}

void UIVersionVisibility::DetermineVisibility()
{
    const bool evaluation = VersionMode::ForceEvaluationMode;
    switch (VersionMode::DeterminRuntimPlatform(VersionMode::ForcedPlatform))
    {
    case VersionMode::Platform::WINDOWS:
        m_bShow = evaluation ? m_bWindowsEvaluationShow : m_bWindowsNormalShow;
        break;
    case VersionMode::Platform::IOS:
        m_bShow = evaluation ? m_biOSEvaluationShow : m_biOSNormalShow;
        break;
    case VersionMode::Platform::ANDROID:
        m_bShow = evaluation ? m_bAndroidEvaluationShow : m_bAndroidNormalShow;
        break;
    // Without an earlier determination m_bShow is still false here, so SetVisibility then hides
    // the objects.
    default:
        break;
    }
}

void UIVersionVisibility::SetVisibility()
{
    for (const Ostrel::Handle<Ostrel::SceneObject>& obj : ControlledObjects)
    {
        if (Ostrel::SceneObject* target = obj.Get())
            SetObjectVisibility(target, m_bShow);
    }
}

// Uses obj without a null test, so callers check first, as SetVisibility does with each handle.
void UIVersionVisibility::SetObjectVisibility(Ostrel::SceneObject* obj, bool bVisible)
{
    obj->SetActive(bVisible);
    obj->SetLayer(bVisible ? VisibleLayer : HiddenLayer);
}
