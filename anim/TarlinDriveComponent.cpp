// The drive component, its updater lists and the shared drive.
#include "anim/TarlinDriveComponent.h"

#include "platform/engine/Object.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace TarlinAnimation::Core
{

namespace
{

// Passes scaled step times to registered updaters from the frame, fixed-step and routine
// callbacks. Each updater records its list and its index there, so it can be removed without a
// search. A list being walked only leaves holes on removal and closes them when its outermost pass
// ends. The shared drive is created on first request and is not recreated after its destruction
// until ResetInstance is called.
constexpr const char* kDriveName = "[ TarlinAnimationDrive ]";

} // namespace

void DriveUpdater::LeaveDrive()
{
    if (m_list != nullptr)
        m_list->Remove(*this);
}

DriveUpdaterList::~DriveUpdaterList()
{
    for (DriveUpdater* updater : m_entries)
    {
        // Clears the back pointer, so an updater that outlives the list does not reach into it
        // from its own destructor.
        if (updater != nullptr)
            updater->m_list = nullptr;
    }
}

void DriveUpdaterList::Add(DriveUpdater& updater)
{
    if (updater.m_list == this)
        return;
    // Must precede the new index, because the old list finds the entry through m_index.
    if (updater.m_list != nullptr)
        updater.m_list->Remove(updater);
    updater.m_list = this;
    updater.m_index = m_entries.size();
    m_entries.push_back(&updater);
}

void DriveUpdaterList::Remove(DriveUpdater& updater)
{
    if (updater.m_list != this)
        return;
    const std::size_t index = updater.m_index;
    updater.m_list = nullptr;
    if (m_running > 0)
    {
        // The pass walks by index: leave a hole, closed after the pass.
        m_entries[index] = nullptr;
        ++m_holes;
        return;
    }
    // The last entry fills the gap: removing A from A, B, C leaves C, B with C at index 0. Call
    // order is therefore not kept. Removing the last entry itself also works, as it is overwritten
    // with itself and popped.
    DriveUpdater* last = m_entries.back();
    m_entries[index] = last;
    last->m_index = index;
    m_entries.pop_back();
}

void DriveUpdaterList::Invoke(float deltaTime)
{
    // Updaters added during the pass stand past count.
    const std::size_t count = m_entries.size();
    // A counter rather than a flag, since an updater may start a nested pass; only the outermost
    // one may compact, or indexes would shift under the others.
    ++m_running;
    // Walks by index because an Add during the pass may reallocate the storage. The vector never
    // shrinks during a pass, so i stays in range.
    for (std::size_t i = 0; i < count; ++i)
    {
        if (DriveUpdater* updater = m_entries[i])
            updater->OnDrive(deltaTime);
    }
    --m_running;
    if (m_running == 0 && m_holes > 0)
        Compact();
}

void DriveUpdaterList::Compact()
{
    std::size_t kept = 0;
    for (DriveUpdater* updater : m_entries)
    {
        if (updater == nullptr)
            continue;
        // Indexes follow the move: A, hole, C becomes A, C with C at index 1. The write position
        // never passes the read position, and order is kept.
        updater->m_index = kept;
        m_entries[kept++] = updater;
    }
    m_entries.resize(kept);
    m_holes = 0;
}

DriveUpdaterList* TarlinDriveComponent::ListOf(UpdaterTypeEnum type)
{
    switch (type)
    {
    case UpdaterTypeEnum::Update:
        return &_updateDrive;
    case UpdaterTypeEnum::FixedUpdate:
        return &_fixedUpdateDrive;
    case UpdaterTypeEnum::Coroutine:
        return &_enumeratorDrive;
    case UpdaterTypeEnum::UnscaledUpdate:
        return &_unscaledUpdateDrive;
    }
    return nullptr;
}

void TarlinDriveComponent::AddDriveAction(DriveUpdater& updater, UpdaterTypeEnum type)
{
    if (DriveUpdaterList* list = ListOf(type))
        list->Add(updater);
}

void TarlinDriveComponent::RemoveDriveAction(DriveUpdater& updater, UpdaterTypeEnum type)
{
    if (DriveUpdaterList* list = ListOf(type))
        list->Remove(updater);
}

std::size_t TarlinDriveComponent::DriveActionCount(UpdaterTypeEnum type) const
{
    DriveUpdaterList* list = const_cast<TarlinDriveComponent*>(this)->ListOf(type);
    return list != nullptr ? list->Count() : 0;
}

void TarlinDriveComponent::Update()
{
    // With a step of 0.02 and TimeOffset 2, updaters receive 0.04. TimeOffset applies to unscaled
    // time as well.
    _updateDrive.Invoke(Ostrel::Time::DeltaTime() * TimeOffset);
    _unscaledUpdateDrive.Invoke(Ostrel::Time::UnscaledDeltaTime() * TimeOffset);
}

void TarlinDriveComponent::FixedUpdate()
{
    _fixedUpdateDrive.Invoke(Ostrel::Time::FixedDeltaTime() * TimeOffset);
}

void TarlinDriveComponent::OnEnable()
{
    // Paired with the stop in OnDisable, which ends the endless loop and keeps re-enabling from
    // running two routines.
    StartRoutine(DriveRoutine());
}

void TarlinDriveComponent::OnDisable(Ostrel::DisableReason /*reason*/)
{
    StopAllRoutines();
}

Ostrel::Routine TarlinDriveComponent::DriveRoutine()
{
    for (;;)
    {
        // Waits before the first call, so enabling does not itself drive the updaters.
        co_yield Ostrel::NextFrame{};
        _enumeratorDrive.Invoke(Ostrel::Time::DeltaTime() * TimeOffset);
    }
}

TarlinDriveComponent* TarlinDriveComponent::CreateDriveComponent()
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(kDriveName);
    Ostrel::Scenes::DontDestroyOnLoad(obj);
    return obj->AddComponent<TarlinDriveComponent>();
}

TarlinDriveComponentSinge* TarlinDriveComponentSinge::Instance()
{
    if (TarlinDriveComponentSinge* live = s_instance.Get())
        return live;
    // Distinguishes a drive that was destroyed from one never made.
    if (s_made)
        return nullptr;
    for (TarlinDriveComponentSinge* old : Ostrel::Object::FindAllObjectsOfType<TarlinDriveComponentSinge>())
        Ostrel::Object::DestroyImmediate(old);
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(kDriveName);
    Ostrel::Scenes::DontDestroyOnLoad(obj);
    s_instance = obj->AddComponent<TarlinDriveComponentSinge>();
    s_made = true;
    return s_instance.Get();
}

void TarlinDriveComponentSinge::ResetInstance()
{
    // Destroys nothing; a drive still alive is removed by the sweep in the next Instance call.
    s_instance = nullptr;
    s_made = false;
}

} // namespace TarlinAnimation::Core
