// ReplaceCaptor: the sinks and the replace captors.
#include "peg/ReplaceCaptor.h"

#include "peg/ParameterChecker.h"
#include "peg/PatternException.h"
#include "peg/SimpleCaptors.h"

#include <algorithm>

namespace peg
{

namespace
{

using IStringSink = ReplaceCaptor::IStringSink;

// Writes a fixed text in place of the capture. All output happens in PreProcess, which leaves
// PostProcess nothing to do.
class SimpleReplaceCaptor final : public ICaptor
{
public:
    SimpleReplaceCaptor(std::u16string replacement, std::any id)
        : m_replacement(std::move(replacement)), m_id(std::move(id))
    {
    }
    std::any PreProcess(ICaptorState& state) override
    {
        IStringSink& sink = ReplaceCaptor::SinkOf(state.Environment());
        const Substring capture = state.Capture();
        sink.BeginAppend(capture, m_id);
        ReplaceCaptor::Append(sink, m_replacement);
        sink.EndAppend(capture);
        // An empty environment for the captors inside this one: if one of them asks SinkOf for a
        // sink, it gets a PatternException. The replacement stands for the whole capture, so
        // nothing nested may write into it.
        return {};
    }
    void PostProcess(ICaptorState&, const std::any&) override {}

private:
    std::u16string m_replacement;
    std::any m_id;
};

class DelegateReplaceCaptor final : public ICaptor
{
public:
    DelegateReplaceCaptor(ReplaceCaptor::ReplaceDelegate replacement, std::any id)
        : m_replacement(std::move(replacement)), m_id(std::move(id))
    {
    }
    std::any PreProcess(ICaptorState& state) override
    {
        const Substring capture = state.Capture();
        // Computed before BeginAppend, so if the delegate throws, the sink is not left with an
        // opened append.
        const std::u16string text = m_replacement(capture, state.ProcessParam());
        IStringSink& sink = ReplaceCaptor::SinkOf(state.Environment());
        sink.BeginAppend(capture, m_id);
        ReplaceCaptor::Append(sink, text);
        sink.EndAppend(capture);
        return {};
    }
    void PostProcess(ICaptorState&, const std::any&) override {}

private:
    ReplaceCaptor::ReplaceDelegate m_replacement;
    std::any m_id;
};

// Writes the captured text back as it is. Like the fixed replacement, it returns no sink, so
// replacing captors cannot be nested inside it.
class RemainCaptor final : public ICaptor
{
public:
    explicit RemainCaptor(std::any id) : m_id(std::move(id)) {}
    std::any PreProcess(ICaptorState& state) override
    {
        IStringSink& sink = ReplaceCaptor::SinkOf(state.Environment());
        const Substring capture = state.Capture();
        sink.BeginAppend(capture, m_id);
        ReplaceCaptor::Append(sink, capture);
        sink.EndAppend(capture);
        return {};
    }
    void PostProcess(ICaptorState&, const std::any&) override {}

private:
    std::any m_id;
};

// Copies the subject between the captures inside a RemainByDefault range.
class RemainInnerSink final : public IStringSink
{
public:
    // copyPosition is where the text not yet copied begins. The outer sink is held by plain
    // pointer and the subject as a view, so both must outlive this object.
    RemainInnerSink(IStringSink& outer, std::u16string_view subject, int copyPosition)
        : m_outer(&outer), m_subject(subject), m_copyPosition(copyPosition)
    {
    }
    // Before a nested capture writes its own text, the untouched text in front of it is copied. In
    // "abcdef" with "cd" replaced by "X", this emits "ab", EndAppend moves the position to 4, and
    // the closing CopyUpTo(6) emits "ef", giving "abXef".
    void BeginAppend(const Substring& capture, const std::any&) override { CopyUpTo(capture.Begin()); }
    void Append(std::u16string_view str, int startIndex, int length) override
    {
        m_outer->Append(str, startIndex, length);
    }
    void EndAppend(const Substring& capture) override
    {
        // Skips the captured text, which its captor has already dealt with. The maximum keeps the
        // position from moving back, which would copy text twice.
        m_copyPosition = std::max(m_copyPosition, capture.End());
    }
    void CopyUpTo(int position)
    {
        // When the position has already been passed there is no gap, and the length would be zero
        // or negative.
        if (position > m_copyPosition)
            m_outer->Append(m_subject, m_copyPosition, position - m_copyPosition);
        m_copyPosition = std::max(m_copyPosition, position);
    }

private:
    IStringSink* m_outer;
    std::u16string_view m_subject;
    int m_copyPosition;
};

// Passes on what nested captors write but ignores where their captures lie, so the text between
// them is dropped: "abcdef" with "cd" replaced by "X" gives just "X".
class CleanInnerSink final : public IStringSink
{
public:
    explicit CleanInnerSink(IStringSink& outer) : m_outer(&outer) {}
    void BeginAppend(const Substring&, const std::any&) override {}
    void Append(std::u16string_view str, int startIndex, int length) override
    {
        m_outer->Append(str, startIndex, length);
    }
    void EndAppend(const Substring&) override {}

private:
    IStringSink* m_outer;
};

class RemainByDefaultCaptor final : public ICaptor
{
public:
    explicit RemainByDefaultCaptor(std::any id) : m_id(std::move(id)) {}
    std::any PreProcess(ICaptorState& state) override
    {
        IStringSink& outer = ReplaceCaptor::SinkOf(state.Environment());
        const Substring capture = state.Capture();
        // Declared as SinkPtr and not with auto, because SinkOf finds the sink in a std::any only
        // if the stored type is exactly SinkPtr. The copy position starts at the beginning of the
        // capture, as earlier text belongs to the outer sink.
        ReplaceCaptor::SinkPtr inner =
            std::make_shared<RemainInnerSink>(outer, capture.WholeString(), capture.Begin());
        outer.BeginAppend(capture, m_id);
        return inner;
    }
    void PostProcess(ICaptorState& state, const std::any& childEnvironment) override
    {
        IStringSink& outer = ReplaceCaptor::SinkOf(state.Environment());
        // The cast relies on childEnvironment being what PreProcess returned, which is a
        // RemainInnerSink.
        auto& inner = static_cast<RemainInnerSink&>(ReplaceCaptor::SinkOf(childEnvironment));
        const Substring capture = state.Capture();
        // Copies the text after the last nested capture, or the whole capture if there was none.
        // It must precede EndAppend, while the outer sink still has this capture open.
        inner.CopyUpTo(capture.End());
        outer.EndAppend(capture);
    }

private:
    std::any m_id;
};

// Nested captors write through the inner sink between BeginAppend in PreProcess and EndAppend in
// PostProcess. Nothing is left to copy at the end, so the child environment is not needed there.
class CleanByDefaultCaptor final : public ICaptor
{
public:
    explicit CleanByDefaultCaptor(std::any id) : m_id(std::move(id)) {}
    std::any PreProcess(ICaptorState& state) override
    {
        IStringSink& outer = ReplaceCaptor::SinkOf(state.Environment());
        ReplaceCaptor::SinkPtr inner = std::make_shared<CleanInnerSink>(outer);
        outer.BeginAppend(state.Capture(), m_id);
        return inner;
    }
    void PostProcess(ICaptorState& state, const std::any&) override
    {
        ReplaceCaptor::SinkOf(state.Environment()).EndAppend(state.Capture());
    }

private:
    std::any m_id;
};

} // namespace

void ReplaceCaptor::StringBuilderSink::Append(std::u16string_view str, int startIndex, int length)
{
    // Negative values are ruled out before the casts, and the length is compared with the
    // remaining text so that no sum can overflow. For 5 units, start 3 and length 3 throw because
    // 3 > 2, while start 5 and length 0 append nothing.
    if (startIndex < 0 || length < 0 || static_cast<std::size_t>(startIndex) > str.size() ||
        static_cast<std::size_t>(length) > str.size() - static_cast<std::size_t>(startIndex))
        throw PatternException("append range outside the text");
    m_buffer->append(str.substr(static_cast<std::size_t>(startIndex), static_cast<std::size_t>(length)));
}

std::any ReplaceCaptor::CustomCaptor::PreProcess(ICaptorState& state)
{
    IStringSink& sink = SinkOf(state.Environment());
    sink.BeginAppend(state.Capture(), m_id);
    // The result becomes the environment of the nested captors, so a subclass that allows
    // replacing inside its capture has to return a SinkPtr.
    return OnPreProcess(sink, state);
}

void ReplaceCaptor::CustomCaptor::PostProcess(ICaptorState& state, const std::any& childEnvironment)
{
    IStringSink& sink = SinkOf(state.Environment());
    // Runs before EndAppend, so the subclass can still write text that belongs to this capture.
    OnPostProcess(sink, state, childEnvironment);
    sink.EndAppend(state.Capture());
}

ReplaceCaptor::IStringSink& ReplaceCaptor::SinkOf(const std::any& environment)
{
    if (!environment.has_value())
        throw PatternException("replace captor: no string sink in the environment");
    // The pointer form of any_cast returns null for another type instead of throwing bad_any_cast,
    // so each failure can be reported as a PatternException.
    const SinkPtr* sink = std::any_cast<SinkPtr>(&environment);
    if (sink == nullptr)
        throw PatternException("replace captor: the environment is not a string sink");
    if (*sink == nullptr)
        throw PatternException("replace captor: no string sink in the environment");
    // The reference does not share ownership, so it is valid only as long as something, such as
    // the environment, holds the sink.
    return **sink;
}

ReplaceCaptor::SinkPtr ReplaceCaptor::Sink(std::u16string& buffer)
{
    return std::make_shared<StringBuilderSink>(buffer);
}

std::shared_ptr<ICaptor> ReplaceCaptor::Root()
{
    return ForwardProcessParamCaptor::Instance();
}

std::shared_ptr<ICaptor> ReplaceCaptor::Replace(std::u16string replacement, std::any id)
{
    return std::make_shared<SimpleReplaceCaptor>(std::move(replacement), std::move(id));
}

std::shared_ptr<ICaptor> ReplaceCaptor::Replace(ReplaceDelegate replacement, std::any id)
{
    // Refuses an empty delegate when the captor is built, not at its first call during capturing.
    ParameterChecker::CheckNotNull(replacement, 1);
    return std::make_shared<DelegateReplaceCaptor>(std::move(replacement), std::move(id));
}

std::shared_ptr<ICaptor> ReplaceCaptor::Remove(std::any id)
{
    // Removal is replacement by an empty text. BeginAppend and EndAppend are still called, and
    // that is how an enclosing RemainInnerSink knows to skip the capture: "abcdef" without "cd"
    // becomes "abef".
    return std::make_shared<SimpleReplaceCaptor>(std::u16string(), std::move(id));
}

std::shared_ptr<ICaptor> ReplaceCaptor::Remain(std::any id)
{
    return std::make_shared<RemainCaptor>(std::move(id));
}

std::shared_ptr<ICaptor> ReplaceCaptor::RemainByDefault(std::any id)
{
    return std::make_shared<RemainByDefaultCaptor>(std::move(id));
}

std::shared_ptr<ICaptor> ReplaceCaptor::CleanByDefault(std::any id)
{
    return std::make_shared<CleanByDefaultCaptor>(std::move(id));
}

void ReplaceCaptor::Append(IStringSink& sink, std::u16string_view text)
{
    sink.Append(text, 0, static_cast<int>(text.size()));
}

void ReplaceCaptor::Append(IStringSink& sink, const Substring& text)
{
    // Passes the whole string with a range, so the captured text needs no temporary copy.
    sink.Append(text.WholeString(), text.Begin(), text.Length());
}

} // namespace peg
