/*
 * Parses version texts strictly and orders them by precedence. Parsing cuts from the end: the
 * build part at the first plus, then the pre-release at the first dash, and what remains must be
 * exactly three numbers. Pre-release identifiers are stored as text, so the comparison decides for
 * each pair whether they count as numbers. It relies on the parser having refused leading zeros in
 * them.
 */
#include "core/semantic_version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace kivrana {

namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits[0] == '0'; }

// Keeps empty parts: "1..2" gives three and an empty text gives one. The callers' checks then
// reject the empty ones.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool parse_number(std::string_view digits, unsigned& value) {
  if (!is_digits(digits) || has_leading_zero(digits)) return false;
  // from_chars reports a number too large for unsigned as an error, so such a version is rejected
  // instead of wrapping.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc{} && end == digits.data() + digits.size();
}

// Numeric identifiers compare by value, without any width limit.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros the longer number is the larger, so 10 beats 9 by length; at equal
    // length, text order is numeric order.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier sorts before one with letters: alpha.1 is below alpha.beta.
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const Error bad{"version \"" + std::string(text) + "\" is not a semantic version MAJOR.MINOR.PATCH"};
  SemanticVersion version;
  std::string_view core = text;
  // The plus must be cut first, since build metadata may hold dashes: in 1.0.0+a-b the dash starts
  // no pre-release.
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    for (const auto part : split(core.substr(plus + 1), '.')) {
      if (!is_identifier(part)) return bad;
      version.build.emplace_back(part);
    }
    core = core.substr(0, plus);
  }
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    for (const auto part : split(core.substr(dash + 1), '.')) {
      // The leading zero rule binds purely numeric identifiers: 01 fails, while 0a passes.
      if (!is_identifier(part) || (is_digits(part) && has_leading_zero(part))) return bad;
      version.prerelease.emplace_back(part);
    }
    core = core.substr(0, dash);
  }
  const auto numbers = split(core, '.');
  // The count is tested first, so 1.2 fails before numbers[2] is touched.
  if (numbers.size() != 3 || !parse_number(numbers[0], version.major) || !parse_number(numbers[1], version.minor) ||
      !parse_number(numbers[2], version.patch))
    return bad;
  return version;
}

std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0)
    return order;
  // A release outranks its pre-releases.
  const bool a_release = a.prerelease.empty();
  const bool b_release = b.prerelease.empty();
  // false sorts before true, so the side without a pre-release is greater, and two releases are
  // equal.
  if (a_release || b_release) return a_release <=> b_release;
  const std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i)
    if (const auto order = compare_identifier(a.prerelease[i], b.prerelease[i]); order != 0) return order;
  // The shared identifiers are all equal here, so the longer list wins: 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace kivrana
