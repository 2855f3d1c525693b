/*
 * Splits an address into scheme, host and port and decides whether the scheme is on a given list.
 * parse_url checks the characters of the whole text first, so the later steps can cut it at plain
 * ASCII delimiters; parse_authority handles the part after "//". check_url builds on the parsed
 * form and turns both a parse failure and an unlisted scheme into a "not allowed" error.
 */
#include "core/url_scope.hpp"

#include <algorithm>

namespace kivrana {
namespace {

// These tests compare ASCII ranges directly, so the locale has no influence and bytes from 0x80 up
// match none of them.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// The characters an address may carry unescaped.
bool is_url_char(char c) {
  if (is_alpha(c) || is_digit(c)) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

bool has_valid_characters(std::string_view url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (!is_url_char(url[i])) return false;
    // Two hex digits must follow the percent sign: "%41" passes because index 2 is still inside,
    // while "%4" at the end is refused.
    if (url[i] == '%' && (i + 2 >= url.size() || !is_hex(url[i + 1]) || !is_hex(url[i + 2]))) return false;
  }
  return true;
}

bool is_host_name(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  return std::all_of(host.begin(), host.end(), [](char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.'; });
}

bool is_ipv6_literal(std::string_view host) {
  // The shortest literal, "[::]", has four characters.
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  std::string_view inner = host.substr(1, host.size() - 2);
  return std::all_of(inner.begin(), inner.end(), [](char c) { return is_hex(c) || c == ':' || c == '.'; });
}

bool is_port(std::string_view port) {
  // At most five digits reach stoul, so it cannot throw; 65535 passes and 65536 does not.
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit)) return false;
  return std::stoul(std::string(port)) <= 65535;
}

Error malformed(std::string_view why) { return Error{"malformed address: " + std::string(why)}; }

Status parse_authority(std::string_view authority, ParsedUrl& out) {
  if (authority.find('@') != std::string_view::npos) return malformed("user information is not accepted");
  std::string_view host = authority;
  std::string_view port;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  // A colon separates a port only when it follows the closing bracket. In "[::1]:80" the last
  // colon is at 5 and the bracket at 4, giving port "80"; in "[::1]" the last colon is at 2, so
  // the whole text is the host.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    // A colon with nothing after it, as in "host:", is refused as well.
    if (!is_port(port)) return malformed("bad port");
  }
  if (!host.empty() && !is_host_name(host) && !is_ipv6_literal(host)) return malformed("bad host");
  out.host = lowered(host);
  out.port = std::string(port);
  return ok_status();
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view url) {
  if (url.empty()) return malformed("empty");
  if (!has_valid_characters(url)) return malformed("characters outside an address");
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return malformed("no scheme");
  for (char c : url.substr(0, colon))
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return malformed("bad scheme");

  ParsedUrl out;
  // Lower-casing makes "HTTPS:" match a scope entry "https"; the entries themselves are compared
  // as they are and must be in lower case.
  out.scheme = lowered(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // Without a path, query or fragment `end` is npos and substr takes all the rest.
    const std::size_t end = rest.find_first_of("/?#");
    auto authority = parse_authority(rest.substr(0, end), out);
    if (!authority) return Error{authority.error()};
    out.has_authority = true;
  } else if (rest.empty()) {
    // "mailto:" alone fails here, while "mailto:a@b" is accepted with no authority, since '@' is
    // refused only inside one.
    return malformed("nothing after the scheme");
  }
  // Also catches "https:host", which has no "//" and therefore leaves the host empty.
  if ((out.scheme == "http" || out.scheme == "https") && out.host.empty()) return malformed("web address without a host");
  return out;
}

Status check_url(const UrlScope& scope, std::string_view url) {
  auto parsed = parse_url(url);
  const bool allowed = parsed && std::find(scope.schemes.begin(), scope.schemes.end(), parsed->scheme) != scope.schemes.end();
  if (allowed) return ok_status();
  // A malformed address may hold control characters: it is not echoed back.
  if (!parsed) return Error{"not allowed: " + parsed.error()};
  // Echoing is possible here because parse_url has limited the text to printable ASCII.
  return Error{"not allowed: " + std::string(url)};
}

}  // namespace kivrana
