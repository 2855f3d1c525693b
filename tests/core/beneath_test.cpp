/*
 * Runs one table of paths against both open_beneath and open_beneath_by_walk, so the two must
 * agree on what they open and on the error they give. SetUp builds a small tree with links and
 * opens its root folder, and the test opens each path relative to that descriptor.
 */
#include "core/beneath.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kivrana {
namespace {

namespace fs = std::filesystem;

using OpenFunction = Opened (*)(int, std::string_view, int, mode_t);

// root/ with photo.jpg, sub/inner.jpg and links into sub, out of root and to nothing; outside/secret.txt.
class BeneathTest : public ::testing::TestWithParam<OpenFunction> {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "kivrana-beneath-XXXXXX").string();
    base_ = fs::path(::mkdtemp(pattern.data()));
    fs::create_directories(base_ / "root" / "sub");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "root" / "photo.jpg") << "photo";
    std::ofstream(base_ / "root" / "sub" / "inner.jpg") << "inner";
    std::ofstream(base_ / "outside" / "secret.txt") << "secret";
    fs::create_directory_symlink(base_ / "outside", base_ / "root" / "escape");
    fs::create_directory_symlink("sub", base_ / "root" / "sub-link");
    fs::create_symlink(base_ / "outside" / "secret.txt", base_ / "root" / "secret-link.txt");
    // The target does not exist. An open with O_CREAT that followed this link would create it
    // outside the root, which the test's last check would notice.
    fs::create_symlink(base_ / "outside" / "planted.txt", base_ / "root" / "dangling");
    root_ = ::open((base_ / "root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root_, 0);
  }
  void TearDown() override {
    ::close(root_);
    fs::remove_all(base_);
  }

  fs::path base_;
  int root_ = -1;
};

TEST_P(BeneathTest, OpensOnlyWhatLiesBelowWithoutLinks) {
  // The tree is built anew for each of the two functions, so "new.txt" can be created with O_EXCL
  // both times. "sub-link" stays inside the root and is refused all the same.
  struct Case {
    const char* relative;
    int flags;
    int error;  // 0: opened
  } cases[] = {
      // entries below the folder
      {"photo.jpg", O_RDONLY, 0},
      {"sub/inner.jpg", O_RDONLY, 0},
      {"", O_RDONLY | O_DIRECTORY, 0},
      {"sub", O_PATH | O_DIRECTORY, 0},
      {"new.txt", O_WRONLY | O_CREAT | O_EXCL, 0},
      // links, wherever they lead and wherever they stand
      {"escape/secret.txt", O_RDONLY, ELOOP},
      {"escape", O_RDONLY | O_DIRECTORY, ELOOP},
      {"escape", O_PATH | O_DIRECTORY, ELOOP},
      {"secret-link.txt", O_RDONLY, ELOOP},
      {"sub-link/inner.jpg", O_RDONLY, ELOOP},
      {"dangling", O_WRONLY | O_CREAT, ELOOP},
      {"escape/planted.txt", O_WRONLY | O_CREAT, ELOOP},
      // plain failures
      {"missing/x", O_RDONLY, ENOENT},
      {"photo.jpg/x", O_RDONLY, ENOTDIR},
      {"photo.jpg", O_RDONLY | O_DIRECTORY, ENOTDIR},
  };
  for (const auto& c : cases) {
    const Opened opened = GetParam()(root_, c.relative, c.flags, 0644);
    // Success is mapped to 0 so that one column of the table covers both outcomes.
    EXPECT_EQ(opened.fd.valid() ? 0 : opened.error, c.error) << c.relative;
  }
  EXPECT_FALSE(fs::exists(base_ / "outside" / "planted.txt"));
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, BeneathTest, ::testing::Values(&open_beneath, &open_beneath_by_walk));

}  // namespace
}  // namespace kivrana
