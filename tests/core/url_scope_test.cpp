#include "core/url_scope.hpp"

#include <gtest/gtest.h>

namespace kivrana {
namespace {

const UrlScope WEB{{"http", "https"}};

TEST(UrlScope, OpensOnlyWellFormedWebAddresses) {
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      // web addresses
      {"https://example.com", true},
      {"https://example.com/kivrana/?q=a%20b#top", true},
      {"http://example.com:8080/path", true},
      {"HTTPS://Example.COM/", true},
      {"https://[2001:db8::1]/", true},
      {"https://xn--eckwd4c7c.xn--zckzah/", true},
      // parsed, but outside the opener's scope
      {"mailto:someone@example.com", false},
      {"tel:+81-3-1234-5678", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {"ftp://example.com/", false},
      // web addresses without a host
      {"https://", false},
      {"https:///path", false},
      {"http:example.com", false},
      {"https://:443/", false},
      // user information tricks
      {"https://example.com@evil.example/", false},
      {"https://user:pass@example.com/", false},
      {"https://example.com\\@evil.example/", false},
      // control characters, blanks and characters outside an address
      {"https://example.com/\n", false},
      {std::string("https://example.com/\0x", 23), false},
      {"https://exa\tmple.com/", false},
      {" https://example.com/", false},
      {"https://example.com/a b", false},
      {"https://example.com/\x7f", false},
      {"https://example.com/\"onmouseover", false},
      {"https://example.com/<x>", false},
      {"https://例え.jp/", false},
      {"https://example.com/%zz", false},
      {"https://example.com/%4", false},
      // broken hosts and ports
      {"https://-example.com/", false},
      {"https://exa_mple.com/", false},
      {"https://example.com:99999/", false},
      {"https://example.com:/", false},
      {"https://example.com:80a/", false},
      // no scheme
      {"", false},
      {"//example.com/", false},
      {"example.com", false},
      {"1https://example.com", false},
  };
  for (const auto& c : cases) {
    auto status = check_url(WEB, c.url);
    EXPECT_EQ(status.ok(), c.allowed) << c.url << ": " << status.error();
    if (!status.ok()) {
      EXPECT_TRUE(status.error().starts_with("not allowed: ")) << c.url;
    }
  }
}

TEST(UrlScope, RefusalNamesAWellFormedAddressButNeverEchoesAMalformedOne) {
  EXPECT_EQ(check_url(WEB, "file:///etc/passwd").error(), "not allowed: file:///etc/passwd");
  EXPECT_EQ(check_url(WEB, "https://example.com/\r\nX").error().find('\n'), std::string::npos);
}

TEST(UrlScope, ParseKeepsTheSchemeHostAndPortLowerCased) {
  auto parsed = parse_url("HTTPS://Example.COM:8443/Path?Q#F");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->scheme, "https");
  EXPECT_EQ(parsed->host, "example.com");
  EXPECT_EQ(parsed->port, "8443");
  auto mail = parse_url("mailto:someone@example.com");
  ASSERT_TRUE(mail.ok()) << mail.error();
  EXPECT_EQ(mail->scheme, "mailto");
  EXPECT_FALSE(mail->has_authority);
}

}  // namespace
}  // namespace kivrana
