// ProgramUpdateNHB: the program update through the app store's own update
// flow, in the game or in the store's pop-up. Not built yet: both routines
// end without updating (NotSuccess). Static members only; main thread only.
#pragma once

#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "update/GameUpdateManager.h"
#include "update/ProgramUpdate.h"

#include <memory>

class ProgramUpdateNHB
{
public:
    static Ostrel::Routine UpdateCoroutine(ProgramUpdate::VersionParam versionParam,
                                           Ostrel::SceneObject* updatePanel,
                                           std::shared_ptr<GameUpdateManager::ProgramResult> result);
    static Ostrel::Routine PopNHBCoroutine(ProgramUpdate::VersionParam versionParam,
                                           Ostrel::SceneObject* updatePanel,
                                           std::shared_ptr<GameUpdateManager::ProgramResult> result);
};
