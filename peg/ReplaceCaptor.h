// ReplaceCaptor: captors that turn a match into rewritten text, as a global
// substitution does. Put Root() on the whole pattern and evaluate the
// captures with a sink (std::shared_ptr<IStringSink> in a std::any) as the
// processing parameter; every replace captor writes its output to the sink
// it finds in its environment.
#pragma once

#include "peg/Pattern.h"

#include <string>

namespace peg
{

class ReplaceCaptor
{
public:
    class IStringSink
    {
    public:
        virtual ~IStringSink() = default;
        virtual void BeginAppend(const Substring& capture, const std::any& replacementId) = 0;
        virtual void Append(std::u16string_view str, int startIndex, int length) = 0;
        virtual void EndAppend(const Substring& capture) = 0;
    };
    using SinkPtr = std::shared_ptr<IStringSink>;

    // Appends to a text buffer, which must outlive the sink.
    class StringBuilderSink final : public IStringSink
    {
    public:
        explicit StringBuilderSink(std::u16string& buffer) : m_buffer(&buffer) {}
        void BeginAppend(const Substring&, const std::any&) override {}
        void Append(std::u16string_view str, int startIndex, int length) override;
        void EndAppend(const Substring&) override {}

    private:
        std::u16string* m_buffer;
    };

    using ReplaceDelegate =
        std::function<std::u16string(const Substring& capture, const std::any& processParam)>;

    // Base of captors of the caller's own: BeginAppend, OnPreProcess; then
    // OnPostProcess, EndAppend.
    class CustomCaptor : public ICaptor
    {
    public:
        CustomCaptor() = default;
        explicit CustomCaptor(std::any id) : m_id(std::move(id)) {}
        std::any PreProcess(ICaptorState& state) final;
        void PostProcess(ICaptorState& state, const std::any& childEnvironment) final;

    protected:
        virtual std::any OnPreProcess(IStringSink& sink, ICaptorState& state) = 0;
        virtual void OnPostProcess(IStringSink& sink, ICaptorState& state,
                                   const std::any& childEnvironment) = 0;

    private:
        std::any m_id;
    };

    // The sink in an environment; PatternException when there is none or the
    // environment holds something else.
    static IStringSink& SinkOf(const std::any& environment);

    static SinkPtr Sink(std::u16string& buffer);
    static std::shared_ptr<ICaptor> Root();
    static std::shared_ptr<ICaptor> Replace(std::u16string replacement, std::any id = {});
    static std::shared_ptr<ICaptor> Replace(ReplaceDelegate replacement, std::any id = {});
    static std::shared_ptr<ICaptor> Remove(std::any id = {});
    static std::shared_ptr<ICaptor> Remain(std::any id = {});
    static std::shared_ptr<ICaptor> RemainByDefault(std::any id = {});
    static std::shared_ptr<ICaptor> CleanByDefault(std::any id = {});
    static void Append(IStringSink& sink, std::u16string_view text);
    static void Append(IStringSink& sink, const Substring& text);
};

} // namespace peg
