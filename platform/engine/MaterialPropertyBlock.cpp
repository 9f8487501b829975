// The values of a property block.
#include "platform/engine/MaterialPropertyBlock.h"

namespace Ostrel
{

// Stores each value as a Vector4 tagged with its kind, under its property name. Setters overwrite
// whatever the name held, and getters answer only when the stored kind is the one asked for.
void MaterialPropertyBlock::SetFloat(std::string_view name, float value)
{
    m_values.insert_or_assign(std::string(name), Value{Kind::Float, Vector4(value, 0.0f, 0.0f, 0.0f)});
}

void MaterialPropertyBlock::SetColor(std::string_view name, const Color& value)
{
    m_values.insert_or_assign(std::string(name),
                              Value{Kind::Color, Vector4(value.r, value.g, value.b, value.a)});
}

void MaterialPropertyBlock::SetVector(std::string_view name, const Vector4& value)
{
    m_values.insert_or_assign(std::string(name), Value{Kind::Vector, value});
}

std::optional<float> MaterialPropertyBlock::GetFloat(std::string_view name) const
{
    // The map's transparent comparison lets the name be looked up without building a std::string.
    const auto it = m_values.find(name);
    // The kind must match as well: after SetColor on a name, GetFloat returns nothing and not the
    // red channel.
    if (it == m_values.end() || it->second.kind != Kind::Float)
        return std::nullopt;
    return it->second.value.x;
}

std::optional<Color> MaterialPropertyBlock::GetColor(std::string_view name) const
{
    const auto it = m_values.find(name);
    if (it == m_values.end() || it->second.kind != Kind::Color)
        return std::nullopt;
    const Vector4& v = it->second.value;
    return Color(v.x, v.y, v.z, v.w);
}

std::optional<Vector4> MaterialPropertyBlock::GetVector(std::string_view name) const
{
    // Colours are not readable as vectors, although both fill all four components.
    const auto it = m_values.find(name);
    if (it == m_values.end() || it->second.kind != Kind::Vector)
        return std::nullopt;
    return it->second.value;
}

} // namespace Ostrel
