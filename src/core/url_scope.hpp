#pragma once
// Strict parsing of the addresses the page hands to the host, and the check
// of the opener's scope: only plain web addresses leave the program.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kivrana {

struct ParsedUrl {
  std::string scheme;  // lower-cased, without the colon
  std::string host;    // lower-cased; empty for addresses without an authority
  std::string port;    // digits only, or empty
  bool has_authority = false;
};

// Parses an absolute address. Refuses anything outside the characters an
// address may hold (controls, blanks, non-ASCII, backslashes, quotes, broken
// percent escapes), user information in the authority, and a web address
// (http, https) without a host.
Result<ParsedUrl> parse_url(std::string_view url);

// The addresses the opener may open: those whose scheme is listed.
struct UrlScope {
  std::vector<std::string> schemes;
};

// Ok when the address parses and its scheme lies in the scope; the refusal
// names the address as not allowed.
Status check_url(const UrlScope& scope, std::string_view url);

}  // namespace kivrana
