// UIBehaviour: the base of every component of the UI package. Each behaviour
// carries its own store of Lua callbacks on its events (so every widget can
// take them), made on first use through the maker that the Lua bridge's
// wiring installs, and destroyed with the behaviour.
#pragma once

#include "platform/canvas/ILuaOstrelEventHandler.h"
#include "platform/engine/Behaviour.h"

#include <memory>

namespace Ostrel::Events
{

class UIBehaviour : public Behaviour, public ILuaOstrelEventHandler
{
public:
    // How the stores are made and destroyed, by the layer that knows them.
    struct LuaStoreHooks
    {
        LuaOstrelEventHandlerImpl* (*make)() = nullptr;
        void (*destroy)(LuaOstrelEventHandlerImpl* store) = nullptr;
    };
    // Installed once at start-up, before the first store is asked for.
    static void InstallLuaStoreHooks(const LuaStoreHooks& hooks);

    // Enabled on an object active in the hierarchy.
    virtual bool IsActive() const { return IsActiveAndEnabled(); }

    // The behaviour's store, made on first use. Throws std::logic_error
    // when no maker is installed.
    LuaOstrelEventHandlerImpl& GetLuaOstrelEventHandlerImpl() override;

protected:
    UIBehaviour() = default;

private:
    struct LuaStoreDeleter
    {
        void operator()(LuaOstrelEventHandlerImpl* store) const;
    };

    std::unique_ptr<LuaOstrelEventHandlerImpl, LuaStoreDeleter> m_luaStore;
};

} // namespace Ostrel::Events
