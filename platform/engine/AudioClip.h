// Audio assets: a clip (its name and length; no samples are kept, nothing
// is ever heard) and a mixer with its groups, each named by its path from
// the master group ("Master", "Master/UI"). Clips and mixers come from
// asset bundles; a mixer owns its groups.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/OwnedObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel
{

class AudioClip : public Asset
{
public:
    AudioClip(std::string name, float length) : Asset(AssetKind::AudioClip, std::move(name)), m_length(length) {}
    // Seconds.
    float Length() const { return m_length; }

private:
    float m_length;
};

class AudioMixer;

// One group of a mixer; its name is the last part of its path.
class AudioMixerGroup : public OwnedObject
{
public:
    AudioMixerGroup(AudioMixer* mixer, std::string path);
    const std::string& Path() const { return m_path; }
    AudioMixer* Mixer() const { return m_mixer; }

private:
    AudioMixer* m_mixer;
    std::string m_path;
};

class AudioMixer : public Asset
{
public:
    AudioMixer(std::string name, const std::vector<std::string>& groupPaths);
    ~AudioMixer() override;

    // Every group, in the bundle's order.
    std::vector<AudioMixerGroup*> Groups() const;
    // The groups whose path is subPath or lies below it ("Master" finds
    // "Master" and "Master/UI", not "Mastering"), in the bundle's order; an
    // empty subPath finds every group.
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view subPath) const;

private:
    std::vector<std::unique_ptr<AudioMixerGroup>> m_groups;
};

} // namespace Ostrel
