/*
 * Recognises gzip data and unpacks it in memory through zlib, one chunk at a time, testing the cap
 * before each step.
 */
#include "core/gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kivrana {

namespace {

constexpr int kGzipWindow = 16 + MAX_WBITS;  // a gzip header, not a zlib one
constexpr std::size_t kChunk = 1 << 20;

}  // namespace

bool is_gzip(std::span<const unsigned char> bytes) { return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b; }

Result<std::string> gunzip(std::span<const unsigned char> bytes, std::uint64_t max_bytes) {
  // zlib counts its input in a uInt, so a larger size would be cut by the cast below.
  if (bytes.size() > std::numeric_limits<uInt>::max()) return Error{"gzip: the data is too large"};
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindow) != Z_OK) return Error{"gzip: cannot start"};
  std::string out;
  stream.next_in = const_cast<Bytef*>(bytes.data());
  int code = Z_OK;
  stream.avail_in = static_cast<uInt>(bytes.size());
  while (code == Z_OK) {
    if (out.size() >= max_bytes) {
      inflateEnd(&stream);
      return Error{"gzip: unpacks to more than " + std::to_string(max_bytes) + " bytes"};
    }
    const std::size_t room = std::min<std::uint64_t>(kChunk, max_bytes - out.size());
    const std::size_t before = out.size();
    out.resize(before + room);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    stream.avail_out = static_cast<uInt>(room);
    code = inflate(&stream, Z_NO_FLUSH);
    // inflate may fill just part of the room; cutting the rest off keeps out.size() the true count
    // for the cap.
    out.resize(before + room - stream.avail_out);
    if (code == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  // Both are needed: Z_STREAM_END means the trailer's checksum matched, and no input left means
  // nothing follows the member.
  const bool ended = code == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!ended) return Error{"gzip: the data is damaged or cut short"};
  return out;
}

}  // namespace kivrana
