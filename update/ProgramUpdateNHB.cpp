// The store's update flow, not built yet: no update.
#include "update/ProgramUpdateNHB.h"

Ostrel::Routine ProgramUpdateNHB::UpdateCoroutine(ProgramUpdate::VersionParam /*versionParam*/,
                                                  Ostrel::SceneObject* /*updatePanel*/,
                                                  std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    co_return;
}

Ostrel::Routine ProgramUpdateNHB::PopNHBCoroutine(ProgramUpdate::VersionParam /*versionParam*/,
                                                  Ostrel::SceneObject* /*updatePanel*/,
                                                  std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    co_return;
}
