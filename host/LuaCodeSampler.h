// LuaCodeSampler: records, frame by frame, how long each frame took, how much
// of it went to stretches of Lua code and how many stretches ended in it,
// through a Lua hook on the native library's enter- and leave-Lua-code
// events. Bound into Lua as a class of static functions. The hook (which
// may run on the worker-thread Lua job) writes only the Lua-time and count
// lists; the frame routine on the entry component writes only the
// frame-time list; the Lua-facing functions run inside Lua calls, so they
// never overlap the job.
#pragma once

#include "luabridge/HostType.h"

#include <cstdint>
#include <optional>
#include <vector>

struct lua_State;

class LuaCodeSampler
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge.
    virtual ~LuaCodeSampler() = default;

    // Seconds of real time since start-up.
    using RealTimeFunc = float (*)();

    // New lists, the hook on the current Lua state and the frame routine on
    // the entry component (its first step writes slot 0 at once).
    static void StartRecord();
    // Removes the hook; the frame routine ends at its next step.
    static void StopRecord();
    // The recorded frames (-1 while recording in the first frame), the
    // overhead estimate and copies of the three lists; fails before the
    // first recording. Re-estimating the overhead clears slot 0's Lua time
    // and count.
    static int GetRecordedData(float& overhead, std::vector<float>& frameTimes,
                               std::vector<float>& luaCodeTimes, std::vector<std::int32_t>& luaCodeCounts);
    // A hook that only reads the event code; removes any other hook.
    static void StartOstrelProfilerSampling();
    static void StopOstrelProfilerSampling();

    // Code 6 adds one stretch ending now to the slot; code 5 marks its start.
    static void RecordHookInner(int slot, int code);
    // The mean cost of recording one stretch over sampleCount rounds.
    static float EstimateRecordOverhead(int slot, int sampleCount);
    // The clock of the hook and the frame routine (tests); null restores
    // the engine's real time.
    static void SetRealTime(RealTimeFunc realTime);

    static bool IsRecording() { return m_isRecording; }

private:
    static void RecordHook(lua_State* L, struct lua_Debug* ar);
    static void OstrelProfilerSamplingHook(lua_State* L, struct lua_Debug* ar);
    static int CurrentSlot();

    static inline bool m_isRecording = false;
    static inline std::int32_t m_record_startFrame = 0;
    static inline std::int32_t m_record_stopFrame = 0;
    static inline std::optional<std::vector<float>> m_record_frameTimes;
    static inline std::optional<std::vector<float>> m_record_luaCodeTimes;
    static inline std::optional<std::vector<std::int32_t>> m_record_luaCodeCounts;
    static inline float m_record_overheadTime = 0.0f;
    static inline float m_record_lastFrameTime = 0.0f;
    static inline float m_record_lastEnterTime = 0.0f;
    // Counts the recordings; the frame routine of an older one ends.
    static inline std::uint32_t m_recordingNumber = 0;
};

KT_HOST_TYPE(LuaCodeSampler);
