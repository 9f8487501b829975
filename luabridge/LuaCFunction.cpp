// The per-thread record of a failed Lua C function body and its raise.
#include "luabridge/LuaCFunction.h"

#include "luabridge/LuaException.h"
#include "luabridge/LuaStatic.h"
#include "platform/native/LuaExtras.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace
{

// Carries a failed body's error from its catch block to the place where Lua may raise it.
// CaptureCurrent rethrows the exception being handled, sorts it by type and stores kind, argument
// position and text in a thread-local record. Raise must follow on the same thread, once the catch
// block has ended, and turns the record into a Lua error. The text lives outside any stack frame,
// because a Lua error leaves by longjmp and would skip the destructor of a local string.
enum class PendingKind
{
    Argument,
    ArgumentType,
    Fixed,
    Exception,
    OutOfMemory
};

// Kept per thread: each thread that owns the Lua state raises its own errors.
struct PendingError
{
    PendingKind kind = PendingKind::Fixed;
    int position = 0;
    std::string text;
};

thread_local PendingError t_pending;

void Record(PendingKind kind, int position, const char* text) noexcept
{
    t_pending.kind = kind;
    t_pending.position = position;
    try
    {
        // Copying the text may allocate. If that fails, the kind changes to OutOfMemory, whose
        // raise reads no stored text.
        t_pending.text = text;
    }
    catch (...)
    {
        t_pending.kind = PendingKind::OutOfMemory;
    }
}

} // namespace

std::string ExceptionFullText(const std::exception& e)
{
    int status = 0;
    // __cxa_demangle returns memory from malloc, so the deleter has to be std::free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    // When demangling fails, the mangled name is used, so the text still names the type.
    std::string text = status == 0 && demangled ? demangled.get() : typeid(e).name();
    text += ": ";
    text += e.what();
    return text;
}

void LuaPendingError::CaptureCurrent() noexcept
{
    try
    {
        // Needs an exception in flight: with none, a bare throw ends the program. The first
        // matching handler wins, so the two Lua error types are tested before std::exception.
        throw;
    }
    catch (const LuaArgError& e)
    {
        Record(e.GetKind() == LuaArgError::Kind::ExpectedType ? PendingKind::ArgumentType
                                                              : PendingKind::Argument,
               e.Position(), e.what());
    }
    catch (const LuaFixedError& e)
    {
        Record(PendingKind::Fixed, 0, e.what());
    }
    catch (const std::exception& e)
    {
        try
        {
            // Building the text can throw too, and an exception leaving this noexcept function
            // would terminate the process.
            Record(PendingKind::Exception, 0, ExceptionFullText(e).c_str());
        }
        catch (...)
        {
            t_pending.kind = PendingKind::OutOfMemory;
        }
    }
    catch (...)
    {
        Record(PendingKind::Exception, 0, "unknown exception");
    }
}

void LuaPendingError::Raise(lua_State* L)
{
    const PendingError& pending = t_pending;
    switch (pending.kind)
    {
    case PendingKind::Argument:
        luaL_argerror(L, pending.position, pending.text.c_str());
        break;
    case PendingKind::ArgumentType:
        // The text is only the expected type's name here; luaL_typerror adds the wording around it
        // and the actual type.
        luaL_typerror(L, pending.position, pending.text.c_str());
        break;
    case PendingKind::Exception:
        LuaStatic::PushExceptionTracebackToLua(L, pending.text.c_str());
    case PendingKind::Fixed:
        lua_pushlstring(L, pending.text.data(), pending.text.size());
        lua_error(L);
        break;
    case PendingKind::OutOfMemory:
        lua_pushliteral(L, "not enough memory");
        lua_error(L);
        break;
    }
    std::abort(); // every branch above raises
}
