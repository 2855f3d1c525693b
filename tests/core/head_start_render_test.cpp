/*
 * Exercises the hand-over of one render made ahead of time: a request is announced with expect,
 * its outcome delivered with prepared, and a later take either gets that copy or nothing, in which
 * case the caller decodes for itself. The helpers go through these steps with a small generated
 * picture and a made-up file stamp, so the photo path is never opened. The tests cover what counts
 * as the same request, when a copy is used up or thrown away, and a take that arrives before the
 * copy is ready. The last one checks file stamps on a real temporary file.
 */
#include "core/head_start_render.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "jpeg_test_images.hpp"

namespace kivrana {
namespace {

using namespace test_images;

constexpr int kWidth = 48, kHeight = 32;
const std::string kPath = "/photos/IMG_0001.JPG";
const FileStamp kStamp{1000, std::filesystem::file_time_type(std::chrono::seconds(5))};

RenderRequest request(int width, int quality = FIT_QUALITY) {
  RenderRequest r;
  r.target_width = width;
  r.quality = quality;
  return r;
}

// Encoded on the first call and kept for the whole run, so renders compared with each other start
// from the same bytes.
const std::vector<uint8_t>& source() {
  static const std::vector<uint8_t> jpeg = encode(gradient(kWidth, kHeight));
  return jpeg;
}

Result<EncodedImage> rendered(int width) { return render_jpeg(source(), request(width)); }

// A head start of kPath at `width`, made from the source picture.
void prepare(HeadStartRender& head, int width) {
  head.expect(kPath, request(width));
  head.prepared(rendered(width), kStamp);
}

std::optional<EncodedImage> take(HeadStartRender& head, const std::string& path, const RenderRequest& r,
                                 std::optional<FileStamp> now = kStamp) {
  // The current stamp is passed as a callback; nullopt from it plays a file that is gone.
  return head.take(path, r, [now] { return now; });
}

TEST(HeadStartRender, TheExpectedRenderGetsTheSameBytesOnce) {
  HeadStartRender head;
  prepare(head, 24);
  const auto first = take(head, kPath, request(24));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->jpeg, rendered(24).value().jpeg);
  EXPECT_EQ(first->width, 24);
  // The first take used the copy up, so the same request now finds nothing.
  EXPECT_FALSE(take(head, kPath, request(24)));
}

TEST(HeadStartRender, AnythingButTheExpectedRenderOfAnUnchangedFileDecodesAsBefore) {
  const auto changed = FileStamp{kStamp.size + 1, kStamp.modified};
  struct Case {
    const char* name;
    std::string path;
    RenderRequest asked;
    std::optional<FileStamp> now;
    bool kept_for_the_expected;  // the expected render still takes it afterwards
  } cases[] = {
      {"another photo", "/photos/IMG_0002.JPG", request(24), kStamp, true},
      {"another size", kPath, request(20), kStamp, false},
      {"another quality", kPath, request(24, 80), kStamp, false},
      {"the file changed", kPath, request(24), changed, false},
      {"the file is gone", kPath, request(24), std::nullopt, false},
  };
  for (const auto& c : cases) {
    HeadStartRender head;
    prepare(head, 24);
    EXPECT_FALSE(take(head, c.path, c.asked, c.now)) << c.name;
    // The second take asks for exactly what was prepared, with the old stamp, and so shows whether
    // the refused one left the copy in place. A request for another path does; one for the same
    // path with another width, quality or stamp discards it.
    EXPECT_EQ(take(head, kPath, request(24)).has_value(), c.kept_for_the_expected) << c.name;
  }
}

TEST(HeadStartRender, AMissingOrCorruptFileLeavesTheRenderToDecode) {
  const std::vector<uint8_t> corrupt(source().begin(), source().begin() + 40);
  struct Case {
    const char* name;
    Result<EncodedImage> outcome;
  } cases[] = {
      {"missing", Error{"render: no such file", ErrorCode::not_found}},
      {"corrupt", render_jpeg(corrupt, request(24))},
  };
  for (auto& c : cases) {
    ASSERT_FALSE(c.outcome.ok()) << c.name;
    HeadStartRender head;
    head.expect(kPath, request(24));
    // A failed outcome must still be delivered: it ends the wait for the expected render, and take
    // returns empty.
    head.prepared(std::move(c.outcome), kStamp);
    EXPECT_FALSE(take(head, kPath, request(24))) << c.name;
  }
}

TEST(HeadStartRender, ARequestWiderThanThePictureTakesTheWholePicture) {
  HeadStartRender head;
  prepare(head, 1360);  // more than the 48 pixels there are
  // Widths 1360 and 2000 both exceed the 48 pixels of the picture, so both mean the full-size
  // render and the copy fits. A width of 40 needs a real resize, so below it is refused.
  const auto taken = take(head, kPath, request(2000));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->jpeg, rendered(2000).value().jpeg);

  HeadStartRender narrower;
  prepare(narrower, 1360);
  EXPECT_FALSE(take(narrower, kPath, request(40)));
}

TEST(HeadStartRender, ARenderAskedWhileTheCopyIsMadeWaitsForIt) {
  HeadStartRender head;
  head.expect(kPath, request(24));
  // The thread may deliver before or after take is entered, and both orders must give the copy.
  // What makes take wait is the expect call, which therefore comes before the thread starts.
  std::thread decoder([&] { head.prepared(rendered(24), kStamp); });
  const auto taken = take(head, kPath, request(24));
  // Joined before the assertion, because a failing ASSERT leaves the function and destroying a
  // joinable thread ends the program.
  decoder.join();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->jpeg, rendered(24).value().jpeg);
}

TEST(HeadStartRender, ADroppedCopyIsNeverServed) {
  HeadStartRender pending;
  pending.expect(kPath, request(24));
  pending.drop();
  // The copy arrives after the drop and must not bring the expectation back.
  pending.prepared(rendered(24), kStamp);
  EXPECT_FALSE(take(pending, kPath, request(24)));

  HeadStartRender ready;
  prepare(ready, 24);
  ready.drop();
  EXPECT_FALSE(take(ready, kPath, request(24)));
}

TEST(HeadStartRender, FileStampFollowsTheFile) {
  // The process id keeps test runs going on at the same time from sharing the file.
  const auto file = std::filesystem::temp_directory_path() / ("kivrana-stamp-" + std::to_string(::getpid()));
  EXPECT_FALSE(file_stamp(file));
  std::ofstream(file) << "one";
  const auto before = file_stamp(file);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->size, 3u);
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // stamp is read. The size goes from 3 to 5 bytes, so the stamps differ even when a coarse clock
  // gives both writes the same time.
  std::ofstream(file) << "three";
  EXPECT_NE(file_stamp(file), before);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kivrana
