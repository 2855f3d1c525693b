/*
 * Turns the feed's JSON text into an UpdateOffer. read_update_feed settles the version question
 * first; package_entry then picks the object that holds the package, and the address and signature
 * found there must pass check_package_url and check_signature_text before they enter the offer.
 * Failures come back as an Error, while an empty optional means that the feed's version is not
 * newer.
 */
#include "core/update_feed.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "core/base64.hpp"
#include "core/json_value.hpp"

namespace kivrana {

namespace {

Error bad_feed(const std::string& why) { return Error{"update feed: " + why}; }

// A member that, when present, must be text.
Result<std::optional<std::string>> optional_text(const JsonValue& object, const char* name) {
  const JsonValue* member = object.member(name);
  if (!member) return std::optional<std::string>();
  // A member of another kind is an error, not the same as an absent one, so a numeric "notes" in a
  // newer feed refuses the whole offer.
  if (member->kind != JsonValue::Kind::string) return bad_feed(std::string("\"") + name + "\" is not text");
  return std::optional<std::string>(member->text);
}

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// curl_url_get allocates the text it returns, so it is freed here on both outcomes; curl_free
// accepts null. An empty part counts as absent.
bool has_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  const bool present = curl_url_get(url, part, &value, 0) == CURLUE_OK && value && *value;
  curl_free(value);
  return present;
}

// An absolute https address with a host and no user name, in printable ASCII.
Status check_package_url(std::string_view url) {
  if (url.size() > MAX_PACKAGE_URL_LENGTH) return bad_feed("the package address is too long");
  // Lets through 0x21 to 0x7e. Bytes from 0x80 up fail whether char is signed or not, and with NUL
  // excluded the c_str() below hands curl the whole address.
  if (!std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
    return bad_feed("the package address holds spaces, control or non-ASCII characters");
  const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  const std::string text(url);
  // With no flags set, curl neither guesses nor fills in a scheme, so "host/file" fails here.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return bad_feed("the package address is not a URL");
  char* scheme = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
  const bool https = scheme && std::string_view(scheme) == "https";
  curl_free(scheme);
  if (!https) return bad_feed("the package address is not https");
  if (has_part(parsed.get(), CURLUPART_USER) || has_part(parsed.get(), CURLUPART_PASSWORD) ||
      text.find('@') != std::string::npos)
    return bad_feed("the package address holds a user name");
  if (!has_part(parsed.get(), CURLUPART_HOST)) return bad_feed("the package address has no host");
  return ok_status();
}

Status check_signature_text(std::string_view signature) {
  if (signature.size() > MAX_SIGNATURE_LENGTH) return bad_feed("the signature is too long");
  // Decoding serves as a check of the form here: the decoded bytes are dropped and the offer keeps
  // the text.
  if (!decode_base64(signature)) return bad_feed("the signature is not Base64 text");
  return ok_status();
}

// The entry with the package: this platform's under "platforms", else the top level.
Result<const JsonValue*> package_entry(const JsonValue& feed, std::string_view platform) {
  const JsonValue* platforms = feed.member("platforms");
  // The returned pointer reaches into the caller's feed, which must outlive it. Once "platforms"
  // is present, a missing key is an error and the top level is not tried.
  if (!platforms) return &feed;
  if (platforms->kind != JsonValue::Kind::object) return bad_feed("\"platforms\" is not an object");
  const JsonValue* entry = platforms->member(platform);
  if (!entry) return bad_feed("no package for " + std::string(platform));
  if (entry->kind != JsonValue::Kind::object) return bad_feed("the entry for " + std::string(platform) + " is not an object");
  return entry;
}

}  // namespace

std::string_view build_architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "no package architecture name for this machine"
#endif
}

// On a 64-bit x86 build this gives "linux-x86_64"; a feed with "platforms" must use exactly this
// spelling as its key.
std::string platform_key() { return "linux-" + std::string(build_architecture()); }

Result<std::optional<UpdateOffer>> read_update_feed(std::string_view body, const SemanticVersion& running,
                                                    std::string_view platform) {
  const auto feed = parse_json(body, {.max_bytes = MAX_FEED_BYTES, .max_depth = MAX_FEED_DEPTH});
  if (!feed) return bad_feed(feed.error());
  if (feed->kind != JsonValue::Kind::object) return bad_feed("not an object");
  const JsonValue* version_field = feed->member("version");
  if (!version_field || version_field->kind != JsonValue::Kind::string) return bad_feed("\"version\" is not text");
  const auto version = parse_semantic_version(version_field->text);
  if (!version) return bad_feed(version.error());
  // An equal or older version ends here, before the package fields are looked at, so a feed
  // without an address is still a plain "no update" for a current program.
  if (!is_newer(*version, running)) return std::optional<UpdateOffer>();

  UpdateOffer offer;
  offer.version = version_field->text;
  const auto notes = optional_text(*feed, "notes");
  const auto date = optional_text(*feed, "pub_date");
  if (!notes) return Error{notes.error()};
  if (!date) return Error{date.error()};
  offer.notes = notes->value_or("");
  offer.pub_date = date->value_or("");

  const auto entry = package_entry(*feed, platform);
  if (!entry) return Error{entry.error()};
  const auto url = optional_text(**entry, "url");
  const auto signature = optional_text(**entry, "signature");
  if (!url || !signature) return Error{(!url ? url : signature).error()};
  // optional_text accepts absence, which suits the notes and date above; the address and signature
  // are required, so absence becomes a failure here.
  if (!*url || !*signature) return bad_feed("the package address or signature is missing");
  if (const Status checked = check_package_url(**url); !checked) return Error{checked.error()};
  if (const Status checked = check_signature_text(**signature); !checked) return Error{checked.error()};
  offer.url = **url;
  offer.signature = **signature;
  return std::optional<UpdateOffer>(std::move(offer));
}

}  // namespace kivrana
