// The per-frame sampler of Lua code.
#include "host/LuaCodeSampler.h"

#include "host/EntryPoint.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaState.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"

#include <stdexcept>

namespace
{

// Measures Lua time per frame with two writers that share the static record fields. StartRecord
// makes fresh lists, installs the hook and starts a routine; the hook then books each finished
// stretch of Lua code, and the routine books the time between its own steps, both under the slot
// of the current frame. GetRecordedData copies the lists out and then measures the hook's own cost
// on slot 0. StartRecord needs a Lua state, and it must have run once before data can be read.
constexpr int kLuaCodeMask = (1 << LuaDLL::LUA_HOOKENTERLUACODE) | (1 << LuaDLL::LUA_HOOKLEAVELUACODE);

LuaCodeSampler::RealTimeFunc s_realTime = nullptr;

float Now()
{
    return s_realTime != nullptr ? s_realTime() : Ostrel::Time::RealtimeSinceStartup();
}

// Grows the list with zeros until slot is a valid index: a list of 3 asked for slot 5 becomes 6
// long. A negative slot changes nothing, so callers still check for it before indexing.
template <class T> void EnsureCount(std::vector<T>& list, int slot)
{
    if (slot >= 0 && list.size() <= static_cast<std::size_t>(slot))
        list.resize(static_cast<std::size_t>(slot) + 1, T{});
}

lua_State* CurrentState()
{
    lua_State* L = wLua::Current();
    if (L == nullptr)
        throw std::runtime_error("LuaCodeSampler: no Lua state");
    return L;
}

} // namespace

int LuaCodeSampler::CurrentSlot()
{
    // Frames since the start: for a recording started in frame 100, frame 104 has slot 4.
    return Ostrel::Time::FrameCount() - m_record_startFrame;
}

void LuaCodeSampler::StartRecord()
{
    // Throws before any field is touched, so a start without a Lua state leaves the earlier
    // recording as it was.
    lua_State* L = CurrentState();
    m_isRecording = true;
    m_record_startFrame = Ostrel::Time::FrameCount();
    m_record_stopFrame = 0;
    m_record_frameTimes.emplace();
    m_record_luaCodeTimes.emplace();
    m_record_luaCodeCounts.emplace();
    m_record_lastFrameTime = Now();
    // Set after the lists are made, because RecordHookInner drops a leave event while there are
    // none.
    LuaDLL::lua_sethook(L, &LuaCodeSampler::RecordHook, kLuaCodeMask, 0);
    // A routine of an earlier recording that has not reached its next step
    // yet must not write into this one's frame times.
    const std::uint32_t recording = ++m_recordingNumber;
    if (EntryPoint* entry = EntryPoint::Instance())
    {
        // The number goes in as a parameter, which is copied into the coroutine frame; a capture
        // would live in the temporary lambda and be gone when the routine resumes.
        entry->StartRoutine(
            [](std::uint32_t mine) -> Ostrel::Routine
            {
                while (m_isRecording && m_recordingNumber == mine && m_record_frameTimes)
                {
                    const float now = Now();
                    const int slot = CurrentSlot();
                    EnsureCount(*m_record_frameTimes, slot);
                    if (slot >= 0)
                        (*m_record_frameTimes)[static_cast<std::size_t>(slot)] = now - m_record_lastFrameTime;
                    m_record_lastFrameTime = now;
                    co_yield Ostrel::NextFrame{};
                }
            }(recording));
    }
}

void LuaCodeSampler::StopRecord()
{
    // Without a Lua state the hook removal is skipped, but the recording still ends. The lists
    // stay, so the data can be read afterwards.
    if (lua_State* L = wLua::Current())
        LuaDLL::lua_sethook(L, nullptr, 0, 0);
    m_isRecording = false;
    m_record_stopFrame = Ostrel::Time::FrameCount();
}

int LuaCodeSampler::GetRecordedData(float& overhead, std::vector<float>& frameTimes,
                                    std::vector<float>& luaCodeTimes,
                                    std::vector<std::int32_t>& luaCodeCounts)
{
    if (!m_record_frameTimes || !m_record_luaCodeTimes || !m_record_luaCodeCounts)
        throw std::runtime_error("LuaCodeSampler: nothing has been recorded");
    // While recording, the unfinished current frame is left out: start 100 and now 105 give 4.
    // Once stopped in frame 105, the result is 5.
    const int frames = m_isRecording ? Ostrel::Time::FrameCount() - m_record_startFrame - 1
                                     : m_record_stopFrame - m_record_startFrame;
    // Copied before the estimate below, which zeroes slot 0 in the recorded lists; the caller
    // still gets the recorded values of that slot.
    frameTimes = *m_record_frameTimes;
    luaCodeTimes = *m_record_luaCodeTimes;
    luaCodeCounts = *m_record_luaCodeCounts;
    m_record_overheadTime = EstimateRecordOverhead(0, 1000);
    overhead = m_record_overheadTime;
    return frames;
}

void LuaCodeSampler::StartOstrelProfilerSampling()
{
    LuaDLL::lua_sethook(CurrentState(), &LuaCodeSampler::OstrelProfilerSamplingHook, kLuaCodeMask, 0);
}

void LuaCodeSampler::StopOstrelProfilerSampling()
{
    LuaDLL::lua_sethook(CurrentState(), nullptr, 0, 0);
}

void LuaCodeSampler::RecordHook(lua_State* /*L*/, lua_Debug* ar)
{
    RecordHookInner(CurrentSlot(), ar->event);
}

void LuaCodeSampler::OstrelProfilerSamplingHook(lua_State* /*L*/, lua_Debug* ar)
{
    (void)ar->event;
}

void LuaCodeSampler::RecordHookInner(int slot, int code)
{
    if (code == LuaDLL::LUA_HOOKLEAVELUACODE)
    {
        // The clock is read first so that growing the lists is not counted into the stretch. A
        // stretch that began in an earlier frame goes whole to the slot it ends in.
        const float now = Now();
        if (!m_record_luaCodeCounts || !m_record_luaCodeTimes || slot < 0)
            return;
        EnsureCount(*m_record_luaCodeCounts, slot);
        (*m_record_luaCodeCounts)[static_cast<std::size_t>(slot)] += 1;
        EnsureCount(*m_record_luaCodeTimes, slot);
        (*m_record_luaCodeTimes)[static_cast<std::size_t>(slot)] += now - m_record_lastEnterTime;
    }
    else if (code == LuaDLL::LUA_HOOKENTERLUACODE)
    {
        m_record_lastEnterTime = Now();
    }
}

float LuaCodeSampler::EstimateRecordOverhead(int slot, int sampleCount)
{
    const float t0 = Now();
    for (int i = 0; i < sampleCount; ++i)
    {
        // Comes to 0 while both reads fall in one frame. They match the two frame-count reads that
        // a real enter and leave pair makes through CurrentSlot, so the estimate includes their
        // cost.
        const int lookup = Ostrel::Time::FrameCount() - Ostrel::Time::FrameCount();
        RecordHookInner(slot + lookup, LuaDLL::LUA_HOOKENTERLUACODE);
        RecordHookInner(slot + lookup, LuaDLL::LUA_HOOKLEAVELUACODE);
    }
    const float t1 = Now();
    // The rounds added sampleCount to this slot's count and their time to its total, so both are
    // wiped.
    if (m_record_luaCodeCounts && static_cast<std::size_t>(slot) < m_record_luaCodeCounts->size())
        (*m_record_luaCodeCounts)[static_cast<std::size_t>(slot)] = 0;
    if (m_record_luaCodeTimes && static_cast<std::size_t>(slot) < m_record_luaCodeTimes->size())
        (*m_record_luaCodeTimes)[static_cast<std::size_t>(slot)] = 0.0f;
    return sampleCount > 0 ? (t1 - t0) / static_cast<float>(sampleCount) : 0.0f;
}

void LuaCodeSampler::SetRealTime(RealTimeFunc realTime)
{
    s_realTime = realTime;
}

namespace
{

template <class T> void PushList(lua_State* L, const std::vector<T>& list)
{
    LuaDLL::lua_createtable(L, static_cast<int>(list.size()), 0);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if constexpr (std::is_integral_v<T>)
            LuaDLL::lua_pushinteger(L, list[i]);
        else
            LuaDLL::lua_pushnumber(L, list[i]);
        // The value is on top and the table below it at -2. Lua arrays start at 1, so element 0
        // goes to key 1.
        LuaDLL::lua_rawseti(L, -2, static_cast<std::int64_t>(i) + 1);
    }
}

int GetRecordedDataForLua(lua_State* L)
{
    float overhead = 0.0f;
    std::vector<float> frameTimes;
    std::vector<float> luaCodeTimes;
    std::vector<std::int32_t> luaCodeCounts;
    const int frames = LuaCodeSampler::GetRecordedData(overhead, frameTimes, luaCodeTimes, luaCodeCounts);
    LuaDLL::lua_pushinteger(L, frames);
    LuaDLL::lua_pushnumber(L, overhead);
    PushList(L, frameTimes);
    PushList(L, luaCodeTimes);
    PushList(L, luaCodeCounts);
    return 5;
}

} // namespace

KT_BIND_CLASS(
    LuaCodeSampler, HostObject, "LuaCodeSampler", true,
    LuaBind::StaticMethod<&LuaCodeSampler::StartRecord>("StartRecord"),
    LuaBind::StaticMethod<&LuaCodeSampler::StopRecord>("StopRecord"),
    LuaBind::Function("GetRecordedData", &LuaCFunction<&GetRecordedDataForLua>),
    LuaBind::StaticMethod<&LuaCodeSampler::StartOstrelProfilerSampling>("StartOstrelProfilerSampling"),
    LuaBind::StaticMethod<&LuaCodeSampler::StopOstrelProfilerSampling>("StopOstrelProfilerSampling"));
