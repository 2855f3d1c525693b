/*
 * Decodes minisign key and signature files and checks a message against them in two steps. The
 * first signature covers the message or its hash; the second covers the first signature plus the
 * comment text, so verify_minisign returns that comment only after both hold. check_signed_version
 * reads text and checks no signature, so it must be given the comment that verify_minisign
 * returned. The first failure ends the work and comes back as an Error.
 */
#include "core/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "core/base64.hpp"

namespace kivrana {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::size_t kKeyLineBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
// 2 + 8 + 64 = 74 bytes, against 2 + 8 + 32 = 42 for a key line.
constexpr std::size_t kSignatureLineBytes = 2 + 8 + crypto_sign_BYTES;

// The lines of a file, without "\n" or "\r\n"; a final newline ends the last line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // An empty line in the middle still counts as a line, which matters to the callers' exact line
  // counts.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

const unsigned char* bytes_of(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// sodium_init answers 1 when the library was already started, so repeated calls pass; -1 is the
// failure.
bool ready() { return sodium_init() >= 0; }

}  // namespace

Result<MinisignKey> parse_minisign_key(std::string_view file_base64) {
  const auto file = decode_base64(file_base64);
  if (!file) return Error{"update key: the setting is not Base64 text"};
  const auto lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
    return Error{"update key: not a minisign public-key file (a comment line and a key line)"};
  const auto key_line = decode_base64(lines[1]);
  // The exact size is checked first, so the copies below from offsets 2 and 10 stay inside the
  // decoded line.
  if (!key_line || key_line->size() != kKeyLineBytes || key_line->compare(0, 2, "Ed") != 0)
    return Error{"update key: the key line is not an Ed25519 minisign key"};
  MinisignKey key;
  std::memcpy(key.key_id.data(), key_line->data() + 2, key.key_id.size());
  std::memcpy(key.public_key.data(), key_line->data() + 10, key.public_key.size());
  return key;
}

Result<std::string> verify_minisign(const MinisignKey& key, std::string_view signature_file_base64,
                                    std::span<const unsigned char> message) {
  if (!ready()) return Error{"signature: the crypto library did not start"};
  const auto file = decode_base64(signature_file_base64);
  if (!file) return Error{"signature: not Base64 text"};
  const auto lines = lines_of(*file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return Error{"signature: not a minisign signature file"};
  const auto signature = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  if (!signature || signature->size() != kSignatureLineBytes || !global || global->size() != crypto_sign_BYTES)
    return Error{"signature: a signature line is malformed"};

  const std::string algorithm = signature->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return Error{"signature: unknown algorithm \"" + algorithm + "\""};
  // Neither signature covers the key id. It tells a wrong key apart early, with a clearer error;
  // the checks below decide.
  if (std::memcmp(signature->data() + 2, key.key_id.data(), key.key_id.size()) != 0)
    return Error{"signature: made with another key"};
  const unsigned char* sig = bytes_of(*signature) + 10;

  bool valid = false;
  if (algorithm == "ED") {
    // 64 bytes, because BLAKE2b's output depends on the length asked for and a shorter hash would
    // not match.
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, message.data(), message.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(sig, hash, sizeof hash, key.public_key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(sig, message.data(), message.size(), key.public_key.data()) == 0;
  }
  if (!valid) return Error{"signature: does not match the package"};

  const std::string trusted(lines[2].substr(kTrusted.size()));
  // The signature bytes come first, then the text, as they were signed. A comment taken from
  // another signature file fails here.
  std::string signed_comment(reinterpret_cast<const char*>(sig), crypto_sign_BYTES);
  signed_comment += trusted;
  if (crypto_sign_verify_detached(bytes_of(*global), bytes_of(signed_comment), signed_comment.size(),
                                  key.public_key.data()) != 0)
    return Error{"signature: the trusted comment is not the signed one"};
  return trusted;
}

Status check_signed_version(std::string_view trusted_comment, std::string_view version) {
  constexpr std::string_view kField = "version:";
  std::string_view found;
  int count = 0;
  // The <= gives an empty comment, or the empty field after a last tab, its own pass instead of
  // stopping short.
  for (std::size_t start = 0; start <= trusted_comment.size();) {
    const std::size_t end = trusted_comment.find('\t', start);
    const std::string_view field = trusted_comment.substr(start, end == std::string_view::npos ? end : end - start);
    if (field.starts_with(kField)) {
      found = field.substr(kField.size());
      ++count;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (count == 0) return Error{"signature: the trusted comment names no version"};
  if (count > 1) return Error{"signature: the trusted comment names more than one version"};
  // Compared letter for letter: "2.0" does not match "2.0.0".
  if (found != version)
    return Error{"signature: signed for version \"" + std::string(found) + "\", not " + std::string(version)};
  return ok_status();
}

}  // namespace kivrana
