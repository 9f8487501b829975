// The game-data decoder on its hot path: 100,000 movement commands (id 26)
// decoded from their game-data bodies into OnObjectMove calls, against the
// same 100,000 Lua calls with the same numbers made directly from C, in one
// run. Reports the time per command of both, their ratio and the
// allocations per decoded command (Lua's and the host's).
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "net/vexo/common/OctetsStream.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

constexpr int kCommands = 100000;

// One command's values. BodyOf writes them and CallDirect pushes them in this same order, so a
// field added or moved here must change in both, and in the parameters of the Lua handler.
struct Move
{
    std::int32_t id;
    float x, y, z;
    std::uint16_t flags, w1, w2, w3;
};

// Gives the same move for the same i, so both sides work on equal numbers. For i = 301 the id is
// 1001, x is 0.5, z is -0.25 * 45 = -11.25 and w1 is 301.
Move MoveOf(int i)
{
    return {1000 + i % 50, 0.5f * static_cast<float>(i % 300),  2.0f, -0.25f * static_cast<float>(i % 64),
            0x0100,        static_cast<std::uint16_t>(i % 360), 7,    1};
}

// The game-data body of one command: the byte string of id 26 and fields.
std::shared_ptr<VEXO::Common::OctetsStream> BodyOf(const Move& m)
{
    std::vector<std::uint8_t> cmd;
    // Appends the low n bytes of v, lowest first: le(26, 2) adds 26 and then 0. Floats go through
    // bit_cast so that their bit pattern is written, not a rounded integer; 0.5 becomes 00 00 00
    // 3F.
    auto le = [&cmd](std::uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            cmd.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le(26, 2);
    le(static_cast<std::uint32_t>(m.id), 4);
    le(std::bit_cast<std::uint32_t>(m.x), 4);
    le(std::bit_cast<std::uint32_t>(m.y), 4);
    le(std::bit_cast<std::uint32_t>(m.z), 4);
    le(m.flags, 2);
    le(m.w1, 2);
    le(m.w2, 2);
    le(m.w3, 2);
    auto body = std::make_shared<VEXO::Common::OctetsStream>();
    body->marshal(VEXO::Common::Octets(std::span<const std::uint8_t>(cmd)));
    return body;
}

// Held at namespace scope because DecodeAllBody runs as a Lua C function and gets nothing but the
// lua_State.
std::vector<std::shared_ptr<VEXO::Common::OctetsStream>> s_bodies;

// Decodes every body once, as OnPrtc_GameDataSend does for each protocol.
int DecodeAllBody(lua_State* L)
{
    for (const auto& body : s_bodies)
    {
        // The same bodies are decoded in the warm-up and again in each iteration, so every pass
        // has to set the read position back to the start.
        body->position(0);
        GameLuaInterface::ProcessGameDataSendBody(L, *body, 0.0);
    }
    return 0;
}

// Looks the handler up by name for every command and pushes its eight arguments in the order of
// its parameters. The call asks for no results, so nothing piles up on the Lua stack over the
// 100,000 rounds.
void CallDirect(lua_State* L, const std::vector<Move>& moves)
{
    for (const Move& m : moves)
    {
        ::lua_getglobal(L, "OnObjectMove");
        ::lua_pushnumber(L, m.id);
        ::lua_pushnumber(L, m.x);
        ::lua_pushnumber(L, m.y);
        ::lua_pushnumber(L, m.z);
        ::lua_pushnumber(L, m.flags);
        ::lua_pushnumber(L, m.w1);
        ::lua_pushnumber(L, m.w2);
        ::lua_pushnumber(L, m.w3);
        LuaState::Call(L, 8, 0);
    }
}

// A single protected call spans all the bodies, so its cost is spread over 100,000 commands. An
// error ends the process, since times from a partly decoded run would mean nothing.
void Decode(lua_State* L)
{
    LuaDLL::lua_pushcfunction(L, &LuaCFunction<&DecodeAllBody>);
    if (LuaDLL::lua_pcall(L, 0, 0, 0) != LUA_OK)
        std::abort();
}

void BM_DecodeMovementCommands(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
    wLua::L = std::make_unique<LuaState>();
    lua_State* L = wLua::L->L();
    LuaStatic::MakeObjectReferenceTable(L);
    // Registration runs in a protected call, with the object reference table already made. The
    // type mapper is closed only after both registrations.
    LuaProtectedCall(L, 0, 0,
                     [](lua_State* s)
                     {
                         Lua_Register::Initialize(s);
                         GameLuaInterface::Register(s);
                         return 0;
                     });
    LuaStringToTypeMapper::FinishAddingClassType();
    // The handler does little, so the cost of reaching it dominates. It makes no tables or strings
    // of its own, and its parameter a receives w1.
    wLua::L->DoString("sum = 0 function OnObjectMove(id, x, y, z, flags, a, b, c) sum = sum + x + a end",
                      true);

    std::vector<Move> moves;
    s_bodies.clear();
    for (int i = 0; i < kCommands; ++i)
    {
        moves.push_back(MoveOf(i));
        s_bodies.push_back(BodyOf(moves.back()));
    }
    // Warm-up: the shared buffer, the Lua stack and the string cache reach
    // their working sizes.
    Decode(L);
    CallDirect(L, moves);

    Clock::duration directTime{};
    Clock::duration decodedTime{};
    std::size_t directAllocations = 0;
    std::size_t decodedAllocations = 0;
    int directGc = 0;
    int decodedGc = 0;
    for (auto _ : state)
    {
        ::lua_gc(L, LUA_GCCOLLECT, 0);
        // Lua reports its heap as whole KiB plus a remainder in bytes: 300 and 20 give 307,220
        // bytes. The full collection just before keeps garbage from earlier work out of the pass.
        const int k0 = ::lua_gc(L, LUA_GCCOUNTB, 0) + 1024 * ::lua_gc(L, LUA_GCCOUNT, 0);
        // The readings nest, with the heap size outermost, then the allocation count, then the
        // clock, so taking the first two is not timed.
        const std::size_t a0 = AllocationCounter::ThreadCount();
        const auto t0 = Clock::now();
        CallDirect(L, moves);
        const auto t1 = Clock::now();
        const std::size_t a1 = AllocationCounter::ThreadCount();
        const int k1 = ::lua_gc(L, LUA_GCCOUNTB, 0) + 1024 * ::lua_gc(L, LUA_GCCOUNT, 0);
        ::lua_gc(L, LUA_GCCOLLECT, 0);
        // A new base is taken after a second collection, so the decoder does not pay for garbage
        // left by the direct calls.
        const int k2 = ::lua_gc(L, LUA_GCCOUNTB, 0) + 1024 * ::lua_gc(L, LUA_GCCOUNT, 0);
        const std::size_t a2 = AllocationCounter::ThreadCount();
        const auto t2 = Clock::now();
        Decode(L);
        const auto t3 = Clock::now();
        const std::size_t a3 = AllocationCounter::ThreadCount();
        const int k3 = ::lua_gc(L, LUA_GCCOUNTB, 0) + 1024 * ::lua_gc(L, LUA_GCCOUNT, 0);
        directTime += t1 - t0;
        decodedTime += t3 - t2;
        directAllocations += a1 - a0;
        decodedAllocations += a3 - a2;
        // This is net growth: memory the collector frees during a pass lowers the figure.
        directGc += k1 - k0;
        decodedGc += k3 - k2;
    }
    const double commands = static_cast<double>(state.iterations()) * kCommands;
    const double directNs = std::chrono::duration<double, std::nano>(directTime).count() / commands;
    const double decodedNs = std::chrono::duration<double, std::nano>(decodedTime).count() / commands;
    state.counters["direct_ns_per_cmd"] = directNs;
    state.counters["decoded_ns_per_cmd"] = decodedNs;
    // Above 1 the decoder is the slower side; 300 ns against 200 ns gives 1.5.
    state.counters["ratio"] = decodedNs / directNs;
    state.counters["host_allocs_per_cmd"] = static_cast<double>(decodedAllocations) / commands;
    state.counters["direct_host_allocs_per_cmd"] = static_cast<double>(directAllocations) / commands;
    state.counters["lua_bytes_per_cmd"] = static_cast<double>(decodedGc) / commands;
    state.counters["direct_lua_bytes_per_cmd"] = static_cast<double>(directGc) / commands;

    s_bodies.clear();
    // L points into this state and must not be used from here on. The state is closed before the
    // static tables that served it are cleared.
    wLua::L.reset();
    LuaStatic::Clear();
    LuaStringToTypeMapper::Clear();
    Ostrel::Engine::Instance().Reset();
}
BENCHMARK(BM_DecodeMovementCommands)->Unit(benchmark::kMillisecond);

} // namespace
