// The bonus effect's key handling, its show routine and its reset.
#include "world/Fx_Bonus.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace
{

// Indexed by the numeric direction, so the order has to follow the enum. The names serve only the
// log texts.
constexpr std::array<std::string_view, 5> kDirectionNames{"Left", "TopLeft", "TopRight", "Right", "Bottom"};
constexpr std::array<std::string_view, Fx_Bonus::kQualityCount> kQualityNames{"White", "Blue", "Yellow",
                                                                              "Green", "Purple"};

std::string_view NameOf(SubFxDirection dir)
{
    const auto index = static_cast<std::size_t>(dir);
    // A negative direction becomes a huge index in the cast, so this one comparison covers both
    // ends and gives "?".
    return index < kDirectionNames.size() ? kDirectionNames[index] : std::string_view("?");
}

// The child of obj named name, or null.
Ostrel::SceneObject* Child(Ostrel::SceneObject& obj, const std::string& name)
{
    Ostrel::Transform* found = obj.GetTransform()->Find(name);
    return found != nullptr ? found->GetSceneObject() : nullptr;
}

void SetActiveWhenSet(Ostrel::SceneObject* obj, bool active)
{
    if (obj != nullptr)
        obj->SetActive(active);
}

} // namespace

SubFxQuality Fx_Bonus::RandomQuality()
{
    return static_cast<SubFxQuality>(Ostrel::Random::Range(0, kQualityCount));
}

// A direction outside the list throws, while an empty slot inside it returns null. With four
// entries, direction 3 is accepted and 4 throws.
Ostrel::SceneObject* Fx_Bonus::DirectionObject(SubFxDirection dir) const
{
    const auto index = static_cast<std::size_t>(dir);
    if (index >= directionObjs.size())
        throw std::out_of_range("Fx_Bonus: direction " + std::to_string(static_cast<int>(dir)) +
                                " outside directionObjs");
    return directionObjs[index].Get();
}

void Fx_Bonus::Start()
{
    // Kept parallel to directionObjs, with zero for empty slots, so that the reset can find each
    // start position by the same index.
    oriPositions.assign(directionObjs.size(), Ostrel::Vector3::Zero());
    for (std::size_t k = 0; k < directionObjs.size(); ++k)
        if (const Ostrel::SceneObject* obj = directionObjs[k].Get())
            oriPositions[k] = obj->GetTransform()->LocalPosition();
    SetActiveWhenSet(backGroundFx.Get(), true);
}

void Fx_Bonus::Update()
{
    if (Ostrel::Input::GetKeyDown(startKey))
        StartRoutine(Show());
    if (Ostrel::Input::GetKeyDown(resetKey))
        Reset();
}

// Runs as a routine across frames. With a delay of 1, an order of three and direction delays of
// 0.2 and 0.2, the parts play at about 1.0, 1.2 and 1.4 seconds.
Ostrel::Routine Fx_Bonus::Show()
{
    SetActiveWhenSet(fx1.Get(), true);
    SetActiveWhenSet(backGroundFx.Get(), false);
    co_yield Ostrel::WaitSeconds{delay};
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        PlaySubFx(order[i], RandomQuality());
        // When the delay list is shorter than the order, the remaining directions follow without a
        // wait.
        if (i < eachDirectionDelay.size())
            co_yield Ostrel::WaitSeconds{eachDirectionDelay[i]};
    }
}

void Fx_Bonus::PlaySubFx(SubFxDirection dir, SubFxQuality quality)
{
    const auto q = static_cast<std::size_t>(quality);
    // Checked before any object is touched, so a bad quality throws without leaving a half-shown
    // direction.
    if (q >= missleObjectName.size())
        throw std::out_of_range("Fx_Bonus: quality " + std::to_string(static_cast<int>(quality)) +
                                " outside the qualities");
    Ostrel::SceneObject* obj = DirectionObject(dir);
    if (obj == nullptr)
        return;
    obj->SetActive(true);
    const std::string names = std::string(NameOf(dir)) + "   " + std::string(kQualityNames[q]);
    // The missile and the effect are looked up independently: if one child is missing, a warning
    // is logged and the other is still shown.
    if (Ostrel::SceneObject* missile = Child(*obj, missleObjectName[q]))
        missile->SetActive(true);
    else
        Ostrel::EngineLog::LogWarning("can't find missle " + names);
    if (Ostrel::SceneObject* effect = Child(*obj, fxObjectName[q]))
        effect->SetActive(true);
    else
        Ostrel::EngineLog::LogWarning("can't find " + names);
}

void Fx_Bonus::Reset()
{
    DisableFxAll();
}

void Fx_Bonus::DisableFxAll()
{
    for (std::size_t k = 0; k < directionObjs.size(); ++k)
    {
        Ostrel::SceneObject* obj = directionObjs[k].Get();
        if (obj == nullptr)
            continue;
        // All qualities are switched off, not just the last one shown, because the random choice
        // is not stored. Otherwise an old quality would reappear beside the new one when its
        // parent is activated again.
        for (int q = 0; q < kQualityCount; ++q)
        {
            SetActiveWhenSet(Child(*obj, missleObjectName[static_cast<std::size_t>(q)]), false);
            SetActiveWhenSet(Child(*obj, fxObjectName[static_cast<std::size_t>(q)]), false);
        }
        // Start fixes the number of stored positions; a direction added later has none and stays
        // where it is.
        if (k < oriPositions.size())
            obj->GetTransform()->SetLocalPosition(oriPositions[k]);
        obj->SetActive(false);
    }
    // Background on and fx1 off is the reverse of the first step of Show, so the routine can be
    // started again from here.
    SetActiveWhenSet(backGroundFx.Get(), true);
    SetActiveWhenSet(fx1.Get(), false);
}
