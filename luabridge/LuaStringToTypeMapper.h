// The class-name table of the bound classes. A later step completes it; for
// now it holds no class.
#pragma once

class LuaStringToTypeMapper
{
public:
    // Seals the table after the registration passes.
    static void FinishAddingClassType();
    // Empties the table (game stop).
    static void Clear();
};
