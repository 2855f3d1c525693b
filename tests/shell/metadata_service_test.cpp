#include "shell/metadata_service.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "answers.hpp"

namespace kivrana {
namespace {

namespace fs = std::filesystem;

uint32_t u32_at(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

class MetadataServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kivrana-metadata-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directory(root_ / "open");
    // SOI, an APP0 of 6 bytes the reader skips, SOF0, SOS and scan data
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x06JFIF\xFF\xC0\x00\x0B\x08\x00\x10\x00\x20\x01\x01\x11\x00"
                           "\xFF\xDA\x00\x02scan", 31);
    std::ofstream(root_ / "open" / "a.jpg", std::ios::binary) << jpeg;
    std::ofstream(root_ / "outside.jpg", std::ios::binary) << jpeg;
    ASSERT_TRUE(scope_->allow_root(root_ / "open").ok());
  }
  void TearDown() override { fs::remove_all(root_); }

  HostReply call(const std::string& body, const std::string& op = "jpegHeads") {
    const HostService service = metadata_service(scope_);
    std::optional<HostReply> reply;
    const HostRequest request{"metadata." + op, "application/json", body, {}};
    auto args = CallArgs::parse(request);
    EXPECT_TRUE(args.ok());
    service.operations.at(op)(HostCall{request, *args}, answer_into(reply));
    EXPECT_TRUE(wait_for(reply));
    return *reply;
  }

  fs::path root_;
  std::shared_ptr<FileScope> scope_ = std::make_shared<FileScope>();
};

TEST_F(MetadataServiceTest, AnswersEachPathInOrderAndMarksThoseOutsideTheOpenedFolders) {
  const std::string inside = (root_ / "open" / "a.jpg").string();
  const std::string outside = (root_ / "outside.jpg").string();
  const std::string missing = (root_ / "open" / "gone.jpg").string();
  const HostReply reply = call(R"({"paths":[")" + inside + R"(",")" + outside + R"(",")" + missing + R"("]})");
  ASSERT_EQ(reply.content_type, "application/octet-stream");
  const std::string& body = reply.body;
  EXPECT_EQ(u32_at(body, 0), 31u);  // the head: the whole small file
  // one range from 0: SOI, the APP0 header (its payload skipped) and the frame header
  const uint32_t count = u32_at(body, 4);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(u32_at(body, 8), 0u);
  EXPECT_EQ(u32_at(body, 12), 6u);  // SOI + APP0 header
  const size_t second = 16 + 6;
  EXPECT_EQ(u32_at(body, second), 10u);   // SOF0 at 10
  EXPECT_EQ(u32_at(body, second + 4), 9u);
  const size_t third = second + 8 + 9;
  EXPECT_EQ(u32_at(body, third), 23u);  // the SOS header, where the walk stops
  EXPECT_EQ(u32_at(body, third + 4), 4u);
  const size_t next = third + 8 + 4;
  EXPECT_EQ(u32_at(body, next), 0xFFFFFFFFu) << "outside the opened folders";
  EXPECT_EQ(u32_at(body, next + 4), 0xFFFFFFFFu) << "missing";
  EXPECT_EQ(body.size(), next + 8);
}

TEST_F(MetadataServiceTest, EachKindReadsItsOwnHeadLength) {
  const std::string path = (root_ / "open" / "big.nef").string();
  std::ofstream(path, std::ios::binary) << std::string(3 * 1024 * 1024, 'x');
  const std::string body = R"({"paths":[")" + path + R"("]})";
  for (const auto& [op, length] : {std::pair{"jpegHeads", 256u * 1024}, std::pair{"cr3Heads", 2u * 1024 * 1024},
                                   std::pair{"rawHeads", 3u * 1024 * 1024}}) {
    const HostReply reply = call(body, op);
    ASSERT_EQ(reply.status, 200) << op;
    EXPECT_EQ(u32_at(reply.body, 0), length) << op;
    EXPECT_LT(reply.body.size(), 64u) << op << ": no structure in it, only its first bytes sent";
  }
}

TEST_F(MetadataServiceTest, RefusesMissingPathsAndMoreThanSixtyFourAtOnce) {
  std::string many = R"({"paths":[)";
  for (int i = 0; i < 65; ++i) many += std::string(i ? "," : "") + R"("/p/a.jpg")";
  many += "]}";
  for (const std::string& body : {std::string("{}"), std::string(R"({"paths":"/p/a.jpg"})"), many}) {
    const HostReply reply = call(body);
    EXPECT_NE(reply.status, 200) << body;
    EXPECT_NE(reply.body.find("bad_request"), std::string::npos) << reply.body;
  }
}

}  // namespace
}  // namespace kivrana
