// The copy of the packaged base resources out of the package, not built
// yet: nothing is copied and the step succeeds.
#include "update/ProgramUpdate.h"

Ostrel::Routine
ProgramUpdate::ExtractResBaseCoroutine(VersionParam /*versionParam*/, Ostrel::SceneObject* /*updatePanel*/,
                                       std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    result->value_0 = ProgramUpdateRetcode::Success;
    co_return;
}
