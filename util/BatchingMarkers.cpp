// The batching markers' template settings.
#include "util/BatchingMarkers.h"

#include "platform/engine/TemplateComponents.h"

#include <stdexcept>

namespace
{

// "x,y,z,x,y,z": the centre, then the half-size.
Ostrel::Bounds ToBounds(const std::string& key, const std::string& value)
{
    std::size_t cut = 0;
    // Finds the third comma, each search after the first starting one past the previous hit. In
    // "1,2,3,4,5,6" cut goes 1, 3, 5, giving "1,2,3" and "4,5,6". The npos test ends the loop
    // before adding 1 would wrap round to the start.
    for (int commas = 0; commas < 3 && cut != std::string::npos; ++commas)
        cut = value.find(',', cut + (commas == 0 ? 0 : 1));
    // Catches only values with fewer than three commas; both halves are left to ToVector3 to
    // parse.
    if (cut == std::string::npos)
        throw std::invalid_argument("template setting " + key + " is not six numbers: " + value);
    Ostrel::Bounds bounds;
    bounds.center = Ostrel::TemplateComponents::ToVector3(key, value.substr(0, cut));
    bounds.extents = Ostrel::TemplateComponents::ToVector3(key, value.substr(cut + 1));
    return bounds;
}

void ConfigureOverrideMeshBounds(Ostrel::Component& component,
                                 const Ostrel::TemplateComponents::Properties& properties,
                                 const Ostrel::TemplateContext& context)
{
    // The cast is unchecked and relies on this function being registered only with the
    // OverrideMeshBounds type.
    auto& marker = static_cast<OverrideMeshBounds&>(component);
    // Settings that are absent keep the marker's current values.
    for (const auto& [key, value] : properties)
    {
        if (key == "bOverrideBounds")
            marker.bOverrideBounds = Ostrel::TemplateComponents::ToBool(key, value);
        else if (key == "meshFilters")
        {
            // Collected aside first, so an exception while resolving the paths leaves the marker's
            // list as it was.
            std::vector<Ostrel::Handle<Ostrel::MeshFilter>> filters;
            for (Ostrel::MeshFilter* filter : context.ComponentsAt<Ostrel::MeshFilter>(key, value))
                filters.emplace_back(filter);
            marker.meshFilters = std::move(filters);
        }
        else if (key == "boundsInWorld")
            marker.boundsInWorld = ToBounds(key, value);
        else
            throw std::invalid_argument("unknown OverrideMeshBounds setting " + key);
    }
}

} // namespace

void RegisterBatchingTemplateComponents()
{
    Ostrel::TemplateComponents::Register(
        "OverrideMeshBounds", Ostrel::ComponentType::Of<OverrideMeshBounds>(), &ConfigureOverrideMeshBounds);
    // Registered without a configuring function, as the marker has no settings.
    Ostrel::TemplateComponents::Register("NoBatchingComponent",
                                         Ostrel::ComponentType::Of<NoBatchingComponent>());
}
