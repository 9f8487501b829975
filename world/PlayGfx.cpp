// Playing an effect of the effect manager on a template's object.
#include "world/PlayGfx.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/RendererView.h"
#include "util/StringCacheByChars.h"
#include "util/StringUtility.h"
#include "world/FxCacheMan.h"

namespace OstrelAssist
{

namespace
{

// Runs one effect at a time for a scene object: Play drops the held effect, requests another,
// parents it here and hooks its begin and end events. The held handle is cleared by Stop or by the
// effect's own end event, so isPlaying follows it. The callbacks and the delayed routine hold a
// handle instead of this, so they do nothing once the component is gone.
Ostrel::Routine PlayLater(Ostrel::Handle<PlayGfx> self)
{
    co_yield Ostrel::WaitSeconds{0.5f};
    if (PlayGfx* live = self.Get())
        live->Play();
}

} // namespace

void PlayGfx::Awake()
{
    // An unset path is skipped here, and Play then requests with the text TextOrEmpty makes of it.
    if (m_GfxPath)
        m_GfxPath = StringCacheByChars::AddUniqueString(MakeKTString(StringUtility::UnifyPath(*m_GfxPath)));
}

void PlayGfx::OnEnable()
{
    if (m_PlayOnStart)
        Play();
}

FxOne* PlayGfx::Play()
{
    Stop();
    FxOne* fxone = FxCacheMan::Instance()->RequestFx(TextOrEmpty(m_GfxPath), -1);
    // Stored before Play2, so that a callback raised while the effect starts already finds it; a
    // refusal leaves the handle null.
    m_fxOne = fxone;
    if (fxone == nullptr)
        return nullptr;
    Ostrel::SceneObject* fxObj = fxone->GetSceneObject();
    fxObj->GetTransform()->SetParent(GetTransform(), false);
    fxObj->SetLayer(GetSceneObject()->Layer());
    const Ostrel::Handle<PlayGfx> self(this);
    m_beginPlayHandler = fxone->AddBeginPlayEventHander(
        [self](Ostrel::SceneObject*)
        {
            if (PlayGfx* live = self.Get())
                live->OnBeginPlay();
        });
    fxone->AddEndHandler(
        [self](FxOne* sender, bool)
        {
            if (PlayGfx* live = self.Get())
                live->OnLifeEnd(sender);
        });
    fxone->Play2(m_Duration, FxCacheMan::lodLevel(), 0);
    // Read again through the handle, because the end handler may have cleared it during Play2.
    return m_fxOne.Get();
}

void PlayGfx::Stop()
{
    FxOne* fxone = m_fxOne.Get();
    if (fxone == nullptr)
        return;
    // Unhooked before the stop, so this effect can no longer trigger OnBeginPlay here.
    fxone->RemoveBeginPlayEventHander(m_beginPlayHandler);
    fxone->Stop();
    m_fxOne = nullptr;
}

void PlayGfx::ContextMenu_Play()
{
    StartRoutine(PlayLater(Ostrel::Handle<PlayGfx>(this)));
}

void PlayGfx::OnBeginPlay()
{
    // The handler removes itself at its first call, so one play refreshes the view once.
    if (FxOne* fxone = m_fxOne.Get())
        fxone->RemoveBeginPlayEventHander(m_beginPlayHandler);
    if (auto* view = GetSceneObject()->GetComponent<Ostrel::UI::RendererView>())
        view->Refresh();
}

void PlayGfx::OnLifeEnd(const FxOne* sender)
{
    // A late end of an earlier effect must not clear the handle of a newer one, hence the
    // comparison with the sender.
    if (m_fxOne.Get() == sender)
        m_fxOne = nullptr;
}

} // namespace OstrelAssist

using OstrelAssist::PlayGfx;

KT_BIND_CLASS(PlayGfx, Ostrel::Behaviour, "OstrelAssist.PlayGfx", true,
              LuaBind::Method<&PlayGfx::Play>("Play"), LuaBind::Method<&PlayGfx::Stop>("Stop"),
              LuaBind::Method<&PlayGfx::isPlaying>("isPlaying"),
              LuaBind::Method<&PlayGfx::ContextMenu_Play>("ContextMenu_Play"),
              LuaBind::Property<&PlayGfx::GfxPath, &PlayGfx::SetGfxPath>("GfxPath"),
              LuaBind::Property<&PlayGfx::Duration, &PlayGfx::SetDuration>("Duration"),
              LuaBind::Property<&PlayGfx::PlayOnStart, &PlayGfx::SetPlayOnStart>("PlayOnStart"),
              LuaBind::Property<&PlayGfx::fxOne, nullptr>("fxOne"));
