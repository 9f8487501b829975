// LayerHelper: the check that the engine's layer table matches the client's
// layer numbers (LayerDef): every layer the client names has its number in
// the engine, and the engine names no other layer below 31. Run by the
// tools or scripts; nothing in the game calls it. Main thread only.
#pragma once

namespace OstrelAssist
{

class LayerHelper
{
public:
    // Throws std::runtime_error with the first mismatch: "Layer 'N'(V) is
    // not defined in Ostrel project setting", "Layer 'N' has value V, which
    // is difference from Ostrel project setting value E", "Layer 'N' exists
    // in Ostrel project setting, but not checked".
    static void Check();
};

} // namespace OstrelAssist
