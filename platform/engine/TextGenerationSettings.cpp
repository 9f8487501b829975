// Equality of text generation settings.
#include "platform/engine/TextGenerationSettings.h"

#include <cmath>

namespace Ostrel
{

namespace
{

// Decides whether two settings would lay a text out alike: fonts are compared by the object their
// handles reach, and the two plain floats by CloseTo, where 1.0 equals 1.000005, equal infinities
// match through a == b and a NaN matches nothing.
bool CloseTo(float a, float b)
{
    return a == b || std::fabs(a - b) < 1e-5f;
}

} // namespace

bool TextGenerationSettings::operator==(const TextGenerationSettings& other) const
{
    // Two handles whose fonts are both gone compare equal here, so a caller that needs a live font
    // has to test for one itself.
    return font.Get() == other.font.Get() && color == other.color && fontSize == other.fontSize &&
           CloseTo(lineSpacing, other.lineSpacing) && richText == other.richText &&
           CloseTo(scaleFactor, other.scaleFactor) && fontStyle == other.fontStyle &&
           textAnchor == other.textAnchor && alignByGeometry == other.alignByGeometry &&
           resizeTextForBestFit == other.resizeTextForBestFit &&
           resizeTextMinSize == other.resizeTextMinSize && resizeTextMaxSize == other.resizeTextMaxSize &&
           updateBounds == other.updateBounds && verticalOverflow == other.verticalOverflow &&
           horizontalOverflow == other.horizontalOverflow && generationExtents == other.generationExtents &&
           pivot == other.pivot && generateOutOfBounds == other.generateOutOfBounds;
}

} // namespace Ostrel
