// The layer table check.
#include "anim/LayerHelper.h"

#include "platform/engine/LayerMask.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace OstrelAssist
{

namespace
{

// Compares a fixed table of layer names and numbers with the engine's own layer settings, in both
// directions. Check first looks up the table's names in the engine, then walks the engine's
// numbers and looks for their names in the table. The first mismatch ends the check with an
// exception; a plain return means that none was found.
struct CheckedLayer
{
    std::string_view name;
    int value;
};

// The engine's names of the client's layers, in the order they are checked
// ("UI_Forever" 13 is not among them).
constexpr CheckedLayer kCheckedLayers[] = {
    {"Default", 0},   {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5},
    {"UI_Model", 8},  {"FX", 10},           {"Player", 9},         {"Cook", 11}, {"Decorate", 12},
    {"Invisible", 31}};

} // namespace

void LayerHelper::Check()
{
    for (const CheckedLayer& layer : kCheckedLayers)
    {
        const std::string name(layer.name);
        const int engineValue = Ostrel::LayerMask::NameToLayer(name);
        // Tested before the comparison below, because a negative result differs from the table's
        // numbers too and would be reported as a wrong value.
        if (engineValue < 0)
            throw std::runtime_error("Layer '" + name + "'(" + std::to_string(layer.value) +
                                     ") is not defined in Ostrel project setting");
        if (engineValue != layer.value)
            throw std::runtime_error("Layer '" + name + "' has value " + std::to_string(layer.value) +
                                     ", which is difference from Ostrel project setting value " +
                                     std::to_string(engineValue));
    }
    // Stops one short of kLayerCount, so the engine's last layer number is not looked at in this
    // pass.
    for (int number = 0; number < Ostrel::LayerMask::kLayerCount - 1; ++number)
    {
        const std::string name = Ostrel::LayerMask::LayerToName(number);
        // A number without a name is not a mismatch.
        if (name.empty())
            continue;
        const bool checked = std::any_of(std::begin(kCheckedLayers), std::end(kCheckedLayers),
                                         [&name](const CheckedLayer& layer) { return layer.name == name; });
        if (!checked)
            throw std::runtime_error("Layer '" + name +
                                     "' exists in Ostrel project setting, but not checked");
    }
}

} // namespace OstrelAssist
