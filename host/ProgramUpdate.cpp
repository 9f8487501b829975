// The client update's active base-resource folder.
#include "host/ProgramUpdate.h"

#include "host/EntryPointSettings.h"
#include "host/KTGame.h"

std::string ProgramUpdate::GetActiveResBasePath()
{
    return KTGame::EntrySettings().GetResBaseFullPath(ResBaseType::Assets);
}
