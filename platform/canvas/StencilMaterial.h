// StencilMaterial: the stencil variants of UI materials. A variant is a copy
// of its base material (shader and main texture) that records the stencil
// settings it is drawn with as float properties (_Stencil, _StencilOp,
// _StencilComp, _StencilReadMask, _StencilWriteMask, _ColorMask), the names
// UI shaders read. Equal requests share one variant, counted; removing the
// last use destroys it. Nothing is drawn. Main thread only.
#pragma once

#include "platform/engine/Assets.h"

namespace Ostrel::UI
{

// The engine's values.
enum class StencilOp
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};

enum class CompareFunction
{
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class ColorWriteMask
{
    Alpha = 1,
    Blue = 2,
    Green = 4,
    Red = 8,
    All = 15,
};

struct StencilSettings
{
    int stencilId = 0;
    StencilOp operation = StencilOp::Keep;
    CompareFunction compareFunction = CompareFunction::Always;
    ColorWriteMask colorWriteMask = ColorWriteMask::All;
    int readMask = 255;
    int writeMask = 255;

    bool operator==(const StencilSettings&) const = default;
};

class StencilMaterial
{
public:
    // The variant of base with settings (one more use of it); null for a
    // null base.
    static Material* Add(Material* base, const StencilSettings& settings);
    // One use fewer of a variant made by Add; null and other materials are
    // ignored.
    static void Remove(Material* variant);
    // Variants alive now, and the uses of one (0 for other materials).
    static int VariantCount();
    static int UseCount(const Material* variant);
    // The settings a material was made with; false for other materials.
    static bool SettingsOf(const Material* material, StencilSettings& settings);
};

} // namespace Ostrel::UI
