// SHA1Util: SHA-1 digests (FIPS 180-4) of texts and byte arrays as 40
// lower-case hexadecimal digits, over one shared hasher made on first use.
// Main thread only.
//
// SHA1_Hash(bytes, secret) digests the bytes followed by the secret: a plain
// digest of the concatenation, not an HMAC, so it does not authenticate.
#pragma once

#include "luabridge/HostType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sha1_ctx;

class SHA1Util
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~SHA1Util() = default;

    // Makes the hasher when there is none.
    static void Initialize();
    // The digest of the text's bytes (UTF-8).
    static std::string SHA1_Hash(const std::string& str_sha1_in);
    // The digest of bytes_data_in followed by the UTF-8 bytes of secret.
    static std::string SHA1_Hash(const std::vector<std::uint8_t>& bytes_data_in, const std::string& secret);
    // Releases the hasher; the next digest makes a new one.
    static void Dispose();

    static bool HasHasher() { return sha1 != nullptr; }

private:
    struct HasherFree
    {
        void operator()(sha1_ctx* context) const;
    };
    static std::string Digest(const std::uint8_t* first, std::size_t firstSize, const std::string& second);

    static inline std::unique_ptr<sha1_ctx, HasherFree> sha1;
};

KT_HOST_TYPE(SHA1Util);
