// The settings a text generator lays a text out under, passed and stored by
// value. Two settings are equal when every field is (floats, vectors and
// colours by the engine's approximate equality) and they name the same font.
#pragma once

#include "platform/engine/Color.h"
#include "platform/engine/Font.h"
#include "platform/engine/FontStyle.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"

namespace Ostrel
{

struct TextGenerationSettings
{
    Handle<Font> font;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    // 0: the font's own size.
    int fontSize = 0;
    float lineSpacing = 1.0f;
    bool richText = true;
    // Pixels per layout unit: the layout runs at sizes and extents times it.
    float scaleFactor = 1.0f;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::TopLeft;
    bool alignByGeometry = false;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    bool updateBounds = false;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    Vector2 generationExtents;
    Vector2 pivot{0.5f, 0.5f};
    bool generateOutOfBounds = false;

    bool operator==(const TextGenerationSettings& other) const;
};

} // namespace Ostrel
