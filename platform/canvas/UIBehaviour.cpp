// The UI package's base behaviour and its store of Lua callbacks.
#include "platform/canvas/UIBehaviour.h"

#include <stdexcept>

namespace Ostrel::Events
{

namespace
{

UIBehaviour::LuaStoreHooks s_luaStoreHooks;

} // namespace

void UIBehaviour::InstallLuaStoreHooks(const LuaStoreHooks& hooks)
{
    // Replaces both hooks together; stores made earlier are then destroyed through the new destroy
    // hook.
    s_luaStoreHooks = hooks;
}

void UIBehaviour::LuaStoreDeleter::operator()(LuaOstrelEventHandlerImpl* store) const
{
    // unique_ptr calls this for a non-null store, so destroy must be installed along with make and
    // stay valid until the last behaviour is gone.
    s_luaStoreHooks.destroy(store);
}

LuaOstrelEventHandlerImpl& UIBehaviour::GetLuaOstrelEventHandlerImpl()
{
    if (m_luaStore == nullptr)
    {
        if (s_luaStoreHooks.make == nullptr)
            throw std::logic_error("UIBehaviour: no maker of Lua callback stores is installed");
        m_luaStore.reset(s_luaStoreHooks.make());
    }
    return *m_luaStore;
}

} // namespace Ostrel::Events
