#pragma once
// The update feed: {"version", "notes"?, "pub_date"?, "platforms"?: {key: {"url", "signature"}}}
// or, for a feed of one platform, "url" and "signature" at the top level.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/semantic_version.hpp"

namespace kivrana {

inline constexpr std::size_t MAX_FEED_BYTES = 64 * 1024;
inline constexpr std::size_t MAX_FEED_DEPTH = 8;
inline constexpr std::size_t MAX_PACKAGE_URL_LENGTH = 2048;
inline constexpr std::size_t MAX_SIGNATURE_LENGTH = 4096;  // Base64 text of a signature file

// A newer version offered for this platform.
struct UpdateOffer {
  std::string version;  // as the feed writes it
  std::string notes;
  std::string pub_date;
  std::string url;        // of the package
  std::string signature;  // Base64 text of its minisign signature file
};

// The build's architecture as packages name it, e.g. "x86_64".
std::string_view build_architecture();
// "linux-" and the architecture: the key of this build's entry under "platforms".
std::string platform_key();

// Nothing when the feed's version is not newer than `running`; a failure when
// the feed is malformed or offers nothing for `platform`.
Result<std::optional<UpdateOffer>> read_update_feed(std::string_view body, const SemanticVersion& running,
                                                    std::string_view platform);

}  // namespace kivrana
