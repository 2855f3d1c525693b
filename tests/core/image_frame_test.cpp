/*
 * Checks the framing in both directions: a request is a 4-byte little-endian header length, the
 * header and the image, while an answer is width and height, 4 bytes each, and then the image.
 */
#include "core/image_frame.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kivrana {
namespace {

// Writes the length as given, without comparing it with rest, so that cases can lie about it.
std::string with_length(uint32_t length, std::string_view rest) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  out.append(rest);
  return out;
}

TEST(ImageFrame, SplitsHeaderFromImage) {
  const std::string body = with_length(11, "{\"width\":1}\xFF\xD8\xFF");
  const auto frame = split_framed_request(body);
  ASSERT_TRUE(frame) << frame.error();
  EXPECT_EQ(frame->header, "{\"width\":1}");
  ASSERT_EQ(frame->image.size(), 3u);
  EXPECT_EQ(frame->image[0], 0xFF);
  EXPECT_EQ(frame->image[2], 0xFF);
}

TEST(ImageFrame, EmptyImageAfterHeaderIsKept) {
  const auto frame = split_framed_request(with_length(2, "{}"));
  ASSERT_TRUE(frame) << frame.error();
  EXPECT_EQ(frame->header, "{}");
  EXPECT_TRUE(frame->image.empty());
}

TEST(ImageFrame, RefusesBadLengths) {
  // Adding 4 to 0xFFFFFFFF in 32 bits would wrap to 3 and seem to fit the 6-byte body. The last
  // case really holds all its bytes, so only the cap can refuse it.
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"shorter than the length field", std::string("\x02\x00", 2)},
      {"length past the end", with_length(10, "{}")},
      {"length near 2^32 (no wrap-around)", with_length(0xFFFFFFFF, "{}")},
      {"header above the cap", with_length(MAX_FRAME_HEADER + 1, std::string(MAX_FRAME_HEADER + 1, ' '))},
  };
  for (const auto& c : cases) EXPECT_FALSE(split_framed_request(c.body)) << c.what;
}

TEST(ImageFrame, AnswerStartsWithSizeLittleEndian) {
  const EncodedImage image{{0xFF, 0xD8, 0xFF, 0xD9}, 0x1234, 300};
  const std::string out = framed_image(image);
  ASSERT_EQ(out.size(), 12u);
  // 300 is 0x12C, hence 2C 01. The explicit 8 keeps the zero bytes in the string.
  EXPECT_EQ(out.substr(0, 8), std::string("\x34\x12\x00\x00\x2C\x01\x00\x00", 8));
  EXPECT_EQ(out.substr(8), "\xFF\xD8\xFF\xD9");
}

}  // namespace
}  // namespace kivrana
