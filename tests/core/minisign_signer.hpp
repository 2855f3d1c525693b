#pragma once
// A minisign key pair made for one test run, and signature files made with it,
// part by part so that tests can spoil any one part.
#include <sodium.h>

#include <algorithm>
#include <cstdlib>

#include <string>
#include <string_view>

namespace kivrana {

inline std::string base64_of(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

struct SignatureParts {
  std::string algorithm;  // "Ed" or "ED"
  std::string key_id;     // 8 bytes
  std::string signature;  // 64 bytes
  std::string trusted_comment;
  std::string global_signature;  // 64 bytes

  // The Base64 text of the signature file, as a feed carries it.
  std::string file_base64() const {
    return base64_of("untrusted comment: signature from a test key\n" + base64_of(algorithm + key_id + signature) +
                     "\ntrusted comment: " + trusted_comment + "\n" + base64_of(global_signature) + "\n");
  }
};

class MinisignSigner {
 public:
  MinisignSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_, secret_key_);
    randombytes_buf(key_id_, sizeof key_id_);
  }

  // Another key pair under this one's key id.
  MinisignSigner with_same_id() const {
    MinisignSigner other;
    std::copy(std::begin(key_id_), std::end(key_id_), other.key_id_);
    return other;
  }

  std::string key_id() const { return std::string(reinterpret_cast<const char*>(key_id_), sizeof key_id_); }

  // The key line of the public-key file, and the Base64 text of the whole file.
  std::string key_line() const {
    return base64_of("Ed" + key_id() + std::string(reinterpret_cast<const char*>(public_key_), sizeof public_key_));
  }
  std::string public_key_file() const { return "untrusted comment: minisign public key for a test\n" + key_line() + "\n"; }
  std::string public_key_setting() const { return base64_of(public_key_file()); }

  SignatureParts sign_parts(std::string_view message, std::string trusted_comment, std::string algorithm = "ED") const {
    SignatureParts parts{algorithm, key_id(), detached(signed_bytes(message, algorithm)), std::move(trusted_comment), ""};
    parts.global_signature = detached(parts.signature + parts.trusted_comment);
    return parts;
  }
  std::string sign(std::string_view message, std::string trusted_comment, std::string algorithm = "ED") const {
    return sign_parts(message, std::move(trusted_comment), std::move(algorithm)).file_base64();
  }

 private:
  static std::string signed_bytes(std::string_view message, std::string_view algorithm) {
    if (algorithm != "ED") return std::string(message);
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    return std::string(reinterpret_cast<const char*>(hash), sizeof hash);
  }
  std::string detached(std::string_view bytes) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         secret_key_);
    return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
  }

  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
  unsigned char key_id_[8];
};

}  // namespace kivrana
