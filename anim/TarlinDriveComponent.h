// The drive of the tween library: a component that calls its updaters every
// frame (scaled and unscaled time), every fixed step and from a routine
// resumed every frame, each step time multiplied by TimeOffset; and the one
// shared drive, "[ TarlinAnimationDrive ]", kept across scene loads.
//
// Updaters sit in one list per kind. An updater removed while its list runs
// is not called later in that pass; one added while it runs is first called
// in the next pass. Adding and removing take constant time and, once a
// list's storage has grown, allocate nothing.
#pragma once

#include "anim/TarlinTweenTypes.h"
#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <cstddef>
#include <vector>

namespace TarlinAnimation::Core
{

class DriveUpdaterList;

// What a drive calls with the step time. An updater sits in at most one
// list at a time; its destructor takes it out.
class DriveUpdater
{
public:
    DriveUpdater() = default;
    DriveUpdater(const DriveUpdater&) = delete;
    DriveUpdater& operator=(const DriveUpdater&) = delete;
    virtual void OnDrive(float deltaTime) = 0;
    bool IsInDrive() const { return m_list != nullptr; }

protected:
    ~DriveUpdater() { LeaveDrive(); }
    void LeaveDrive();

private:
    friend class DriveUpdaterList;
    DriveUpdaterList* m_list = nullptr;
    std::size_t m_index = 0;
};

class DriveUpdaterList
{
public:
    DriveUpdaterList() = default;
    DriveUpdaterList(const DriveUpdaterList&) = delete;
    DriveUpdaterList& operator=(const DriveUpdaterList&) = delete;
    // The updaters still listed are left out of every list.
    ~DriveUpdaterList();

    // An updater listed elsewhere moves here; one listed here stays once.
    void Add(DriveUpdater& updater);
    // Nothing when the updater is not listed here.
    void Remove(DriveUpdater& updater);
    void Invoke(float deltaTime);
    std::size_t Count() const { return m_entries.size() - m_holes; }

private:
    void Compact();

    std::vector<DriveUpdater*> m_entries;
    std::size_t m_holes = 0;
    int m_running = 0;
};

class TarlinDriveComponent : public Ostrel::Behaviour
{
public:
    TarlinDriveComponent() = default;

    // Lists updater under type; other types are ignored.
    void AddDriveAction(DriveUpdater& updater, UpdaterTypeEnum type);
    void RemoveDriveAction(DriveUpdater& updater, UpdaterTypeEnum type);
    // Updaters listed under type (0 for other types).
    std::size_t DriveActionCount(UpdaterTypeEnum type) const;

    float TimeOffset = 1.0f;

    // A standalone drive on a new scene object "[ TarlinAnimationDrive ]"
    // kept across scene loads.
    static TarlinDriveComponent* CreateDriveComponent();

protected:
    void FixedUpdate() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;

private:
    DriveUpdaterList* ListOf(UpdaterTypeEnum type);
    Ostrel::Routine DriveRoutine();

    DriveUpdaterList _updateDrive;
    DriveUpdaterList _fixedUpdateDrive;
    DriveUpdaterList _enumeratorDrive;
    DriveUpdaterList _unscaledUpdateDrive;
};

// The shared drive.
class TarlinDriveComponentSinge final : public TarlinDriveComponent
{
public:
    // The first call destroys every drive of this kind still alive and
    // makes the shared one; later calls return it, null once it was
    // destroyed.
    static TarlinDriveComponentSinge* Instance();
    // Forgets the shared drive, as at start-up (tests, after an engine
    // reset).
    static void ResetInstance();

private:
    static inline Ostrel::Handle<TarlinDriveComponentSinge> s_instance;
    static inline bool s_made = false;
};

} // namespace TarlinAnimation::Core

KT_HOST_TYPE(TarlinAnimation::Core::TarlinDriveComponent);
