/*
 * Tests the JPEG wrapper on pictures made in memory: which sizes it accepts, decoding at reduced
 * scale and encoding again, and its refusal of progressive files that repeat a scan.
 */
#include "core/jpeg_codec.hpp"

#include <gtest/gtest.h>

#include "jpeg_test_images.hpp"

namespace kivrana {
namespace {

TEST(JpegCodec, DecodeSizeLimits) {
  // Two limits apply, 65535 a side and 250 million pixels in all. 20000 x 12501 is 250,020,000 and
  // fails on the second; 65536 x 1 fails on the first.
  struct Case {
    int width, height;
    bool ok;
  } cases[] = {
      {1, 1, true},
      {65535, 3000, true},
      {3000, 65535, true},
      {20000, 12500, true},  // exactly 250 megapixels
      {20000, 12501, false},
      {65536, 1, false},
      {1, 65536, false},
      {0, 100, false},
      {100, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(check_decode_size(c.width, c.height).ok(), c.ok) << c.width << " x " << c.height;
}

TEST(JpegCodec, DecodesAtTheDctFactorAndEncodesBack) {
  const std::vector<uint8_t> jpeg = test_images::encode(test_images::gradient(100, 60));
  const auto header = read_jpeg_header(jpeg);
  ASSERT_TRUE(header.ok()) << header.error();
  EXPECT_EQ(header->width, 100);
  EXPECT_EQ(header->height, 60);
  // Scaled sides round up: 3/8 of 100 x 60 is 37.5 x 22.5 and gives 38 x 23.
  for (auto [factor, w, h] : {std::tuple{ScaleFactor{1, 1}, 100, 60}, {ScaleFactor{1, 2}, 50, 30},
                              {ScaleFactor{3, 8}, 38, 23}, {ScaleFactor{1, 8}, 13, 8}}) {
    const auto image = decode_jpeg(jpeg, *header, factor);
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->width, w);
    EXPECT_EQ(image->height, h);
    const auto encoded = encode_jpeg(*image, 100);
    ASSERT_TRUE(encoded.ok()) << encoded.error();
    const RgbImage again = test_images::decode(*encoded);
    EXPECT_EQ(again.width, w);
    // JPEG loses a little even at quality 100, so the pictures are compared by mean difference and
    // not byte for byte.
    EXPECT_LT(test_images::difference(again, *image).mean, 3.0);
  }
}

// Each repeated scan only warns in the decoder, which then passes over the
// whole picture once more: thousands of them hold a decoder for a minute.
TEST(JpegCodec, RefusesProgressiveScansOutOfSequence) {
  const auto progressive = test_images::encode(test_images::gradient(64, 48), 90, TJSAMP_444, TJFLAG_PROGRESSIVE);
  const auto header = read_jpeg_header(progressive);
  ASSERT_TRUE(header.ok()) << header.error();
  // The intact file decodes, so the refusals below come from the repeated scans alone.
  ASSERT_TRUE(decode_jpeg(progressive, *header, {1, 1}).ok());
  // One repeat is enough to be refused, so the rule is about order and not about a number of
  // scans.
  for (int repeats : {1, 3000}) {
    const auto bomb = test_images::with_last_scan_repeated(progressive, repeats);
    const auto image = decode_jpeg(bomb, *header, {1, 1});
    ASSERT_FALSE(image.ok()) << repeats;
    EXPECT_NE(image.error().find("out of sequence"), std::string::npos) << image.error();
  }
  // A progressive file cut short still decodes what is there.
  const std::vector<uint8_t> cut(progressive.begin(), progressive.begin() + static_cast<long>(progressive.size() * 2 / 3));
  EXPECT_TRUE(decode_jpeg(cut, *header, {1, 1}).ok());
}

}  // namespace
}  // namespace kivrana
