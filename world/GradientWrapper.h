// GradientWrapper: holds one engine colour gradient for the beams' colour
// animation, with key records of its own for setting it and a deep copy.
#pragma once

#include "platform/engine/Color.h"
#include "platform/engine/Gradient.h"

#include <memory>
#include <vector>

class GradientWrapper
{
public:
    struct ColorKey
    {
        Ostrel::Color color;
        float time = 0.0f;
    };
    struct AlphaKey
    {
        float alpha = 1.0f;
        float time = 0.0f;
    };

    GradientWrapper() : _gradient(std::make_shared<Ostrel::Gradient>()) {}
    explicit GradientWrapper(const Ostrel::Gradient& gradient)
        : _gradient(std::make_shared<Ostrel::Gradient>(gradient))
    {
    }

    // White without a gradient.
    Ostrel::Color Evaluate(float time) const
    {
        return _gradient ? _gradient->Evaluate(time) : Ostrel::Color::White();
    }
    // More than eight keys of a kind throws std::invalid_argument.
    void SetKeys(const std::vector<ColorKey>& colorKeys, const std::vector<AlphaKey>& alphaKeys);
    GradientWrapper Clone() const;

    // The gradient held, or null.
    const Ostrel::Gradient* GradientData() const { return _gradient.get(); }
    // Keeps a copy of gradient, or none for null.
    void SetGradientData(const Ostrel::Gradient* gradient);

private:
    std::shared_ptr<Ostrel::Gradient> _gradient;
};
