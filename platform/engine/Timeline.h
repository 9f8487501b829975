// Timelines: an asset of tracks, each active over a span of the timeline's
// time, and the player component that runs one. The player plays nothing
// that is heard or seen; its time moves on with game time in its update
// while it plays, and at the end it holds, loops or stops (its wrap mode).
// Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <string>
#include <vector>

namespace Ostrel
{

class TimelineTrack : public Asset
{
public:
    // Throws std::invalid_argument when end < start.
    TimelineTrack(std::string name, double start, double end);
    // A new engine-owned track (assets made at run time, like the
    // animator controllers).
    static TimelineTrack* Create(std::string name, double start, double end);
    double Start() const { return m_start; }
    double End() const { return m_end; }
    double Duration() const { return m_end - m_start; }
    bool Muted() const { return m_muted; }
    void SetMuted(bool muted) { m_muted = muted; }

private:
    double m_start;
    double m_end;
    bool m_muted = false;
};

class TimelineAsset : public Asset
{
public:
    explicit TimelineAsset(std::string name) : Asset(AssetKind::TimelineAsset, std::move(name)) {}
    static TimelineAsset* Create(std::string name);
    // The end of its last track (0 without tracks).
    double Duration() const;
    // Its tracks in order; a destroyed track is skipped.
    int OutputTrackCount() const;
    // Null for an index outside the tracks.
    TimelineTrack* GetOutputTrack(int index) const;
    void AddTrack(TimelineTrack* track);

private:
    std::vector<TimelineTrack*> Live() const;
    std::vector<Handle<TimelineTrack>> m_tracks;
};

enum class TimelineWrapMode
{
    Hold = 0,
    Loop = 1,
    None = 2,
};

enum class TimelinePlayState
{
    Paused = 0,
    Playing = 1,
};

class TimelinePlayer : public Behaviour
{
public:
    TimelinePlayer() = default;
    TimelineAsset* Asset() const { return m_asset.Get(); }
    // A new asset starts at time 0, stopped.
    void SetAsset(TimelineAsset* asset);
    double GetTime() const { return m_time; }
    // Clamped into 0 .. duration.
    void SetTime(double time);
    // The asset's duration; 0 without one.
    double Duration() const;
    TimelinePlayState State() const { return m_state; }
    TimelineWrapMode WrapMode() const { return m_wrapMode; }
    void SetWrapMode(TimelineWrapMode mode) { m_wrapMode = mode; }
    // Plays from where it is (without an asset: stays paused).
    void Play();
    void Pause();
    void Resume() { Play(); }
    // Back to time 0, paused.
    void Stop();
    // Times the asset was evaluated (by Evaluate and by each playing update).
    int EvaluationCount() const { return m_evaluations; }
    void Evaluate() { ++m_evaluations; }

protected:
    void Update() override;

private:
    Handle<TimelineAsset> m_asset;
    double m_time = 0.0;
    TimelinePlayState m_state = TimelinePlayState::Paused;
    TimelineWrapMode m_wrapMode = TimelineWrapMode::Hold;
    int m_evaluations = 0;
};

} // namespace Ostrel
