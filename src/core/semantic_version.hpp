#pragma once
// Semantic versions "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" and their precedence.
#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kivrana {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers after "-"
  std::vector<std::string> build;       // after "+"; no part of precedence
  bool operator==(const SemanticVersion&) const = default;
};

// Strict form: decimal parts without leading zeros, no "v" prefix, no missing parts.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence order: build metadata is ignored, a pre-release sorts before its release.
std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b);

inline bool is_newer(const SemanticVersion& candidate, const SemanticVersion& running) {
  return compare_precedence(candidate, running) == std::strong_ordering::greater;
}

}  // namespace kivrana
