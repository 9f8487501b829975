// PlayGfx: a component that object templates carry to play an effect of the
// effect manager on their scene object: the effect is requested by path as
// a stable one (priority -1), placed under this object with its layer and
// played for Duration at the global level of detail, on enable when
// PlayOnStart is set or on request. A new play stops the one before. When
// the effect really begins, a renderer view on this object is refreshed so
// that the effect takes the canvas's sorting and clipping. Main thread
// only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "util/NullableString.h"
#include "world/FxOne.h"

namespace OstrelAssist
{

class PlayGfx : public Ostrel::Behaviour
{
public:
    PlayGfx() = default;

    // Stops the held effect, then requests and plays a new one; the playing
    // instance, or null when the manager refuses (or it ended at once).
    FxOne* Play();
    // Stops the held effect (back to the manager's pool) and forgets it.
    void Stop();
    bool isPlaying() const { return m_fxOne.Get() != nullptr; }
    // Tools: plays after 0.5 s of game time.
    void ContextMenu_Play();

    const KTString& GfxPath() const { return m_GfxPath; }
    void SetGfxPath(KTString path) { m_GfxPath = std::move(path); }
    float Duration() const { return m_Duration; }
    void SetDuration(float duration) { m_Duration = duration; }
    bool PlayOnStart() const { return m_PlayOnStart; }
    void SetPlayOnStart(bool playOnStart) { m_PlayOnStart = playOnStart; }
    FxOne* fxOne() const { return m_fxOne.Get(); }

protected:
    // Unifies and interns the path.
    void Awake() override;
    void OnEnable() override;

private:
    void OnBeginPlay();
    void OnLifeEnd(const FxOne* sender);

    KTString m_GfxPath;
    float m_Duration = -1.0f;
    bool m_PlayOnStart = false;
    Ostrel::Handle<FxOne> m_fxOne;
    int m_beginPlayHandler = 0;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::PlayGfx);
