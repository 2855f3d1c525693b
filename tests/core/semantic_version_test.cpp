#include "core/semantic_version.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace kivrana {
namespace {

TEST(SemanticVersion, Parsing) {
  struct Case {
    const char* text;
    std::optional<SemanticVersion> expected;
  } cases[] = {
      // valid
      {"1.19.0", SemanticVersion{1, 19, 0, {}, {}}},
      {"0.0.0", SemanticVersion{0, 0, 0, {}, {}}},
      {"10.200.3000", SemanticVersion{10, 200, 3000, {}, {}}},
      {"1.20.0-rc.1", SemanticVersion{1, 20, 0, {"rc", "1"}, {}}},
      {"1.20.0-0.3.7", SemanticVersion{1, 20, 0, {"0", "3", "7"}, {}}},
      {"1.20.0-x-y.7z", SemanticVersion{1, 20, 0, {"x-y", "7z"}, {}}},
      {"1.20.0+build", SemanticVersion{1, 20, 0, {}, {"build"}}},
      {"1.20.0+001.sha-5114f85", SemanticVersion{1, 20, 0, {}, {"001", "sha-5114f85"}}},
      {"1.20.0-rc.1+exp", SemanticVersion{1, 20, 0, {"rc", "1"}, {"exp"}}},
      // invalid
      {"1.19", std::nullopt},
      {"1.20", std::nullopt},
      {"v1.20.0", std::nullopt},
      {"1.19.0.1", std::nullopt},
      {"1.019.0", std::nullopt},
      {"1..0", std::nullopt},
      {"1.19.0-", std::nullopt},
      {"1.19.0-rc..1", std::nullopt},
      {"1.19.0-01", std::nullopt},
      {"1.19.0+", std::nullopt},
      {"1.19.0+a_b", std::nullopt},
      {"1.19.0-rc+b+c", std::nullopt},
      {" 1.19.0", std::nullopt},
      {"1.19.99999999999", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_semantic_version(c.text);
    EXPECT_EQ(parsed.ok(), c.expected.has_value()) << c.text;
    if (parsed && c.expected) {
      EXPECT_EQ(*parsed, *c.expected) << c.text;
    }
  }
}

SemanticVersion v(const char* text) {
  auto parsed = parse_semantic_version(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed ? *parsed : SemanticVersion{};
}

TEST(SemanticVersion, PrecedenceFollowsTheChainOfTheStandard) {
  const char* ascending[] = {"1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2",     "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                             "1.0.1",            "1.9.0",         "1.10.0",           "1.19.0",
                             "1.20.0-rc.1",      "1.20.0",        "2.0.0",            "10.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_EQ(compare_precedence(v(ascending[i]), v(ascending[i + 1])), std::strong_ordering::less)
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(compare_precedence(v(ascending[i + 1]), v(ascending[i])), std::strong_ordering::greater)
        << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(SemanticVersion, BuildMetadataHasNoPrecedence) {
  EXPECT_EQ(compare_precedence(v("1.19.0+build.7"), v("1.19.0")), std::strong_ordering::equal);
  EXPECT_FALSE(is_newer(v("1.19.0+build.7"), v("1.19.0")));
  EXPECT_TRUE(is_newer(v("1.20.0+build"), v("1.19.0")));
  // Numeric identifiers compare by value whatever their width.
  EXPECT_TRUE(is_newer(v("1.0.0-123456789012345678901"), v("1.0.0-99999999999999999999")));
}

}  // namespace
}  // namespace kivrana
