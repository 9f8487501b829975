// Fuzz target for the marshalling stream's readers: the first byte of the
// input chooses a sequence of reads over the rest. Every read must give a
// value or MarshalException, with the position inside the valid bytes and
// no allocation larger than them.
#include "net/vexo/common/OctetsStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VEXO::Common;
    if (size < 1)
        return 0;
    std::uint32_t choice = data[0];
    OctetsStream os(Octets(std::span<const std::uint8_t>(data + 1, size - 1)));
    for (int step = 0; step < 64 && !os.eos(); ++step)
    {
        os.Begin();
        try
        {
            switch (choice % 9)
            {
            case 0:
                os.uncompact_uint32();
                break;
            case 1:
                os.uncompact_sint32();
                break;
            case 2:
                os.unmarshal_Octets();
                break;
            case 3:
                os.unmarshal_bytes();
                break;
            case 4:
                os.unmarshal_String();
                break;
            case 5:
                os.unmarshal_long();
                break;
            case 6:
                os.unmarshal_int();
                break;
            case 7:
                os.unmarshal_short();
                break;
            default:
            {
                Octets o;
                os.unmarshal(o);
                if (o.size() > os.size())
                    std::abort();
            }
            }
        }
        catch (const MarshalException&)
        {
            os.Rollback();
            os.position(os.position() + 1 <= os.size() ? os.position() + 1 : os.size());
        }
        catch (const std::runtime_error&)
        {
            // unmarshal_String raises its failures as system errors.
            os.Rollback();
            os.position(os.position() + 1 <= os.size() ? os.position() + 1 : os.size());
        }
        if (os.position() < 0 || os.position() > os.size())
            std::abort();
        choice = choice * 7 + 3;
    }
    return 0;
}
