#include "core/update_install.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "minisign_signer.hpp"
#include "temp_folder.hpp"
#include "test_files.hpp"
#include "update_test_support.hpp"

namespace kivrana {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVersionComment = "timestamp:1766100000\tfile:kivrana\tversion:1.20.0";
constexpr fs::perms kOldMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;

std::string gzip_of(const std::string& bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(executable_, std::ios::binary) << old_program_;
    fs::permissions(executable_, kOldMode);
  }

  UpdateOffer offer_for(const std::string& package, const std::string& comment = kVersionComment) const {
    UpdateOffer offer;
    offer.version = "1.20.0";
    offer.url = server_.url("/package");
    offer.signature = signer_.sign(package, comment);
    return offer;
  }

  InstallTarget target() const { return {executable_, running_identity(), 1 << 20}; }

  Status install(const UpdateOffer& offer) const { return install_update(transport_, offer, key_, target()); }

  // The old program is untouched and nothing but the lock file is beside it.
  void expect_old_program_intact(const std::string& what) const {
    EXPECT_TRUE(read_all(executable_) == old_program_) << what;
    EXPECT_EQ(fs::status(executable_).permissions(), kOldMode) << what;
    EXPECT_EQ(folder_names(), (std::set<std::string>{"kivrana", ".kivrana.update-lock"})) << what;
  }

  std::set<std::string> folder_names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.insert(entry.path().filename().string());
    return names;
  }

  TempFolder folder_{"kivrana-install"};
  fs::path executable_ = folder_ / "kivrana";
  std::string old_program_ = elf_program("the old program 1.19.0");
  std::string new_program_ = elf_program("the new program 1.20.0" + std::string(40000, 'x'));
  HttpsTestServer server_;
  UpdateTransport transport_ = test_transport(64 * 1024);
  MinisignSigner signer_;
  MinisignKey key_ = *parse_minisign_key(signer_.public_key_setting());
};

TEST_F(UpdateInstall, SwapsInTheExactBytesAndKeepsTheMode) {
  for (const bool compressed : {false, true}) {
    const std::string package = compressed ? gzip_of(new_program_) : new_program_;
    server_.route("/package", {.body = package});
    const Status done = install(offer_for(package));
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_TRUE(read_all(executable_) == new_program_) << compressed;
    EXPECT_EQ(fs::status(executable_).permissions(), kOldMode) << compressed;
    EXPECT_EQ(folder_names(), (std::set<std::string>{"kivrana", ".kivrana.update-lock"}));
    std::ofstream(executable_, std::ios::binary) << old_program_;
  }
  const auto requests = server_.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].headers.at("accept"), "application/octet-stream");
  EXPECT_EQ(requests[0].headers.at("user-agent"), "kivrana-updater/1.19.0");
}

TEST_F(UpdateInstall, EveryFailureLeavesTheOldProgram) {
  const std::string other_machine = elf_program("arm", running_identity().machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64);
  const std::string bomb = gzip_of(elf_program(std::string(4 << 20, '\0')));  // 4 MiB against a 1 MiB cap
  std::string damaged_gzip = gzip_of(new_program_);
  damaged_gzip.resize(damaged_gzip.size() - 6);  // the length trailer cut off
  const MinisignSigner stranger;

  struct Case {
    const char* what;
    TestReply reply;
    UpdateOffer offer;
  };
  std::vector<Case> cases = {
      {"flipped byte in the package", {.body = new_program_ + "!"}, offer_for(new_program_)},
      {"signed for another version", {.body = new_program_}, offer_for(new_program_, "version:1.19.5")},
      {"signed without a version", {.body = new_program_}, offer_for(new_program_, "timestamp:1766100000")},
      {"truncated against Content-Length", {.body = new_program_, .mode = TestReply::Mode::short_body},
       offer_for(new_program_ + std::string(100, 'x'))},
      {"cut connection", {.body = new_program_, .mode = TestReply::Mode::cut}, offer_for(new_program_)},
      {"over the cap", {.body = elf_program(std::string(70000, 'x'))}, offer_for(elf_program(std::string(70000, 'x')))},
      {"over the cap without a length", {.body = elf_program(std::string(70000, 'x')), .mode = TestReply::Mode::unsized},
       offer_for(elf_program(std::string(70000, 'x')))},
      {"500", {.status = 500, .body = new_program_}, offer_for(new_program_)},
      {"not ELF", {.body = "#!/bin/sh\necho new\n"}, offer_for("#!/bin/sh\necho new\n")},
      {"another machine", {.body = other_machine}, offer_for(other_machine)},
      {"a gzip bomb", {.body = bomb}, offer_for(bomb)},
      {"damaged gzip", {.body = damaged_gzip}, offer_for(damaged_gzip)},
  };
  Case other_key{"signed with another key", {.body = new_program_}, offer_for(new_program_)};
  other_key.offer.signature = stranger.sign(new_program_, kVersionComment);
  cases.push_back(other_key);

  for (const auto& c : cases) {
    server_.route("/package", c.reply);
    EXPECT_FALSE(install(c.offer).ok()) << c.what;
    expect_old_program_intact(c.what);
  }
}

// Root writes into any folder, so the check runs in a child that is not root.
Status install_unprivileged(const std::function<Status()>& run) {
  if (geteuid() != 0) return run();
  int answer[2];
  if (pipe(answer) != 0) return Error{"no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    const Status done = dropped ? run() : Error{"cannot drop privileges"};
    const std::string text = done ? "" : done.error();
    (void)!write(answer[1], text.data(), text.size());
    _exit(done ? 0 : 1);
  }
  close(answer[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  close(answer[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ok_status();
  return Error{text};
}

TEST_F(UpdateInstall, AReadOnlyFolderFailsBeforeDownloading) {
  server_.route("/package", {.body = new_program_});
  const UpdateOffer offer = offer_for(new_program_);
  fs::permissions(folder_.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const Status done = install_unprivileged([&] { return install(offer); });
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().find("not writable"), std::string::npos) << done.error();
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(read_all(executable_) == old_program_);
  EXPECT_EQ(folder_names(), std::set<std::string>{"kivrana"});
}

TEST_F(UpdateInstall, AWriteFaultLeavesTheOldProgram) {
  server_.route("/package", {.body = new_program_});
  const UpdateOffer offer = offer_for(new_program_);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
  rlimit small = saved;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const Status done = install(offer);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().find("cannot write"), std::string::npos) << done.error();
  expect_old_program_intact("write fault");
}

TEST_F(UpdateInstall, TwoInstallsAtOnceRunOneAfterTheOther) {
  TestReply held{.body = new_program_, .mode = TestReply::Mode::held};
  server_.route("/package", held);
  const UpdateOffer offer = offer_for(new_program_);
  Status first = Error{"not run"};
  Status second = Error{"not run"};
  std::thread a([&] { first = install(offer); });
  server_.wait_for_requests(1);
  std::thread b([&] { second = install(offer); });
  // While the first holds the lock the second does not download; a short look shows it waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server_.requests().size(), 1u);
  server_.release_held();
  a.join();
  b.join();
  EXPECT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_TRUE(read_all(executable_) == new_program_);
  EXPECT_EQ(folder_names(), (std::set<std::string>{"kivrana", ".kivrana.update-lock"}));
}

}  // namespace
}  // namespace kivrana
