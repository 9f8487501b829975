// The kept renderers' checks, the sorting layers and the listener's global
// settings.
#include "platform/engine/SceneRenderers.h"

#include <algorithm>
#include <stdexcept>

namespace Ostrel
{

namespace
{

std::vector<std::string>& SortingLayerNames()
{
    // Built on first use. A name's index is its id, so entries must never be reordered or removed
    // from the middle.
    static std::vector<std::string> names = {"Default"};
    return names;
}

float s_listenerVolume = 1.0f;
bool s_listenerPaused = false;

} // namespace

void LineRenderer::SetPositionCount(int count)
{
    // Checked before the resize, so a refused count leaves the points as they were.
    if (count > kMaxPositions)
        throw std::out_of_range("LineRenderer: more than " + std::to_string(kMaxPositions) + " points");
    // A count of -3 empties the line. Growing from 2 to 5 keeps the first two points.
    m_positions.resize(static_cast<std::size_t>(std::max(count, 0)));
}

Vector3 LineRenderer::GetPosition(int index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= PositionCount())
        throw std::out_of_range("LineRenderer: no point " + std::to_string(index));
    return m_positions[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPosition(int index, const Vector3& position)
{
    if (index < 0 || index >= PositionCount())
        throw std::out_of_range("LineRenderer: no point " + std::to_string(index));
    m_positions[static_cast<std::size_t>(index)] = position;
}

int SortingLayer::Add(const std::string& name)
{
    std::vector<std::string>& names = SortingLayerNames();
    const auto it = std::find(names.begin(), names.end(), name);
    // Adding a known name changes nothing, so "Default" gives 0. The first new name after a reset
    // gets 1.
    if (it != names.end())
        return static_cast<int>(it - names.begin());
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
}

int SortingLayer::NameToID(const std::string& name)
{
    const std::vector<std::string>& names = SortingLayerNames();
    const auto it = std::find(names.begin(), names.end(), name);
    // An unknown name gives the same 0 as "Default", so the result does not show whether the layer
    // exists.
    return it != names.end() ? static_cast<int>(it - names.begin()) : 0;
}

std::string SortingLayer::IDToName(int id)
{
    const std::vector<std::string>& names = SortingLayerNames();
    return id >= 0 && id < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(id)]
                                                          : std::string();
}

int SortingLayer::GetLayerValueFromName(const std::string& name)
{
    // Ids are given in order, so a layer's value is its id.
    return NameToID(name);
}

std::vector<std::string> SortingLayer::Names()
{
    // The caller gets a copy, so changing it does not affect the ids.
    return SortingLayerNames();
}

void SortingLayer::Reset()
{
    // Keeps entry 0, the default layer. Ids handed out earlier may name other layers once new ones
    // are added.
    SortingLayerNames().resize(1);
}

float AudioListener::Volume()
{
    return s_listenerVolume;
}

void AudioListener::SetVolume(float volume)
{
    // For example, 1.5 is stored as 1 and -0.2 as 0.
    s_listenerVolume = std::clamp(volume, 0.0f, 1.0f);
}

bool AudioListener::Pause()
{
    return s_listenerPaused;
}

void AudioListener::SetPause(bool paused)
{
    s_listenerPaused = paused;
}

void AudioListener::Reset()
{
    // These repeat the starting values at the top of the file and must change together with them.
    s_listenerVolume = 1.0f;
    s_listenerPaused = false;
}

} // namespace Ostrel
