// The pattern library against LPeg on the same grammars and subjects, both
// timed in each iteration: the search rule, an arithmetic-expression
// recogniser, the global replacement of 'a' by 'b' and a deep right
// recursion. LPeg gets a Lua string and a pattern compiled once, matched
// with lpeg.match called from C. Reported: nanoseconds per code unit of
// each, their ratio (> 1: the pattern library is slower) and the pattern
// library's allocations per match after warm-up.
#include "peg/HlPeg.h"
#include "peg/ReplaceCaptor.h"
#include "support/AllocationCounter.h"
#include "support/LpegState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

namespace
{

using namespace peg;
using H = HlPeg;
using RC = ReplaceCaptor;

// Runs each grammar in two forms, as a Patt over UTF-16 text and as LPeg source compiled in one
// shared Lua state. Each benchmark first checks that both sides give the expected result, then
// hands two closures to RunPaired, which warms them up, counts allocations and times them in turn.
// The compiled pattern and the subject are held in Lua by integer references, which each benchmark
// releases after its last match.
LpegState& Lpeg()
{
    static LpegState state;
    // The static object stays constructed even when loading failed, so every later call throws the
    // same error again.
    if (!state.Loaded())
        throw std::runtime_error(state.Error());
    return state;
}

// Widens byte by byte, which is right for the ASCII subjects used here and keeps one code unit per
// byte, so end positions of both sides can be compared directly.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Times both sides alternately; reports per code unit and the ratio.
void RunPaired(benchmark::State& state, std::size_t units, const std::function<void()>& lpeg,
               const std::function<void()>& ours)
{
    using Clock = std::chrono::steady_clock;
    // One untimed call of each side comes first, so that first-use costs stay out of the figures.
    ours();
    lpeg();
    // Allocations are counted over a single call of our side, outside the timed loop, so the
    // counter needs no division by the iterations.
    const std::size_t a0 = AllocationCounter::ThreadCount();
    ours();
    const std::size_t allocations = AllocationCounter::ThreadCount() - a0;
    Clock::duration lpegTime{}, oursTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        lpeg();
        const auto t1 = Clock::now();
        ours();
        const auto t2 = Clock::now();
        lpegTime += t1 - t0;
        oursTime += t2 - t1;
    }
    // Each iteration matches the whole subject once, so the divisor is iterations times units. At
    // 3 ns against LPeg's 2 ns per unit the ratio is 1.5.
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(units);
    const double lpegNs = std::chrono::duration<double, std::nano>(lpegTime).count() / n;
    const double oursNs = std::chrono::duration<double, std::nano>(oursTime).count() / n;
    state.counters["lpeg_ns_per_unit"] = lpegNs;
    state.counters["peg_ns_per_unit"] = oursNs;
    state.counters["ratio"] = oursNs / lpegNs;
    state.counters["peg_allocs_per_match"] = static_cast<double>(allocations);
}

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The only 'x' is the last character, so the rule fails on 'x' and steps forward a million times
// before it succeeds at position 1,000,001.
void BM_SearchRule(benchmark::State& state)
{
    const std::string subject = std::string(1000000, 'y') + "x";
    const std::u16string wide = Wide(subject);
    // The proxy exists before its rule does, which lets the rule passed to To refer to itself.
    PattProxy s = H::Proxy();
    s.To(H::P(u"x") | (H::P(1) & s));
    const Patt grammar = s;
    LpegState& lpeg = Lpeg();
    const int ref = lpeg.Compile("P{'x' + 1 * V(1)}");
    const int text = lpeg.String(subject);
    Check(lpeg.MatchEnd(ref, text) == static_cast<int>(subject.size()), "lpeg search");
    Check(grammar.Match(wide)->EndPosition() == static_cast<int>(subject.size()), "peg search");
    RunPaired(
        state, subject.size(), [&] { benchmark::DoNotOptimize(lpeg.MatchEnd(ref, text)); },
        [&] { benchmark::DoNotOptimize(grammar.Match(wide)); });
    lpeg.Release(ref);
    lpeg.Release(text);
}
BENCHMARK(BM_SearchRule)->Unit(benchmark::kMillisecond);

// A random expression of numbers, names, the four operators, parentheses
// and spaces, about `size` characters long.
std::string Expression(std::size_t size)
{
    // The fixed seed gives the same expression on every run.
    std::mt19937 rng(11);
    std::string out;
    int depth = 0;
    auto operand = [&]
    {
        // Half of the operands are numbers from 0 to 99999, the others names of one to six
        // letters.
        if (rng() % 2 == 0)
            out += std::to_string(rng() % 100000);
        else
            for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n)
                out += static_cast<char>('a' + rng() % 26);
    };
    const char* ops = "+-*/";
    // Once the size is reached no parenthesis is opened, and the loop goes on only until the open
    // ones are closed.
    while (out.size() < size || depth > 0)
    {
        // Nesting stops at 30 levels. After an opening parenthesis the loop restarts, because an
        // operand or another parenthesis must follow it, not an operator.
        if (out.size() < size && depth < 30 && rng() % 4 == 0)
        {
            out += "(";
            ++depth;
            continue;
        }
        operand();
        if (depth > 0 && rng() % 3 == 0)
        {
            out += " )";
            --depth;
        }
        if (out.size() < size || depth > 0)
        {
            out += ' ';
            out += ops[rng() % 4];
            out += ' ';
        }
    }
    return out;
}

void BM_Arithmetic(benchmark::State& state)
{
    const std::string subject = Expression(1 << 20);
    const std::u16string wide = Wide(subject);
    PattProxy exp = H::Proxy();
    // Here * 0 means zero or more repetitions and * 1 one or more, like ^0 and ^1 in the LPeg
    // source below.
    const Patt sp = H::P(u" ") * 0;
    const Patt number = H::R(u'0', u'9') * 1;
    const Patt name = H::R(u'a', u'z') * 1;
    const Patt factor = sp & (number | name | (H::P(u"(") & exp & sp & u")")) & sp;
    const Patt term = factor & ((H::S(u"*/") & factor) * 0);
    // The proxy is closed last because factor already refers to it. As term is built from factors,
    // "a + b * c" groups b * c first.
    exp.To(term & ((H::S(u"+-") & term) * 0));
    // Requires the end of the subject; without it a match of a mere prefix would count as success.
    const Patt grammar = Patt(exp) & !H::P(1);
    LpegState& lpeg = Lpeg();
    const int ref = lpeg.Compile(
        "P{'Exp', Exp = V'Term' * (S'+-' * V'Term')^0, Term = V'Factor' * (S'*/' * V'Factor')^0,"
        " Factor = V'Sp' * (R'09'^1 + R'az'^1 + '(' * V'Exp' * V'Sp' * ')') * V'Sp', Sp = P' '^0} * -P(1)");
    const int text = lpeg.String(subject);
    Check(lpeg.MatchEnd(ref, text) == static_cast<int>(subject.size()), "lpeg arithmetic");
    Check(grammar.Match(wide)->EndPosition() == static_cast<int>(subject.size()), "peg arithmetic");
    RunPaired(
        state, subject.size(), [&] { benchmark::DoNotOptimize(lpeg.MatchEnd(ref, text)); },
        [&] { benchmark::DoNotOptimize(grammar.Match(wide)); });
    lpeg.Release(ref);
    lpeg.Release(text);
}
BENCHMARK(BM_Arithmetic)->Unit(benchmark::kMillisecond);

void BM_ReplaceAByB(benchmark::State& state)
{
    std::mt19937 rng(5);
    std::string subject(1 << 20, ' ');
    // Two of the six choices are 'a', so about a third of the subject is replaced.
    for (char& c : subject)
        c = "abcd a"[rng() % 6];
    const std::u16string wide = Wide(subject);
    // Each position tries 'a' first and otherwise passes over one character, so "abcd a" becomes
    // "bbcd b".
    const Patt grammar = ((((H::P(u"a") / RC::Replace(u"b")) | 1) * 0) / RC::RemainByDefault()) / RC::Root();
    LpegState& lpeg = Lpeg();
    const int ref = lpeg.Compile("Cs((P'a' / 'b' + 1)^0)");
    const int text = lpeg.String(subject);
    std::u16string out;
    // Replacement keeps the length, so this capacity is enough for every pass.
    out.reserve(wide.size());
    const RC::SinkPtr sink = RC::Sink(out);
    auto ours = [&]
    {
        out.clear();
        grammar.Match(wide)->ProcessCapture(sink);
    };
    ours();
    Check(std::string(out.begin(), out.end()) == lpeg.MatchText(ref, text), "outputs differ");
    RunPaired(
        state, subject.size(),
        [&]
        {
            // The call leaves its result on the Lua stack; popping it keeps the stack from growing
            // with each iteration.
            lpeg.CallMatch(ref, text);
            lua_pop(lpeg.L(), 1);
        },
        ours);
    lpeg.Release(ref);
    lpeg.Release(text);
}
BENCHMARK(BM_ReplaceAByB)->Unit(benchmark::kMillisecond);

// Every level keeps its second alternative open while it recurses, so the nesting grows to the
// subject's million characters. The innermost level finds no further 'a' to recurse on and falls
// back to the single 'a'.
void BM_DeepRightRecursion(benchmark::State& state)
{
    const std::string subject(1000000, 'a');
    const std::u16string wide = Wide(subject);
    PattProxy s = H::Proxy();
    s.To((H::P(u"a") & s) | u"a");
    const Patt grammar = s;
    LpegState& lpeg = Lpeg();
    const int ref = lpeg.Compile("P{'a' * V(1) + 'a'}");
    const int text = lpeg.String(subject);
    // At LPeg's default stack limit the match stops with an error.
    lua_getglobal(lpeg.L(), "lpeg");
    lua_getfield(lpeg.L(), -1, "setmaxstack");
    lua_pushinteger(lpeg.L(), 400);
    lua_call(lpeg.L(), 1, 0);
    try
    {
        lpeg.MatchEnd(ref, text);
        std::printf("lpeg at its default stack limit: matched\n");
    }
    catch (const std::runtime_error& e)
    {
        std::printf("lpeg at its default stack limit: %s\n", e.what());
    }
    lua_getfield(lpeg.L(), -1, "setmaxstack");
    // Leaves four stack entries for each of the million levels. The limit belongs to the shared
    // Lua state and stays raised afterwards.
    lua_pushinteger(lpeg.L(), 4000000);
    lua_call(lpeg.L(), 1, 0);
    // Removes the lpeg table, which stayed on the stack to serve both setmaxstack lookups.
    lua_pop(lpeg.L(), 1);
    Check(lpeg.MatchEnd(ref, text) == static_cast<int>(subject.size()), "lpeg recursion");
    Check(grammar.Match(wide)->EndPosition() == static_cast<int>(subject.size()), "peg recursion");
    RunPaired(
        state, subject.size(), [&] { benchmark::DoNotOptimize(lpeg.MatchEnd(ref, text)); },
        [&] { benchmark::DoNotOptimize(grammar.Match(wide)); });
    lpeg.Release(ref);
    lpeg.Release(text);
}
BENCHMARK(BM_DeepRightRecursion)->Unit(benchmark::kMillisecond);

} // namespace
