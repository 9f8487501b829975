// The rich-text component's resource functions.
#include "ui/HyperText.h"

#include <utility>

void HyperText::SetResourceLoader(LoadFunc load, UnloadFunc unload)
{
    s_loadFunc = std::move(load);
    s_unloadFunc = std::move(unload);
}
