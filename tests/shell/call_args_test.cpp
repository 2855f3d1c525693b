#include "shell/call_args.hpp"

#include <gtest/gtest.h>

namespace kivrana {
namespace {

Result<CallArgs> parsed(const std::string& body) { return CallArgs::parse({"fs.writeTextFile", "application/json", body, {}}); }

TEST(CallArgs, RefusesNulAndTextThatIsNotUnicodeBeforeAnyMemberIsRead) {
  struct Case {
    const char* name;
    std::string body;
    bool accepted;
  } cases[] = {
      {"plain", R"({"path":"/p/keep.jpg","text":"abc"})", true},
      {"escaped NUL in a value", R"({"path":"/p/keep.jpg\u0000.bak"})", false},
      {"escaped NUL in a name", R"({"a\u0000b":1})", false},
      {"escaped NUL deep inside", R"({"list":[{"t":"x\u0000"}]})", false},
      {"raw NUL", std::string("{\"text\":\"ab\0cd\"}", 15), false},
      {"a backslash before u0000 is text", R"({"text":"\\u0000"})", true},
      {"lone high surrogate", R"({"path":"/p/\ud800.jpg"})", false},
      {"lone surrogate in a name", R"({"\ud83d":1})", false},
      {"lone low surrogate", R"({"path":"/p/\udc00"})", false},
      {"surrogate pair", R"({"path":"/p/\ud83d\udcf7.jpg"})", true},
      {"raw invalid UTF-8", "{\"path\":\"/p/\xff.jpg\"}", false},
      {"not an object", "[1]", false},
      {"not JSON", "{", false},
  };
  for (const auto& c : cases) {
    const auto args = parsed(c.body);
    EXPECT_EQ(args.ok(), c.accepted) << c.name;
    if (!args.ok()) {
      EXPECT_EQ(args.failure().code, ErrorCode::bad_request) << c.name;
    }
  }
  EXPECT_EQ(parsed(R"({"text":"\\u0000"})")->text("text"), "\\u0000");
  EXPECT_EQ(parsed(R"({"path":"/p/\ud83d\udcf7.jpg"})")->text("path"), "/p/\xf0\x9f\x93\xb7.jpg");
  EXPECT_EQ(parsed("{\"text\":\"ab\\u0000cd\"}").error(), "fs.writeTextFile: the arguments hold a NUL character");
}

TEST(CallArgs, MembersOfTheWrongTypeAreMissing) {
  const auto args = parsed(R"({"s":"x","b":true,"n":1.5,"i":7,"z":null})");
  ASSERT_TRUE(args.ok());
  EXPECT_EQ(args->text("s"), "x");
  EXPECT_EQ(args->text("b"), std::nullopt);
  EXPECT_EQ(args->flag("b"), true);
  EXPECT_EQ(args->flag("s"), std::nullopt);
  EXPECT_EQ(args->number("n"), 1.5);
  EXPECT_EQ(args->number("i"), 7.0);
  EXPECT_EQ(args->text("z"), std::nullopt);
  EXPECT_EQ(args->text("missing"), std::nullopt);
}

TEST(CallArgs, TextsAreAnArrayOfTextsOnly) {
  const auto args = parsed(R"({"a":["x","y"],"e":[],"mixed":["x",1],"s":"x","nested":[["x"]]})");
  ASSERT_TRUE(args.ok());
  EXPECT_EQ(args->texts("a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(args->texts("e"), std::vector<std::string>{});
  EXPECT_EQ(args->texts("mixed"), std::nullopt);
  EXPECT_EQ(args->texts("s"), std::nullopt);
  EXPECT_EQ(args->texts("nested"), std::nullopt);
  EXPECT_EQ(args->texts("missing"), std::nullopt);
}

TEST(CallArgs, NestedObjectsAreReadWithTheSameAccessors) {
  const auto args = parsed(R"({"crop":{"x":3,"inner":{"s":"y"}},"list":[1],"z":null,"n":0})");
  ASSERT_TRUE(args.ok());
  const auto crop = args->object("crop");
  ASSERT_TRUE(crop.has_value());
  EXPECT_EQ(crop->count("x"), 3u);
  EXPECT_EQ(crop->object("inner")->text("s"), "y");
  EXPECT_FALSE(args->object("list").has_value());
  EXPECT_FALSE(args->object("n").has_value());
  EXPECT_FALSE(args->object("missing").has_value());
  EXPECT_TRUE(args->holds("crop"));
  EXPECT_TRUE(args->holds("n"));
  EXPECT_FALSE(args->holds("z"));
  EXPECT_FALSE(args->holds("missing"));
}

TEST(CallArgs, CountIsAWholeNumberAPageHoldsExactly) {
  struct Case {
    const char* json;
    std::optional<uint64_t> count;
  } cases[] = {
      {R"({"c":0})", 0},
      {R"({"c":4096})", 4096},
      {R"({"c":9007199254740992})", 9007199254740992ull},
      {R"({"c":9007199254740994})", std::nullopt},
      {R"({"c":-1})", std::nullopt},
      {R"({"c":1.5})", std::nullopt},
      {R"({"c":"1"})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.json)->count("c"), c.count) << c.json;
}

}  // namespace
}  // namespace kivrana
