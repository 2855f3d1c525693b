/*
 * Looks up embedded page assets by exact path and unpacks them with Brotli into a buffer of the
 * recorded size.
 */
#include "core/asset_table.hpp"

#include <brotli/decode.h>

namespace kivrana {

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  for (const auto& entry : entries_)
    if (entry.path == path) return &entry;
  return nullptr;
}

Result<std::string> AssetTable::load(std::string_view path) const {
  const EmbeddedAsset* asset = find(path);
  if (!asset) return Error{"no asset at " + std::string(path)};
  std::string out(asset->size, '\0');
  // Goes in as the buffer's capacity and comes back as the bytes written. A longer document fails
  // to decode; a shorter one is caught by the size comparison.
  std::size_t decoded = out.size();
  const auto status = BrotliDecoderDecompress(asset->compressed.size(), asset->compressed.data(), &decoded,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS) return Error{"asset " + std::string(path) + " does not decode"};
  if (decoded != asset->size) return Error{"asset " + std::string(path) + " decodes to the wrong size"};
  return out;
}

}  // namespace kivrana
