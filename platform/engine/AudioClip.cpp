// Audio clips, mixers and their groups.
#include "platform/engine/AudioClip.h"

namespace Ostrel
{

namespace
{

// Builds a mixer's groups from a list of paths and finds them again by path. The mixer owns the
// groups through unique pointers and hands out raw ones, which must not outlive it. Each group
// points back to its mixer.
std::string LastPart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The base is initialised before the members, so LastPart reads path before it is moved into
// m_path.
AudioMixerGroup::AudioMixerGroup(AudioMixer* mixer, std::string path)
    : OwnedObject(LastPart(path)), m_mixer(mixer), m_path(std::move(path))
{
}

AudioMixer::AudioMixer(std::string name, const std::vector<std::string>& groupPaths)
    : Asset(AssetKind::AudioMixer, std::move(name))
{
    m_groups.reserve(groupPaths.size());
    for (const std::string& path : groupPaths)
        m_groups.push_back(std::make_unique<AudioMixerGroup>(this, path));
}

AudioMixer::~AudioMixer() = default;

std::vector<AudioMixerGroup*> AudioMixer::Groups() const
{
    std::vector<AudioMixerGroup*> groups;
    groups.reserve(m_groups.size());
    for (const auto& group : m_groups)
        groups.push_back(group.get());
    return groups;
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view subPath) const
{
    std::vector<AudioMixerGroup*> found;
    for (const auto& group : m_groups)
    {
        const std::string_view path = group->Path();
        // The size test comes before path[subPath.size()], so that character is read only when one
        // follows the prefix. In "Mastering" index 6 holds 'i', not a slash, so "Master" fails.
        if (subPath.empty() ||
            (path.starts_with(subPath) && (path.size() == subPath.size() || path[subPath.size()] == '/')))
            found.push_back(group.get());
    }
    return found;
}

} // namespace Ostrel
