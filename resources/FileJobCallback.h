// The completion of a background file job (zip extraction, file digest):
// its two results handed to the main thread and passed to the job's Lua
// callback there, at most once. A callback whose Lua state has been closed
// since the job started (a game stop, with or without a restart) is dropped
// without a call into Lua.
#pragma once

#include "luabridge/LuaRegistryRef.h"

#include <memory>
#include <string>
#include <variant>

namespace FileJobCallback
{

// The first result: a success flag or a text.
using FirstResult = std::variant<bool, std::string>;

// Main thread: a reference of the job's own to the callback's value (the
// bridge may hand one reference to several calls); null for null.
std::shared_ptr<LuaRegistryRef> Own(const std::shared_ptr<LuaRegistryRef>& callback);

// Any thread: posts the call of callback with (first, errorText) to the
// main thread (MainThreadTask::RunAsync).
void Post(std::shared_ptr<LuaRegistryRef> callback, FirstResult first, std::string errorText);

// Main thread: the call itself. Nothing without a Lua state or with a nil
// callback; otherwise the reference is released before the call, which is
// the logged protected call (a Lua error is logged and goes no further).
void Invoke(LuaRegistryRef& callback, const FirstResult& first, const std::string& errorText);

} // namespace FileJobCallback
