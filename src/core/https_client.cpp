/*
 * Runs one blocking GET through libcurl, with a fresh handle for each call. While
 * curl_easy_perform runs, curl passes body pieces to on_body, which counts them against the cap
 * and hands those of a 2xx answer to the sink. A Transfer on get's stack links the two: its flags
 * tell get why on_body stopped, since curl reports both kinds of stop as the same write error.
 */
#include "core/https_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kivrana {

namespace {

constexpr long kMaxRedirects = 5;

struct Transfer {
  CURL* curl;
  const BodySink* sink;
  std::uint64_t max_bytes;
  std::uint64_t received = 0;
  bool over_cap = false;
  bool refused_by_sink = false;
};

bool is_success(long status) { return status >= 200 && status < 300; }

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  transfer->received += length;
  // Counted before delivery, so the sink is never handed more than max_bytes in all.
  if (transfer->received > transfer->max_bytes) {
    transfer->over_cap = true;
    return CURL_WRITEFUNC_ERROR;
  }
  long status = 0;
  curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
  if (!is_success(status)) return length;  // an error page is read, within the cap, but not kept
  if (!(*transfer->sink)(std::string_view(data, length))) {
    transfer->refused_by_sink = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

void start_curl() {
  static std::once_flag once;
  // libcurl's global setup must be finished before a handle is made; call_once makes simultaneous
  // first callers wait for it.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Result<long> HttpsClient::get(const HttpsGet& request, const BodySink& sink) const {
  start_curl();
  const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Error{"https: no transfer handle"};
  const std::string accept = "Accept: " + request.accept;
  // curl does not copy the list, so it has to live until the transfer is over.
  const std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(nullptr, accept.c_str()));
  const std::string user_agent(UPDATER_USER_AGENT);
  Transfer transfer{curl.get(), &sink, request.limits.max_bytes};
  char reason[CURL_ERROR_SIZE] = "";

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate match the host name, beyond the chain check of VERIFYPEER.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file_.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limits.total.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // curl takes whole seconds here, so the stall limit is rounded up: 1500 ms gives 2. The minimum
  // of 1 matters because 0 would switch the check off.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<long long>(1, (request.limits.stall.count() + 999) / 1000)));
  // Refuses early when the server announces too large a size; on_body covers answers that announce
  // none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limits.max_bytes));
  // Keeps curl from using signals for timeouts, which is unsafe with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  // The flags are looked at before the general code test, which would report just a write error.
  if (transfer.over_cap || code == CURLE_FILESIZE_EXCEEDED)
    return Error{"https: the answer is larger than " + std::to_string(request.limits.max_bytes) + " bytes"};
  if (transfer.refused_by_sink) return Error{"https: the body could not be stored"};
  if (code != CURLE_OK)
    return Error{std::string("https: ") + (reason[0] ? reason : curl_easy_strerror(code))};
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A 404 or 500 also arrives here as a successful Result, so the caller must check the status.
  return status;
}

}  // namespace kivrana
