// The timeline's tracks and the player's clock.
#include "platform/engine/Timeline.h"

#include "platform/engine/AssetStore.h"
#include "platform/engine/Time.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Ostrel
{

// A timeline asset refers to its tracks by handle and takes its length from those still alive. The
// player holds a handle to one asset and moves its own time by the game delta in Update while
// playing. At the end the wrap mode decides whether it holds, loops or stops.
TimelineTrack::TimelineTrack(std::string name, double start, double end)
    : Asset(AssetKind::TimelineTrack, std::move(name)), m_start(start), m_end(end)
{
    // The negated test also refuses NaN; a track of zero length is allowed.
    if (!(end >= start))
        throw std::invalid_argument("TimelineTrack: the end lies before the start");
}

TimelineTrack* TimelineTrack::Create(std::string name, double start, double end)
{
    return AssetStore::Instance().Adopt(std::make_unique<TimelineTrack>(std::move(name), start, end));
}

TimelineAsset* TimelineAsset::Create(std::string name)
{
    return AssetStore::Instance().Adopt(std::make_unique<TimelineAsset>(std::move(name)));
}

// Tracks whose handle no longer resolves are left out, so later tracks move down an index.
std::vector<TimelineTrack*> TimelineAsset::Live() const
{
    std::vector<TimelineTrack*> tracks;
    for (const Handle<TimelineTrack>& track : m_tracks)
    {
        if (track.Get() != nullptr)
            tracks.push_back(track.Get());
    }
    return tracks;
}

double TimelineAsset::Duration() const
{
    // Starting from 0 keeps the duration from being negative, which the clamp in SetTime relies
    // on.
    double end = 0.0;
    for (const TimelineTrack* track : Live())
        end = std::max(end, track->End());
    return end;
}

int TimelineAsset::OutputTrackCount() const
{
    return static_cast<int>(Live().size());
}

TimelineTrack* TimelineAsset::GetOutputTrack(int index) const
{
    const std::vector<TimelineTrack*> tracks = Live();
    return index >= 0 && index < static_cast<int>(tracks.size()) ? tracks[static_cast<std::size_t>(index)]
                                                                 : nullptr;
}

void TimelineAsset::AddTrack(TimelineTrack* track)
{
    if (track != nullptr)
        m_tracks.emplace_back(track);
}

// Always rewinds and pauses, so Play has to be called after it.
void TimelinePlayer::SetAsset(TimelineAsset* asset)
{
    m_asset = Handle<TimelineAsset>(asset);
    m_time = 0.0;
    m_state = TimelinePlayState::Paused;
}

double TimelinePlayer::Duration() const
{
    const TimelineAsset* asset = m_asset.Get();
    return asset != nullptr ? asset->Duration() : 0.0;
}

void TimelinePlayer::SetTime(double time)
{
    // A time that is not finite becomes 0. Without an asset the duration is 0, and so is the time.
    m_time = std::clamp(std::isfinite(time) ? time : 0.0, 0.0, Duration());
}

void TimelinePlayer::Play()
{
    if (m_asset.Get() != nullptr)
        m_state = TimelinePlayState::Playing;
}

void TimelinePlayer::Pause()
{
    m_state = TimelinePlayState::Paused;
}

void TimelinePlayer::Stop()
{
    m_time = 0.0;
    m_state = TimelinePlayState::Paused;
}

void TimelinePlayer::Update()
{
    if (m_state != TimelinePlayState::Playing)
        return;
    // The asset can go away during play, as the handle does not keep it alive.
    if (m_asset.Get() == nullptr)
    {
        Stop();
        return;
    }
    const double duration = Duration();
    m_time += Time::DeltaTime();
    if (m_time >= duration)
    {
        switch (m_wrapMode)
        {
        case TimelineWrapMode::Hold:
            // The state stays Playing, so each later update comes back here and evaluates at the
            // end again.
            m_time = duration;
            break;
        case TimelineWrapMode::Loop:
            // The overshoot is kept: time 5.5 in a duration of 2 becomes 1.5. Zero is handled
            // apart because fmod by 0 gives NaN.
            m_time = duration > 0.0 ? std::fmod(m_time, duration) : 0.0;
            break;
        case TimelineWrapMode::None:
            Stop();
            // Returns without evaluating at the rewound time.
            return;
        }
    }
    Evaluate();
}

} // namespace Ostrel
