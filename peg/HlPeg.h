// HlPeg: the operator builder. Patt wraps one pattern; text operands become
// plain literals and integer operands "any n code units".
//   a & b  sequence        a | b  ordered choice     ~a  and-predicate
//   !a     not-predicate   a * n  at least n (n >= 0) or at most -n (n < 0)
//   a / c  capture         a % c  match-time capture
#pragma once

#include "peg/Peg.h"

#include <string>

namespace peg
{

// Builds pattern trees through operators and factories, with each expression yielding a new Patt
// around the node that Peg makes. Text and integers convert implicitly, so they can stand beside a
// Patt as operands. Proxies and If/Then/Else use small helper types that collect their parts
// before handing them to Peg. A proxy lets a rule be used first and defined later, which recursive
// grammars need. Matching passes the wrapped node to Peg::Match.
class Patt
{
public:
    Patt() : m_value(Peg::Empty()) {}
    Patt(PatternPtr value) : m_value(std::move(value)) {}
    Patt(const std::u16string& text) : m_value(Peg::Plain(text)) {}
    Patt(const char16_t* text) : m_value(Peg::Plain(text)) {}
    Patt(int characterCount) : m_value(Peg::Any(characterCount)) {}

    const PatternPtr& Value() const { return m_value; }
    operator const PatternPtr&() const { return m_value; }

    Patt Capture(CaptorPreProcessFunc pre, CaptorPostProcessFunc post = nullptr) const;
    Patt MatchTime(CaptorPreProcessFunc pre, CaptorPostProcessFunc post = nullptr) const;
    Patt Repeat(int count) const { return Peg::Repeat(m_value, count); }
    Patt RepeatInRange(int minCount, int maxCount) const
    {
        return Peg::RepeatInRange(m_value, minCount, maxCount);
    }
    std::unique_ptr<IMatchResult> Match(std::u16string_view subject, const std::any& param = {},
                                        int maxStackDepth = kDefaultMaxStackDepth) const
    {
        return Peg::Match(m_value, subject, param, maxStackDepth);
    }
    // Rejects at compile time the subjects that TemporaryText accepts. MatchResult keeps a view of
    // the subject, so a temporary string would be gone by the time ProcessCapture reads it.
    template <TemporaryText S>
    std::unique_ptr<IMatchResult> Match(S&&, const std::any& = {}, int = 0) const = delete;

    Patt operator~() const { return Peg::Predict(m_value); }
    Patt operator!() const { return Peg::Not(m_value); }

private:
    PatternPtr m_value;
};

// C++ precedence applies: a & b * 0 | c groups as (a & (b * 0)) | c. At least one operand must
// already be a Patt or convert to one through a class type; P(1 | 2) is integer arithmetic and
// gives P(3), any three code units.
Patt operator&(const Patt& a, const Patt& b);
Patt operator|(const Patt& a, const Patt& b);
Patt operator*(const Patt& a, int n);
Patt operator/(const Patt& a, std::shared_ptr<ICaptor> captor);
Patt operator/(const Patt& a, CaptorPreProcessFunc pre);
Patt operator%(const Patt& a, std::shared_ptr<ICaptor> captor);
Patt operator%(const Patt& a, CaptorPreProcessFunc pre);

class PattProxy
{
public:
    explicit PattProxy(ProxyPtr proxy) : m_proxy(std::move(proxy)) {}
    Patt To() const { return m_proxy->To(); }
    // Const because it changes the proxy pointed to, not this wrapper.
    void To(const Patt& target) const { m_proxy->To(target.Value()); }
    Patt From() const { return m_proxy->From(); }
    // Lets a proxy appear directly as an operand, even before To has given it a target.
    operator Patt() const { return From(); }

private:
    ProxyPtr m_proxy;
};

class PattBranchThen
{
public:
    PattBranchThen(Patt control, Patt then) : m_control(std::move(control)), m_then(std::move(then)) {}
    // There is no conversion from this type to Patt, so a chain has to end in Else. With no
    // argument the alternative is the empty pattern: If(c).Then(t).Else() passes Peg::Empty() as
    // the third operand.
    Patt Else(const Patt& otherwise = Patt()) const { return Peg::Branch(m_control, m_then, otherwise); }

private:
    Patt m_control;
    Patt m_then;
};

class PattBranchIf
{
public:
    explicit PattBranchIf(Patt control) : m_control(std::move(control)) {}
    PattBranchThen Then(const Patt& then = Patt()) const { return PattBranchThen(m_control, then); }

private:
    Patt m_control;
};

class HlPeg
{
public:
    static Patt P() { return Patt(); }
    static Patt P(const Patt& p) { return p; }
    static Patt P(const PatternPtr& p) { return Patt(p); }
    static Patt P(const std::u16string& text) { return Patt(text); }
    static Patt P(const char16_t* text) { return Patt(text); }
    static Patt P(int n) { return Patt(n); }
    static Patt R(char16_t min, char16_t max) { return Peg::CharRange(min, max); }
    static Patt S(std::u16string charSet) { return Peg::CharSet(std::move(charSet)); }
    static Patt Terminal(TerminalPatternMatchFunc func) { return Peg::CustomTerminal(std::move(func)); }
    static PattBranchIf If(const Patt& control) { return PattBranchIf(control); }
    static Patt MatchTimeMaster(const Patt& inner) { return Peg::MatchTimeMaster(inner); }
    static Patt MatchTimeMaster(const Patt& inner, std::shared_ptr<IMatchTimeJudger> judger)
    {
        return Peg::MatchTimeMaster(inner, std::move(judger));
    }
    static Patt MatchTimeMaster(const Patt& inner, MatchTimeJudgerFunc judger);
    static Patt MatchTimeMaster(const Patt& inner, std::shared_ptr<ICaptor> captor,
                                std::shared_ptr<IMatchTimeJudger> judger)
    {
        return Peg::MatchTimeMaster(inner, std::move(captor), std::move(judger));
    }
    static Patt MatchTimeMaster(const Patt& inner, CaptorPreProcessFunc pre, MatchTimeJudgerFunc judger);
    static Patt MatchTimeMaster(const Patt& inner, CaptorPreProcessFunc pre, CaptorPostProcessFunc post,
                                MatchTimeJudgerFunc judger);
    static PattProxy Proxy() { return PattProxy(Peg::Proxy()); }
    static Patt Dynamic() { return Peg::Dynamic(); }
};

} // namespace peg
