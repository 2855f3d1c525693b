#pragma once
// Minisign public keys and signatures, verified with libsodium.
//
// Public-key file:  "untrusted comment: ..." \n Base64("Ed" | key id[8] | Ed25519 key[32])
// Signature file:   "untrusted comment: ..." \n Base64(algorithm[2] | key id[8] | signature[64]) \n
//                   "trusted comment: " text \n Base64(global signature[64])
// Algorithm "Ed" signs the bytes themselves, "ED" their BLAKE2b-512 hash; the
// global signature covers signature[64] followed by the trusted comment's text.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace kivrana {

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> public_key{};
};

// From the Base64 text of a whole public-key file (the build setting's form).
Result<MinisignKey> parse_minisign_key(std::string_view file_base64);

// Checks the signature file, given as Base64 text of the file, over `message`
// and answers its trusted comment.
Result<std::string> verify_minisign(const MinisignKey& key, std::string_view signature_file_base64,
                                    std::span<const unsigned char> message);

// The trusted comment's tab-separated fields must hold exactly one "version:"
// field, and it must name `version`.
Status check_signed_version(std::string_view trusted_comment, std::string_view version);

}  // namespace kivrana
