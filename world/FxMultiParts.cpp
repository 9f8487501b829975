// The hang-point effect list's template settings.
#include "world/FxMultiParts.h"

#include "luabridge/LuaBind.h"

#include <sstream>
#include <stdexcept>

// Turns the "hangToInfos" text into a list of path and point pairs that scripts read through the
// bound classes. An unknown key or a record without a bar throws, and the records parsed before it
// stay in the list.
void FxMultiParts::Configure(Ostrel::Component& component,
                             const Ostrel::TemplateComponents::Properties& properties)
{
    auto& parts = static_cast<FxMultiParts&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key != "hangToInfos")
            throw std::invalid_argument("unknown FxMultiParts setting " + key);
        parts.hangToInfos.clear();
        std::istringstream records(value);
        // An empty value gives no records and leaves the list empty. A trailing comma adds
        // nothing, but "a|x,,b|y" has an empty middle record, which throws.
        for (std::string record; std::getline(records, record, ',');)
        {
            // Only the first bar splits: "fx/a|Hand|L" gives the path "fx/a" and the point
            // "Hand|L".
            const std::size_t bar = record.find('|');
            if (bar == std::string::npos)
                throw std::invalid_argument("template setting " + key + " is not PATH|POINT: " + record);
            parts.hangToInfos.push_back(
                std::make_shared<HangToInfo>(record.substr(0, bar), record.substr(bar + 1)));
        }
    }
}

const HostType& FxMultiParts::HangToInfo::GetHostType() const
{
    return TypeOf<HangToInfo>();
}

KT_BIND_CLASS(FxMultiParts, Ostrel::Behaviour, "FxMultiParts", true,
              LuaBind::Field<&FxMultiParts::hangToInfos>("hangToInfos"));
KT_BIND_CLASS(
    FxMultiParts::HangToInfo, HostObject, "FxMultiParts+HangToInfo", true,
    LuaBind::Ctor<FxMultiParts::HangToInfo>(),
    LuaBind::Property<&FxMultiParts::HangToInfo::GfxPath, &FxMultiParts::HangToInfo::SetGfxPath>("GfxPath"),
    LuaBind::Field<&FxMultiParts::HangToInfo::hangPointName>("hangPointName"));
