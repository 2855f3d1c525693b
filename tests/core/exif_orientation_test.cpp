/*
 * Checks that the orientation is read from the first Exif segment of a JPEG, in either byte order,
 * and that missing, damaged or out-of-range data counts as 1, upright. The inputs are built by
 * putting segments into one small encoded picture and then changing single bytes.
 */
#include "core/exif_orientation.hpp"

#include <gtest/gtest.h>

#include "jpeg_test_images.hpp"

namespace kivrana {
namespace {

using namespace test_images;

// Encoded once and shared; tests that change the bytes work on a copy.
const std::vector<uint8_t>& plain_jpeg() {
  static const std::vector<uint8_t> jpeg = encode(gradient(16, 8));
  return jpeg;
}

// "II" marks little-endian data, so the orientation tag 0x0112 is stored as 0x12, 0x01, and its
// type 3 (SHORT) and value also come low byte first.
std::vector<uint8_t> little_endian_exif(uint8_t orientation) {
  return {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
          1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, orientation, 0, 0, 0, 0, 0};
}

TEST(ExifOrientation, ReadsTheTagOfTheFirstExifSegment) {
  for (int o = 1; o <= 8; ++o) EXPECT_EQ(read_exif_orientation(with_orientation(plain_jpeg(), o)), o) << o;
  EXPECT_EQ(read_exif_orientation(with_segment(plain_jpeg(), little_endian_exif(6))), 6);
  // An XMP segment before the Exif one is passed over.
  const std::vector<uint8_t> xmp = {0xFF, 0xE1, 0x00, 0x08, 'h', 't', 't', 'p', ':', '/'};
  EXPECT_EQ(read_exif_orientation(with_segment(with_orientation(plain_jpeg(), 8), xmp)), 8);
  // Only the first Exif segment counts.
  EXPECT_EQ(read_exif_orientation(with_orientation(with_orientation(plain_jpeg(), 3), 6)), 6);
}

TEST(ExifOrientation, AnythingElseIsUpright) {
  std::vector<uint8_t> wrong_type = exif_segment(6);
  wrong_type[23] = 4;  // LONG instead of SHORT
  std::vector<uint8_t> ifd_past_end = exif_segment(6);
  // Moves the offset of the tag directory to at least 240, behind the end of the segment.
  ifd_past_end[17] = 0xF0;
  std::vector<uint8_t> too_many_entries = exif_segment(6);
  // Nine entries of 12 bytes each would take 108 bytes, more than the segment holds.
  too_many_entries[19] = 9;
  std::vector<uint8_t> bad_byte_order = exif_segment(6);
  bad_byte_order[10] = 'X';
  std::vector<uint8_t> overlong_segment = exif_segment(6);
  // This is the high byte of the segment length, which now claims at least 0x7F00, or 32512,
  // bytes.
  overlong_segment[2] = 0x7F;
  std::vector<uint8_t> truncated = with_orientation(plain_jpeg(), 6);
  // The tag starts 20 bytes into its segment, so the first 20 bytes of the file cannot contain it.
  truncated.resize(20);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no Exif", plain_jpeg()},
      {"value 0", with_orientation(plain_jpeg(), 0)},
      {"value 9", with_orientation(plain_jpeg(), 9)},
      {"wrong type", with_segment(plain_jpeg(), wrong_type)},
      {"IFD past the end", with_segment(plain_jpeg(), ifd_past_end)},
      {"entries past the end", with_segment(plain_jpeg(), too_many_entries)},
      {"bad byte order", with_segment(plain_jpeg(), bad_byte_order)},
      {"segment longer than the file", with_segment(plain_jpeg(), overlong_segment)},
      {"cut inside the segment", truncated},
      {"empty", {}},
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_exif_orientation(c.bytes), 1) << c.name;
}

TEST(ExifOrientation, StopsAtTheScanData) {
  // An Exif segment after the start of scan is not metadata.
  std::vector<uint8_t> jpeg = plain_jpeg();
  const std::vector<uint8_t> segment = exif_segment(6);
  // The last two bytes are the end-of-image marker. Inserting just before them puts the segment
  // behind the scan data.
  jpeg.insert(jpeg.end() - 2, segment.begin(), segment.end());
  EXPECT_EQ(read_exif_orientation(jpeg), 1);
}

}  // namespace
}  // namespace kivrana
