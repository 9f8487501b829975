// The gradient holder of the beams' colour animation.
#include "world/GradientWrapper.h"

// Sets and copies the one gradient a wrapper holds. SetKeys turns the wrapper's key records into
// engine keys, while Clone goes through SetGradientData, which copies the engine object, so that
// setting keys on a clone leaves its source unchanged.
void GradientWrapper::SetKeys(const std::vector<ColorKey>& colorKeys, const std::vector<AlphaKey>& alphaKeys)
{
    std::vector<Ostrel::GradientColorKey> colors;
    for (const ColorKey& key : colorKeys)
        colors.push_back({key.color, key.time});
    std::vector<Ostrel::GradientAlphaKey> alphas;
    for (const AlphaKey& key : alphaKeys)
        alphas.push_back({key.alpha, key.time});
    // A wrapper emptied by SetGradientData(nullptr) gets a gradient again here.
    if (!_gradient)
        _gradient = std::make_shared<Ostrel::Gradient>();
    _gradient->SetKeys(std::move(colors), std::move(alphas));
}

GradientWrapper GradientWrapper::Clone() const
{
    GradientWrapper copy;
    copy.SetGradientData(_gradient.get());
    return copy;
}

void GradientWrapper::SetGradientData(const Ostrel::Gradient* gradient)
{
    _gradient = gradient != nullptr ? std::make_shared<Ostrel::Gradient>(*gradient) : nullptr;
}
