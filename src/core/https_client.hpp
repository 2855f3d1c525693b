#pragma once
// GET over HTTPS only (redirects included), with the peer always verified,
// TLS 1.2 or newer, at most 5 redirects, and caps on size and time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace kivrana {

inline constexpr std::string_view UPDATER_USER_AGENT = "kivrana-updater/1.19.0";

struct TransferLimits {
  std::uint64_t max_bytes;
  std::chrono::milliseconds connect;
  std::chrono::milliseconds total;
  std::chrono::milliseconds stall;  // no byte for this long ends the transfer
};

struct HttpsGet {
  std::string url;
  std::string accept;  // the Accept header
  TransferLimits limits;
};

// Takes the body in pieces; false stops the transfer as a failure.
using BodySink = std::function<bool(std::string_view piece)>;

class HttpsClient {
 public:
  // Trusts the system's certificate store.
  HttpsClient() = default;
  // Trusts the certificates in `ca_file` instead (tests). Verification itself is never switched off.
  explicit HttpsClient(std::string ca_file) : ca_file_(std::move(ca_file)) {}

  // Answers the final status. Only a 2xx body reaches the sink; a body over the
  // cap, a short or cut body, a timeout or any transport fault is a failure.
  Result<long> get(const HttpsGet& request, const BodySink& sink) const;

 private:
  std::string ca_file_;
};

}  // namespace kivrana
