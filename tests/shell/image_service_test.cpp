/*
 * Runs the image service's operations directly, without the bridge, and checks sizes, refusals and
 * the stopping of renders. render_bytes sends the picture inside the request body, while call()
 * sends JSON that names a file under an allowed folder. Replies arrive through answer_into and are
 * read only after wait_for. The last test depends on order: its renders are all requested before
 * "keep" names the one ticket that stays.
 */
#include "shell/image_service.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../progressive_jpeg.hpp"

#include "../core/jpeg_test_images.hpp"
#include "answers.hpp"

namespace kivrana {
namespace {

using namespace test_images;

// Stored 48 x 32 and tagged with orientation 6: shown 32 x 48.
const std::string& turned_jpeg() {
  // Encoded once, on the first call, and shared by all later renders, hence the returned
  // reference.
  static const std::string jpeg = [] {
    const std::vector<uint8_t> bytes = with_orientation(encode(gradient(48, 32)), 6);
    return std::string(bytes.begin(), bytes.end());
  }();
  return jpeg;
}

// renderBytes of the turned picture with these options.
HostReply render_bytes(const std::string& options) {
  // The body is a four-byte length, the options as JSON, then the picture. The length is written
  // lowest byte first: options of 300 bytes (0x12C) would give 2C 01 00 00.
  std::string body(4, '\0');
  for (int i = 0; i < 4; ++i) body[i] = static_cast<char>(options.size() >> (8 * i));
  body += options + turned_jpeg();
  const HostService service = image_service(std::make_shared<FileScope>());
  const HostRequest request{"image.renderBytes", "application/octet-stream", body, {}};
  std::optional<HostReply> reply;
  // The body is not JSON here, so the operation gets no parsed arguments.
  service.operations.at("renderBytes")(HostCall{request, CallArgs::none()}, answer_into(reply));
  EXPECT_TRUE(wait_for(reply));
  return reply.value_or(HostReply{});
}

uint32_t u32_at(const std::string& s, size_t at) {
  uint32_t v = 0;
  // Starts at the highest of four little-endian bytes. The cast to unsigned char keeps a byte of
  // 0x80 or more from being sign-extended over the others.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(ImageService, ACropInsideTheUprightPictureIsRendered) {
  // The height follows the crop's proportions: 20 x 30 at width 10 gives 30 * 10 / 20 = 15. A crop
  // smaller than the asked width keeps its own size, so 1 x 1 at width 5 stays 1 x 1.
  struct Case {
    const char* crop;
    int width;
    uint32_t out_width, out_height;
  } cases[] = {
      {R"({"x":0,"y":0,"width":32,"height":48})", 32, 32, 48},  // the whole upright picture
      {R"({"x":4,"y":10,"width":20,"height":30})", 10, 10, 15},  // half scale
      {R"({"x":31,"y":47,"width":1,"height":1})", 5, 1, 1},      // the last pixel, never enlarged
      {"null", 16, 16, 24},                                       // no crop
  };
  for (const Case& c : cases) {
    const HostReply reply = render_bytes(R"({"width":)" + std::to_string(c.width) + R"(,"crop":)" + c.crop + "}");
    ASSERT_EQ(reply.status, 200) << c.crop << ": " << reply.body;
    // An answered picture starts with its width and height, four bytes each.
    EXPECT_EQ(u32_at(reply.body, 0), c.out_width) << c.crop;
    EXPECT_EQ(u32_at(reply.body, 4), c.out_height) << c.crop;
  }
}

TEST(ImageService, ABadCropIsABadRequest) {
  // Crops are measured on the upright 32 x 48 picture. The last two fail on their sums: 20 + 20 =
  // 40 passes the width of 32, and 40 + 9 = 49 passes the height of 48.
  const char* crops[] = {
      R"({"x":-1,"y":0,"width":4,"height":4})",
      R"({"x":1.5,"y":0,"width":4,"height":4})",
      R"({"x":0,"y":0,"width":0,"height":4})",
      R"({"x":0,"y":0,"width":4,"height":0})",
      R"({"x":0,"y":0,"width":"4","height":4})",
      R"({"x":0,"y":0,"width":4})",
      R"({"x":0,"y":0,"width":70000,"height":4})",
      R"([0,0,4,4])",
      R"("0,0,4,4")",
      R"({"x":20,"y":0,"width":20,"height":4})",  // inside the stored 48, past the upright 32
      R"({"x":0,"y":40,"width":4,"height":9})",   // past the upright height
  };
  for (const char* crop : crops) {
    const HostReply reply = render_bytes(R"({"width":16,"crop":)" + std::string(crop) + "}");
    EXPECT_EQ(reply.status, 400) << crop;
    EXPECT_NE(reply.body.find(R"("code":"bad_request")"), std::string::npos) << crop << ": " << reply.body;
  }
}

// Calls an operation of the service with a JSON body; the reply arrives through `reply`.
void call(const HostService& service, const std::string& op, const std::string& body, std::optional<HostReply>& reply) {
  const HostRequest request{"image." + op, "application/json", body, {}};
  auto args = CallArgs::parse(request);
  ASSERT_TRUE(args.ok()) << body;
  service.operations.at(op)(HostCall{request, *args}, answer_into(reply));
}

// Renders of photos the page no longer keeps stop, running or waiting;
// the kept ones and those without a ticket are answered with their picture.
TEST(ImageService, RendersOfPhotosNoLongerKeptStop) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/kivrana-keep-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  // The slow cases expect 501, so "keep" has to arrive before their render is done; a progressive
  // picture of 4096 x 4096 in four scans gives it that time.
  const auto slow = test::progressive_jpeg(4096, 4096, 4);
  std::ofstream(root / "slow.jpg", std::ios::binary).write(reinterpret_cast<const char*>(slow.data()),
                                                            static_cast<std::streamsize>(slow.size()));
  std::ofstream(root / "small.jpg", std::ios::binary) << turned_jpeg();
  auto scope = std::make_shared<FileScope>();
  ASSERT_TRUE(scope->allow_root(root).ok());
  const HostService service = image_service(scope);
  const auto render = [&](const char* file, const std::string& extra) {
    // `extra` goes inside the object, after the last field, so it must be empty or start with a
    // comma.
    return R"({"path":")" + (root / file).string() + R"(","width":512)" + extra + "}";
  };
  struct Case {
    const char* name;
    const char* file;
    std::string extra;
    int status;
  };
  const Case cases[] = {
      {"running, another photo kept", "slow.jpg", R"(,"ticket":"a")", 501},
      {"ahead of need, another photo kept", "slow.jpg", R"(,"ticket":"b","shown":false)", 501},
      {"kept", "small.jpg", R"(,"ticket":"kept")", 200},
      {"without a ticket", "small.jpg", "", 200},
  };
  // Sized up front and never grown, because answers are written into its elements while later
  // calls are still being made.
  std::vector<std::optional<HostReply>> replies(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) call(service, "render", render(cases[i].file, cases[i].extra), replies[i]);
  std::optional<HostReply> kept;
  // Tickets "a" and "b" are missing from this list, so their renders stop. The render without a
  // ticket cannot be named and goes on.
  call(service, "keep", R"({"tickets":["kept"]})", kept);
  ASSERT_TRUE(wait_for(kept));
  EXPECT_EQ(kept->status, 200);
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(wait_for(replies[i])) << cases[i].name;
    EXPECT_EQ(replies[i]->status, cases[i].status) << cases[i].name << ": " << replies[i]->body;
    if (cases[i].status != 200) {
      EXPECT_NE(replies[i]->body.find(R"("code":"unavailable")"), std::string::npos) << replies[i]->body;
    }
  }
  // A ticket that is not a string and a "shown" that is not a boolean are refused, not ignored.
  for (const std::string bad : {R"(,"ticket":5)", R"(,"shown":"yes")"}) {
    std::optional<HostReply> reply;
    call(service, "render", render("small.jpg", bad), reply);
    ASSERT_TRUE(wait_for(reply));
    EXPECT_EQ(reply->status, 400) << bad;
  }
  std::optional<HostReply> no_tickets;
  // A missing list is an error; it is not read as an empty one, which would keep nothing.
  call(service, "keep", "{}", no_tickets);
  ASSERT_TRUE(wait_for(no_tickets));
  EXPECT_EQ(no_tickets->status, 400);
  fs::remove_all(root);
}

}  // namespace
}  // namespace kivrana
