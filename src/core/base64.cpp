/*
 * Strict Base64 decoding on top of libsodium.
 */
#include "core/base64.hpp"

#include <sodium.h>

namespace kivrana {

Result<std::string> decode_base64(std::string_view text) {
  // Room for a partial last group too: 10 characters give 10 / 4 * 3 + 3 = 9 bytes.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given `end`, libsodium stops quietly at a foreign character, hence the comparison.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return Error{"not Base64 text"};
  bytes.resize(length);
  return bytes;
}

}  // namespace kivrana
