#include "core/updater_session.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "minisign_signer.hpp"
#include "temp_folder.hpp"
#include "update_test_support.hpp"

namespace kivrana {
namespace {

class UpdaterSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_all(executable_, old_program_);
    server_.route("/package", {.body = new_program_});
    server_.route("/feed", {.body = platform_feed("1.20.0", server_.url("/package"),
                                                  signer_.sign(new_program_, "timestamp:1\tversion:1.20.0"))});
  }

  std::size_t package_requests() const {
    std::size_t count = 0;
    for (const auto& request : server_.requests()) count += request.path == "/package";
    return count;
  }

  TempFolder folder_{"kivrana-session"};
  std::filesystem::path executable_ = folder_ / "kivrana";
  std::string old_program_ = elf_program("old");
  std::string new_program_ = elf_program("new");
  HttpsTestServer server_;
  MinisignSigner signer_;
  UpdaterSession session_{test_transport(), server_.url("/feed"), *parse_minisign_key(signer_.public_key_setting()),
                          executable_};
};

TEST_F(UpdaterSessionTest, InstallsWhatTheNamedCheckFound) {
  const auto found = session_.check("1.19.0");
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->offer.version, "1.20.0");

  EXPECT_FALSE(session_.install((*found)->check + 1).ok()) << "a check that found nothing";
  EXPECT_EQ(package_requests(), 0u);
  const Status done = session_.install((*found)->check);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(read_all(executable_) == new_program_);
}

TEST_F(UpdaterSessionTest, NothingNewerKeepsNoCheck) {
  const auto found = session_.check("1.20.0");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_FALSE(found->has_value());
  EXPECT_FALSE(session_.install(1).ok());
  EXPECT_EQ(package_requests(), 0u);
}

TEST_F(UpdaterSessionTest, ASecondInstallDuringTheFirstIsRefused) {
  server_.route("/package", {.body = new_program_, .mode = TestReply::Mode::held});
  const auto found = session_.check("1.19.0");
  ASSERT_TRUE(found.ok() && found->has_value()) << (found.ok() ? "" : found.error());
  Status first = Error{"not run"};
  std::thread installing([&] { first = session_.install((*found)->check); });
  server_.wait_for_requests(2);  // the feed, then the package
  const Status second = session_.install((*found)->check);
  server_.release_held();
  installing.join();
  EXPECT_FALSE(second.ok());
  EXPECT_NE(second.error().find("already"), std::string::npos) << second.error();
  EXPECT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(package_requests(), 1u);
}

}  // namespace
}  // namespace kivrana
