// Fuzz target for the pattern library: the first bytes are a little stack
// program that builds a grammar (terminals, combinations, repetitions,
// predicates, branches, recursive rules, replace captors, a custom terminal
// with an arbitrary end), the rest is the subject. The grammar is matched
// under a small depth limit and its captures evaluated into a sink: errors
// of use are PatternExceptions, ends lie within the subject.
#include "peg/HlPeg.h"
#include "peg/PatternException.h"
#include "peg/ReplaceCaptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

using namespace peg;
using H = HlPeg;
using RC = ReplaceCaptor;

constexpr int kDepthLimit = 5000;

class Builder
{
public:
    Builder(const std::uint8_t* ops, std::size_t count) : m_ops(ops), m_count(count) {}

    Patt Build()
    {
        while (m_at < m_count && m_stack.size() < 64)
            Step(Next());
        return m_stack.empty() ? H::P() : m_stack.back();
    }

private:
    std::uint8_t Next() { return m_at < m_count ? m_ops[m_at++] : 0; }
    char16_t Unit() { return static_cast<char16_t>(u'a' + Next() % 4); }
    Patt Pop()
    {
        if (m_stack.empty())
            return H::P(u"a");
        Patt p = m_stack.back();
        m_stack.pop_back();
        return p;
    }

    void Step(std::uint8_t op)
    {
        switch (op % 18)
        {
        case 0:
        {
            std::u16string text;
            for (int n = Next() % 4; n > 0; --n)
                text += Unit();
            m_stack.push_back(H::P(text));
            break;
        }
        case 1:
            m_stack.push_back(H::P(Next() % 3));
            break;
        case 2:
        {
            const char16_t lo = Unit();
            m_stack.push_back(H::R(lo, Unit()));
            break;
        }
        case 3:
        {
            const char16_t a = Unit();
            m_stack.push_back(H::S(std::u16string{a, Unit()}));
            break;
        }
        case 4:
            m_stack.push_back(H::P());
            break;
        case 5:
        {
            Patt b = Pop();
            m_stack.push_back(Pop() & b);
            break;
        }
        case 6:
        {
            Patt b = Pop();
            m_stack.push_back(Pop() | b);
            break;
        }
        case 7:
        {
            const int least = Next() % 3;
            if (Affordable(63))
                m_stack.push_back(Pop() * least);
            break;
        }
        case 8:
        {
            const int min = Next() % 3;
            const int max = min + Next() % 3;
            if (Affordable(max))
                m_stack.push_back(Pop().RepeatInRange(min, max));
            break;
        }
        case 9:
        {
            const int count = Next() % 4;
            if (Affordable(count))
                m_stack.push_back(Pop().Repeat(count));
            break;
        }
        case 10:
            m_stack.push_back(~Pop());
            break;
        case 11:
            m_stack.push_back(!Pop());
            break;
        case 12:
        {
            Patt e = Pop(), t = Pop();
            m_stack.push_back(H::If(Pop()).Then(t).Else(e));
            break;
        }
        case 13:
        {
            // S = a S | b, or with the recursion first (left recursion
            // that the depth limit stops).
            if (!Affordable(63))
                break;
            Patt b = Pop(), a = Pop();
            PattProxy s = H::Proxy();
            if (Next() % 4 == 0)
                s.To((Patt(s) & a) | b);
            else
                s.To((a & s) | b);
            m_stack.push_back(s);
            break;
        }
        case 14:
            m_stack.push_back(Pop() / RC::Replace(std::u16string(Next() % 3, u'z')));
            break;
        case 15:
            m_stack.push_back(Pop() / RC::RemainByDefault());
            break;
        case 16:
            m_stack.push_back(Pop() / (Next() % 2 == 0 ? RC::CleanByDefault() : RC::Remain()));
            break;
        default:
        {
            const int delta = static_cast<int>(Next() % 8) - 2;
            m_stack.push_back(
                H::Terminal([delta](std::u16string_view, int offset) { return offset + delta; }));
            break;
        }
        }
    }

    const std::uint8_t* m_ops;
    std::size_t m_count;
    std::size_t m_at = 0;
    std::vector<Patt> m_stack;
    // A bound on the product of the repetition counts built so far (an
    // unbounded repetition or a recursive rule counts as 64): nested
    // repetitions take time exponential in their depth (a pattern that
    // consumes nothing repeated by counts) or a power of the subject length
    // (backtracking loops), which is no fault of the matcher.
    long m_repeatWeight = 1;
    bool Affordable(int count)
    {
        if (m_repeatWeight * (count + 1) > 4096)
            return false;
        m_repeatWeight *= count + 1;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t opCount = std::min<std::size_t>(data[0], size - 1);
    Builder builder(data + 1, opCount);
    std::u16string subject;
    for (std::size_t i = 1 + opCount; i < size && subject.size() < 256; ++i)
        subject += static_cast<char16_t>(u'a' + data[i] % 5);
    try
    {
        const Patt grammar = (builder.Build() / RC::RemainByDefault()) / RC::Root();
        auto result = grammar.Match(subject, {}, kDepthLimit);
        if (!result)
            return 0;
        if (result->EndPosition() < 0 || static_cast<std::size_t>(result->EndPosition()) > subject.size())
            std::abort();
        std::u16string out;
        result->ProcessCapture(RC::Sink(out));
    }
    catch (const PatternException&)
    {
    }
    return 0;
}
