// ProgramUpdate: the client update. Only the active base-resource folder is
// here so far, with the least behaviour: the copy of the base resources in
// the assets folder. The update flow completes it later.
#pragma once

#include <string>

class ProgramUpdate
{
public:
    // The base-resource copy in the assets folder of the running entry
    // component (or of the default settings when there is none).
    static std::string GetActiveResBasePath();
};
