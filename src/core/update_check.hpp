#pragma once
// Asks the update feed whether a newer version exists for this build.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/https_client.hpp"
#include "core/update_feed.hpp"

namespace kivrana {

// Size, connect time, whole time and stall time of a transfer.
inline constexpr TransferLimits FEED_LIMITS{MAX_FEED_BYTES, std::chrono::seconds(15), std::chrono::seconds(30),
                                            std::chrono::seconds(30)};
inline constexpr TransferLimits PACKAGE_LIMITS{64 * 1024 * 1024, std::chrono::seconds(15), std::chrono::minutes(10),
                                               std::chrono::seconds(30)};

// How the updater reaches the server.
struct UpdateTransport {
  HttpsClient client;
  TransferLimits feed = FEED_LIMITS;
  TransferLimits package = PACKAGE_LIMITS;
};

// Replaces "{{current_version}}", "{{target}}", "{{arch}}" and "{{bundle_type}}",
// plain or percent-encoded, in the feed address.
std::string expand_feed_url(std::string_view url, std::string_view current_version);

// 204 and a feed whose version is not newer mean no update; any other status
// outside 2xx, and a body that is not a feed, are failures.
Result<std::optional<UpdateOffer>> check_for_update(const UpdateTransport& transport, std::string_view feed_url,
                                                    std::string_view running_version);

}  // namespace kivrana
