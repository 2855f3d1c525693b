#include "core/file_scope.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace kivrana {
namespace {

namespace fs = std::filesystem;

// root/ (opened) with photo.jpg, sub/, a link to sub and a link leaving it;
// outside/ (never opened) with secret.txt.
class FileScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivrana-scope-XXXXXX").string();
    base_ = fs::path(::mkdtemp(pattern.data()));
    fs::create_directories(root() / "sub");
    fs::create_directories(outside());
    std::ofstream(root() / "photo.jpg") << "jpg";
    std::ofstream(outside() / "secret.txt") << "secret";
    fs::create_directory_symlink(outside(), root() / "escape");
    fs::create_symlink(outside() / "secret.txt", root() / "secret-link.txt");
    fs::create_directory_symlink(root() / "sub", root() / "sub-link");
    ASSERT_TRUE(scope_.allow_root(root()).ok());
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path root() const { return base_ / "root"; }
  fs::path outside() const { return base_ / "outside"; }

  fs::path base_;
  FileScope scope_;
};

TEST_F(FileScopeTest, AcceptsPathsInsideAnOpenedFolder) {
  struct Case {
    fs::path given;
    fs::path resolved;
  } cases[] = {
      {root(), root()},
      {root() / "photo.jpg", root() / "photo.jpg"},
      {root() / "sub" / ".." / "photo.jpg", root() / "photo.jpg"},
      {root() / "sub-link" / "new.txt", root() / "sub" / "new.txt"},
      {root() / "not-yet.txt", root() / "not-yet.txt"},
      {root() / "セレクト" / "deeper" / "IMG_0001.JPG", root() / "セレクト" / "deeper" / "IMG_0001.JPG"},
      {root() / "." / "photo.jpg", root() / "photo.jpg"},
  };
  for (const auto& c : cases) {
    auto checked = scope_.check(c.given.string(), "readFile");
    ASSERT_TRUE(checked.ok()) << c.given << ": " << checked.error();
    EXPECT_EQ(*checked, c.resolved) << c.given;
  }
}

TEST_F(FileScopeTest, RefusesEverythingElseNamingTheOperation) {
  struct Case {
    const char* why;
    std::string given;
  } cases[] = {
      {"dot-dot escape", (root() / ".." / "outside" / "secret.txt").string()},
      {"dot-dot to the parent", (root() / "..").string()},
      {"folder link escape", (root() / "escape" / "secret.txt").string()},
      {"file link escape", (root() / "secret-link.txt").string()},
      {"new file behind a link escape", (root() / "escape" / "new.txt").string()},
      {"dot-dot through a missing folder", (root() / "missing" / ".." / ".." / "outside" / "x").string()},
      {"relative", "photo.jpg"},
      {"relative with dots", "../outside/secret.txt"},
      {"empty", ""},
      {"NUL byte", root().string() + std::string("/photo.jpg\0/../../outside/secret.txt", 36)},
      {"folder not opened", (outside() / "secret.txt").string()},
      {"sibling sharing the prefix", root().string() + "-other/file"},
      {"through a file", (root() / "photo.jpg" / "x").string()},
  };
  for (const auto& c : cases) {
    auto checked = scope_.check(c.given, "writeTextFile");
    ASSERT_FALSE(checked.ok()) << c.why << ": accepted as " << *checked;
    EXPECT_TRUE(checked.error().starts_with("writeTextFile: ")) << c.why << ": " << checked.error();
  }
}

TEST_F(FileScopeTest, OutsideMessageNamesThePath) {
  const std::string secret = (outside() / "secret.txt").string();
  EXPECT_EQ(scope_.check(secret, "remove").error(), "remove: not allowed: " + secret + " is outside the opened folders");
}

TEST_F(FileScopeTest, OpeningAFolderLaterAdmitsIt) {
  const std::string secret = (outside() / "secret.txt").string();
  ASSERT_FALSE(scope_.check(secret, "readFile").ok());
  ASSERT_TRUE(scope_.allow_root(outside()).ok());
  EXPECT_TRUE(scope_.check(secret, "readFile").ok());
  EXPECT_TRUE(scope_.check((root() / "secret-link.txt").string(), "readFile").ok());
}

TEST_F(FileScopeTest, RootsMustBeExistingAbsoluteFolders) {
  FileScope scope;
  EXPECT_FALSE(scope.allow_root("relative/folder").ok());
  EXPECT_FALSE(scope.allow_root(base_ / "missing").ok());
  EXPECT_FALSE(scope.allow_root(root() / "photo.jpg").ok());
  EXPECT_FALSE(scope.check((root() / "photo.jpg").string(), "readFile").ok());
}

TEST_F(FileScopeTest, AnOpenedLinkedFolderIsKeptResolved) {
  FileScope scope;
  ASSERT_TRUE(scope.allow_root(root() / "escape").ok());
  EXPECT_TRUE(scope.check((root() / "escape" / "secret.txt").string(), "readFile").ok());
  EXPECT_TRUE(scope.check((outside() / "secret.txt").string(), "readFile").ok());
  EXPECT_FALSE(scope.check((root() / "photo.jpg").string(), "readFile").ok());
}

TEST_F(FileScopeTest, ChecksRunWhileFoldersAreAdded) {
  std::thread adder([&] {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(scope_.allow_root(root() / "sub").ok());
  });
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(scope_.check((root() / "photo.jpg").string(), "readFile").ok());
  adder.join();
}

}  // namespace
}  // namespace kivrana
