// The duration marker's template settings.
#include "world/FxDuration.h"

#include "luabridge/LuaBind.h"

#include <stdexcept>

// Applies the template's settings to one marker. The downcast is unchecked, so component must be
// an FxDuration. With no duration key the field keeps its default of 1; another spelling, such as
// "Duration", throws.
void FxDuration::Configure(Ostrel::Component& component,
                           const Ostrel::TemplateComponents::Properties& properties)
{
    auto& marker = static_cast<FxDuration&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key != "duration")
            throw std::invalid_argument("unknown FxDuration setting " + key);
        marker.duration = Ostrel::TemplateComponents::ToFloat(key, value);
    }
}

KT_BIND_CLASS(FxDuration, Ostrel::Behaviour, "FxDuration", false,
              LuaBind::Field<&FxDuration::duration>("duration"));
