// Security: the stream filter of one direction of a network session. A
// filter transforms a byte buffer in place and may keep state from call to
// call, so that a stream cut into any chunks is transformed as one stream.
// Filters are made by name or by number from a registry of prototypes; each
// made filter starts in its initial state.
#pragma once

#include "net/vexo/common/Octets.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace VEXO::Common::Security
{

using Octets = VEXO::Common::Octets;

class Security : public std::enable_shared_from_this<Security>
{
public:
    // Registry numbers.
    static constexpr int RANDOM = 0;
    static constexpr int NULLSECURITY = 1;
    static constexpr int ARCFOURSECURITY = 2;
    static constexpr int MD5HASH = 3;
    static constexpr int HMAC_MD5HASH = 4;
    static constexpr int COMPRESSARCFOURSECURITY = 5;
    static constexpr int DECOMPRESSARCFOURSECURITY = 6;
    static constexpr int DECOMPRESSSECURITY = 7;

    virtual ~Security() = default;

    // The filter registered under the name (ASCII letters in any case) or
    // under its number written in decimal; any other name, the empty one
    // included, gives a new null filter. Never fails.
    static std::shared_ptr<Security> Create(std::string_view name);
    static std::shared_ptr<Security> Create(int type);

    int Type() const { return m_type; }

    virtual void SetParameter(const Octets& key);
    virtual void GetParameter(Octets& o);
    // Transforms o in place and returns it.
    virtual Octets& Update(Octets& o);
    // The most bytes one Update may leave in o. A filter that expands its
    // input (a decompressor) raises instead of producing more; the others
    // never produce more than they are given and ignore it.
    virtual void SetOutputLimit(std::int64_t limit);
    virtual Octets& Final(Octets& o);
    virtual std::shared_ptr<Security> Clone() = 0;

protected:
    explicit Security(int type) : m_type(type) {}
    Security(const Security&) = default;
    Security& operator=(const Security&) = delete;

private:
    int m_type;
};

} // namespace VEXO::Common::Security
