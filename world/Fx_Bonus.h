// Fx_Bonus: tries out a staged bonus effect from the keyboard, without any
// script or the effect manager. The start key shows the background
// sequence and then, direction after direction, a missile and an effect of
// a random quality colour (child scene objects named after the quality);
// the reset key hides everything again and restores the directions'
// positions. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector3.h"

#include <array>
#include <string>
#include <vector>

enum class SubFxDirection : int
{
    Left = 0,
    TopLeft = 1,
    TopRight = 2,
    Right = 3,
    Bottom = 4,
};

enum class SubFxQuality : int
{
    White = 0,
    Blue = 1,
    Yellow = 2,
    Green = 3,
    Purple = 4,
};

class Fx_Bonus : public Ostrel::Behaviour
{
public:
    static constexpr int kQualityCount = 5;

    Fx_Bonus() = default;

    // Shows the direction object and its missile and effect children of
    // the quality; a missing child is warned about, a direction without an
    // object shows nothing. std::out_of_range for a direction outside
    // directionObjs or a quality outside the five.
    void PlaySubFx(SubFxDirection dir, SubFxQuality quality);
    // Hides every direction's children and the directions, restores their
    // recorded positions and goes back to the background effect.
    void Reset();
    // An integer quality from 0 to 4.
    static SubFxQuality RandomQuality();

    Ostrel::KeyCode startKey = Ostrel::KeyCode::T;
    Ostrel::KeyCode resetKey = Ostrel::KeyCode::R;
    Ostrel::Handle<Ostrel::SceneObject> backGroundFx;
    Ostrel::Handle<Ostrel::SceneObject> fx1;
    float delay = 0.6f;
    std::vector<float> eachDirectionDelay{0.4f, 0.3f, 0.1f, 0.1f};
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> directionObjs;
    std::vector<Ostrel::Vector3> oriPositions;
    std::vector<SubFxDirection> order{SubFxDirection::Left, SubFxDirection::TopLeft, SubFxDirection::TopRight,
                                      SubFxDirection::Right, SubFxDirection::Bottom};
    std::array<std::string, kQualityCount> missleObjectName{"white_missile", "blue_missile", "yellow_missile",
                                                            "green_missile", "purple_missile"};
    std::array<std::string, kQualityCount> fxObjectName{"white", "blue", "yellow", "green", "purple"};

protected:
    void Start() override;
    void Update() override;

private:
    Ostrel::Routine Show();
    void DisableFxAll();
    Ostrel::SceneObject* DirectionObject(SubFxDirection dir) const;
};
