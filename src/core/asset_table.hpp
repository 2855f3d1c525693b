#pragma once
// The page assets built into the executable, Brotli-compressed.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kivrana {

struct EmbeddedAsset {
  std::string_view path;                    // exact request path, "/index.html"
  std::span<const unsigned char> compressed;
  std::size_t size;                         // size of the decoded document
};

// Defined by the generated page source.
EmbeddedAsset embedded_page();

class AssetTable {
 public:
  explicit AssetTable(std::vector<EmbeddedAsset> entries) : entries_(std::move(entries)) {}

  // The asset stored under exactly this path, or null.
  const EmbeddedAsset* find(std::string_view path) const;

  // The decoded bytes of the asset under this path. Anything but a complete
  // decode of exactly the recorded size is an error, never a partial page.
  Result<std::string> load(std::string_view path) const;

 private:
  std::vector<EmbeddedAsset> entries_;
};

}  // namespace kivrana
