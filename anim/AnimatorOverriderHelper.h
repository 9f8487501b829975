// AnimatorOverriderHelper: cloning of models whose engine animator plays an
// override controller. The clone gets an override controller of its own
// (the same base, the same clip overrides), so that overrides changed on
// the clone do not reach the other users of the shared one.
#pragma once

namespace Ostrel
{
class SceneObject;
}

class AnimatorOverriderHelper
{
public:
    // The clone (a root of the active scene), or null for a null or
    // destroyed model.
    static Ostrel::SceneObject* CloneModel(const Ostrel::SceneObject* model);
};
