// Clipboard: the text a program copies, kept as a record. It never reaches
// the system's clipboard; tests read back what was copied. Empty at the
// start and after the engine's reset. Main thread only.
#pragma once

#include <string>

namespace Ostrel
{

class Clipboard
{
public:
    static const std::string& Text();
    static void SetText(std::string text);

private:
    friend class Engine;
    static void Reset();
    static std::string& Stored();
};

} // namespace Ostrel
