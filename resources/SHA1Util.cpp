// SHA-1 digests over nettle, and their Lua binding.
#include "resources/SHA1Util.h"

#include "luabridge/LuaBind.h"
#include "resources/HexText.h"

#include <nettle/sha1.h>

#include <array>

// Computes SHA-1 digests through one nettle context held in a static pointer. Both SHA1_Hash
// overloads go through Digest, which makes the context if needed, restarts it, feeds in two byte
// ranges and turns the result into hex text. Dispose may come at any point between digests, since
// Digest calls Initialize itself.
void SHA1Util::HasherFree::operator()(sha1_ctx* context) const
{
    delete context;
}

void SHA1Util::Initialize()
{
    if (!sha1)
        sha1.reset(new sha1_ctx);
}

std::string SHA1Util::SHA1_Hash(const std::string& str_sha1_in)
{
    return Digest(reinterpret_cast<const std::uint8_t*>(str_sha1_in.data()), str_sha1_in.size(), {});
}

std::string SHA1Util::SHA1_Hash(const std::vector<std::uint8_t>& bytes_data_in, const std::string& secret)
{
    return Digest(bytes_data_in.data(), bytes_data_in.size(), secret);
}

void SHA1Util::Dispose()
{
    sha1.reset();
}

std::string SHA1Util::Digest(const std::uint8_t* first, std::size_t firstSize, const std::string& second)
{
    Initialize();
    // Must precede the first update: new sha1_ctx leaves the fields unset, and a reused context
    // must start afresh.
    sha1_init(sha1.get());
    sha1_update(sha1.get(), firstSize, first);
    // No separator or length goes between the parts, so "ab" with "c" gives the same digest as
    // "abc" with an empty second part.
    sha1_update(sha1.get(), second.size(), reinterpret_cast<const std::uint8_t*>(second.data()));
    std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest{};
    sha1_digest(sha1.get(), digest.size(), digest.data());
    return LowerHex(digest);
}

// The casts pick one overload each, as the bare name SHA1_Hash is ambiguous as a template
// argument.
KT_BIND_CLASS(
    SHA1Util, HostObject, "SHA1Util", true, LuaBind::StaticMethod<&SHA1Util::Initialize>("Initialize"),
    LuaBind::StaticMethod<static_cast<std::string (*)(const std::string&)>(&SHA1Util::SHA1_Hash)>(
        "SHA1_Hash"),
    LuaBind::StaticMethod<static_cast<std::string (*)(const std::vector<std::uint8_t>&, const std::string&)>(
        &SHA1Util::SHA1_Hash)>("SHA1_Hash"),
    LuaBind::StaticMethod<&SHA1Util::Dispose>("Dispose"));
