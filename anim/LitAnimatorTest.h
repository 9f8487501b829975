// LitAnimatorTest: a tools component that drives an engine animator and a
// light-weight animator side by side, for comparing them. Every frame it
// sets the application's target frame rate; a mouse press (and a release)
// at most 0.8 of the screen height up resets the button triggers and sets
// "Pressed" (on release "Normal") on both; its immediate-mode panel has a
// button per trigger name (top row) and per bool name (second row, white
// when on, green when off), each a tenth of the screen wide and high.
#pragma once

#include "anim/LitAnimator.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <string>
#include <vector>

class LitAnimatorTest : public Ostrel::Behaviour
{
public:
    int frameRate = 25;
    int targetFrameRate = 25;
    // Taken from the component's own scene object when unset.
    Ostrel::Handle<Ostrel::Animator> ator;
    Ostrel::Handle<LitAnimator> lator;
    std::vector<std::string> triggerNames;
    std::vector<std::string> boolNames;
    std::vector<bool> boolValues;
    // Kept; the panel does not show them.
    std::vector<std::string> floatNames;
    std::vector<float> floatValues;
    std::vector<std::string> intNames;
    std::vector<int> intValues;

protected:
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void Update() override;

private:
    void DrawPanel();
    void ButtonTrigger(const std::string& trigger);
    void SetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
};
