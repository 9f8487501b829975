// MaterialPropertyBlock: shader values that override a renderer's materials
// for that renderer only, by property name: floats, colours and
// four-component vectors. A renderer keeps a copy of the block it is given.
#pragma once

#include "platform/engine/Color.h"
#include "platform/engine/Vector4.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel
{

class MaterialPropertyBlock
{
public:
    // A name holds one value; setting another kind replaces it.
    void SetFloat(std::string_view name, float value);
    void SetColor(std::string_view name, const Color& value);
    void SetVector(std::string_view name, const Vector4& value);
    // Empty when the name holds none of that kind.
    std::optional<float> GetFloat(std::string_view name) const;
    std::optional<Color> GetColor(std::string_view name) const;
    std::optional<Vector4> GetVector(std::string_view name) const;

    void Clear() { m_values.clear(); }
    bool IsEmpty() const { return m_values.empty(); }
    int Count() const { return static_cast<int>(m_values.size()); }

private:
    enum class Kind
    {
        Float,
        Color,
        Vector,
    };
    struct Value
    {
        Kind kind;
        Vector4 value;
    };

    std::map<std::string, Value, std::less<>> m_values;
};

} // namespace Ostrel
