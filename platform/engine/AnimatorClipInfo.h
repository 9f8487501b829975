// AnimatorClipInfo: a clip an animator's state plays and its weight in the
// layer's blend (nothing blends here: the one clip of a state has weight 1).
#pragma once

namespace Ostrel
{

class AnimationClip;

struct AnimatorClipInfo
{
    AnimationClip* clip = nullptr;
    float weight = 0.0f;
};

} // namespace Ostrel
