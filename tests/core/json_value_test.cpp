/*
 * Checks that parse_json reads strict JSON into a tree of JsonValue and refuses malformed,
 * oversized or too deeply nested text. Limits are passed with each call, and the results are read
 * through member and items.
 */
#include "core/json_value.hpp"

#include <gtest/gtest.h>

namespace kivrana {
namespace {

constexpr JsonLimits kLimits{.max_bytes = 1024, .max_depth = 4};

TEST(JsonValue, ReadsTheValuesOfAFeed) {
  const auto doc = parse_json(R"( {"version": "1.20.0", "n": -1.5e2, "ok": true, "no": null,
      "list": [1, "a\u00e9\ud83d\ude00\n"], "version": "2.0.0"} )", kLimits);
  ASSERT_TRUE(doc.ok()) << doc.error();
  ASSERT_EQ(doc->kind, JsonValue::Kind::object);
  EXPECT_EQ(doc->member("version")->text, "2.0.0");  // the last of repeated names
  EXPECT_EQ(doc->member("n")->number, -150);
  EXPECT_TRUE(doc->member("ok")->boolean);
  EXPECT_EQ(doc->member("no")->kind, JsonValue::Kind::null);
  const JsonValue* list = doc->member("list");
  ASSERT_EQ(list->items.size(), 2u);
  // The pair d83d, de00 joins into the single code point U+1F600, four bytes in UTF-8.
  EXPECT_EQ(list->items[1].text, "a\xC3\xA9\xF0\x9F\x98\x80\n");
  // A missing name gives a null pointer, unlike "no" above, which is present with the kind null.
  EXPECT_EQ(doc->member("missing"), nullptr);
}

TEST(JsonValue, RefusesWhatIsNotStrictJson) {
  for (const char* text : {"", "{", "{\"a\":}", "{\"a\" 1}", "{'a': 1}", "[1,]", "{\"a\":1,}", "01", "1.", ".5", "-",
                           "1e", "tru", "nul", "\"a", "\"\\x\"", "\"\\u12\"", "\"\\ud800\"", "\"\\udc00\"",
                           "\"a\tb\"", "{} {}", "1e999", "\"\xC3\x28\"", "NaN"})
    EXPECT_FALSE(parse_json(text, kLimits).ok()) << text;
}

TEST(JsonValue, BoundsSizeAndDepth) {
  EXPECT_TRUE(parse_json("[[[[1]]]]", kLimits).ok());
  const auto deep = parse_json("[[[[[1]]]]]", kLimits);
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().find("deep"), std::string::npos) << deep.error();
  // Far deeper than any stack allows, refused without recursing.
  EXPECT_FALSE(parse_json(std::string(100000, '['), {.max_bytes = 200000, .max_depth = 16}).ok());

  // 1022 letters and two quotes make exactly 1024 bytes. The added space is legal JSON, so only
  // the size can refuse it.
  const std::string big = "\"" + std::string(1022, 'a') + "\"";
  EXPECT_TRUE(parse_json(big, kLimits).ok());
  EXPECT_FALSE(parse_json(big + " ", kLimits).ok());
}

}  // namespace
}  // namespace kivrana
