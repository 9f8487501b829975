// The filter base and the registry of prototypes by name and by number.
#include "net/vexo/Security.h"

#include "net/vexo/ARCFourSecurity.h"
#include "net/vexo/CompressARCFourSecurity.h"
#include "net/vexo/DecompressARCFourSecurity.h"
#include "net/vexo/DecompressSecurity.h"
#include "net/vexo/HMAC_MD5Hash.h"
#include "net/vexo/MD5Hash.h"
#include "net/vexo/NullSecurity.h"
#include "net/vexo/Random.h"

#include <map>
#include <string>

namespace VEXO::Common::Security
{

namespace
{

using Registry = std::map<std::string, std::shared_ptr<Security>, std::less<>>;

// Each prototype under its upper-case name and under its number in decimal.
const Registry& Map()
{
    // Filled once on first use; the language makes this initialization thread-safe, and the map is
    // constant afterwards.
    static const Registry map = []
    {
        Registry filled;
        const auto add = [&filled](const char* name, std::shared_ptr<Security> prototype)
        {
            // The number goes in first, while prototype is still held; the second emplace moves it
            // away. Both keys share one object: "2" and "ARCFOURSECURITY" lead to the same
            // prototype.
            filled.emplace(std::to_string(prototype->Type()), prototype);
            filled.emplace(name, std::move(prototype));
        };
        add("RANDOM", std::make_shared<Random>());
        add("NULLSECURITY", std::make_shared<NullSecurity>());
        add("ARCFOURSECURITY", std::make_shared<ARCFourSecurity>());
        add("MD5HASH", std::make_shared<MD5Hash>());
        add("HMAC_MD5HASH", std::make_shared<HMAC_MD5Hash>());
        add("COMPRESSARCFOURSECURITY", std::make_shared<CompressARCFourSecurity>());
        add("DECOMPRESSARCFOURSECURITY", std::make_shared<DecompressARCFourSecurity>());
        add("DECOMPRESSSECURITY", std::make_shared<DecompressSecurity>());
        return filled;
    }();
    return map;
}

} // namespace

std::shared_ptr<Security> Security::Create(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
    {
        // Only ASCII letters change, independent of the locale, so "md5Hash" finds "MD5HASH" and
        // decimal keys stay as they are.
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    const Registry& map = Map();
    const auto found = map.find(key);
    if (found == map.end())
    {
        return std::make_shared<NullSecurity>();
    }
    // Clone decides whether the caller gets its own object; the null and random filters hand out
    // the shared prototype.
    return found->second->Clone();
}

std::shared_ptr<Security> Security::Create(int type)
{
    // Goes through the decimal key: 2 looks up "2", while 42 has no entry and yields a null
    // filter.
    return Create(std::to_string(type));
}

void Security::SetParameter(const Octets&) {}

void Security::GetParameter(Octets&) {}

// The base leaves the bytes untouched, and this inherited behaviour is the whole of the null
// filter.
Octets& Security::Update(Octets& o)
{
    return o;
}

void Security::SetOutputLimit(std::int64_t) {}

Octets& Security::Final(Octets& o)
{
    return o;
}

} // namespace VEXO::Common::Security
