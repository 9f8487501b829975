// SimpleSink: a captor that stores its captured range into a slot of an
// array of Substring given as environment.
#pragma once

#include "peg/Pattern.h"

#include <vector>

namespace peg
{

class SimpleSink
{
public:
    using Array = std::shared_ptr<std::vector<Substring>>;

    // The environment must hold an Array with the slot; otherwise the
    // evaluation fails with a PatternException.
    class ArraySink final : public ICaptor
    {
    public:
        explicit ArraySink(int index) : m_index(index) {}
        std::any PreProcess(ICaptorState& state) override;
        void PostProcess(ICaptorState&, const std::any&) override {}

    private:
        int m_index;
    };

    static std::shared_ptr<ICaptor> SetArray(int index);
};

} // namespace peg
