/*
 * Checks which paths a FileScope admits and how it reports the ones it refuses. A folder is opened
 * with allow_root, then locate turns a path's text into the opened folder that holds it plus a
 * relative path, and link_target takes such a result one link further. The fixture builds an
 * opened and an unopened folder side by side, with links between them, so that escapes by dots,
 * links and similar names can all be tried.
 */
#include "core/file_scope.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // Set first, because root() and outside() are derived from it.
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

// What the scope admits is decided on the path's text; links are refused only
// when the path is used (file_access_test.cpp).
TEST_F(FileScopeTest, LocatesPathsInsideAnOpenedFolder) {
  // The relative part comes out normalized, with dots and doubled slashes gone, and is empty for
  // the opened folder itself. Files that do not exist are admitted too, as a write may create
  // them.
  struct Case {
    fs::path given;
    std::string relative;
  } cases[] = {
      {root(), ""},
      {root() / "photo.jpg", "photo.jpg"},
      {root() / "sub" / ".." / "photo.jpg", "photo.jpg"},
      {root() / "sub-link" / "new.txt", "sub-link/new.txt"},
      {root() / "not-yet.txt", "not-yet.txt"},
      {root() / "セレクト" / "deeper" / "IMG_0001.JPG", "セレクト/deeper/IMG_0001.JPG"},
      {root() / "." / "photo.jpg", "photo.jpg"},
      {root().string() + "//sub///photo.jpg", "sub/photo.jpg"},
      {root().string() + "/", ""},
  };
  for (const auto& c : cases) {
    auto located = scope_.locate(c.given.string(), "readFile");
    ASSERT_TRUE(located.ok()) << c.given << ": " << located.error();
    EXPECT_EQ(located->relative, c.relative) << c.given;
    // The path as given is kept beside the normalized one: "//sub///photo.jpg" stays so here while
    // relative is "sub/photo.jpg".
    EXPECT_EQ(located->shown, c.given.string());
  }
}

TEST_F(FileScopeTest, RefusesEverythingElseNamingTheOperation) {
  // The sibling case starts with the root's very characters, so matching has to stop at a path
  // separator. The NUL case passes its length, 36, since a plain literal would end at the NUL and
  // look like an ordinary photo.jpg.
  struct Case {
    const char* why;
    std::string given;
  } cases[] = {
      {"dot-dot escape", (root() / ".." / "outside" / "secret.txt").string()},
      {"dot-dot to the parent", (root() / "..").string()},
      {"dot-dot through a missing folder", (root() / "missing" / ".." / ".." / "outside" / "x").string()},
      {"relative", "photo.jpg"},
      {"relative with dots", "../outside/secret.txt"},
      {"empty", ""},
      {"NUL byte", root().string() + std::string("/photo.jpg\0/../../outside/secret.txt", 36)},
      {"folder not opened", (outside() / "secret.txt").string()},
      {"sibling sharing the prefix", root().string() + "-other/file"},
  };
  for (const auto& c : cases) {
    auto located = scope_.locate(c.given, "writeTextFile");
    ASSERT_FALSE(located.ok()) << c.why << ": accepted as " << located->relative;
    EXPECT_TRUE(located.error().starts_with("writeTextFile: not allowed: ")) << c.why << ": " << located.error();
  }
}

// Existing and missing files get the same wording, so a caller cannot learn from the message what
// lies outside.
TEST_F(FileScopeTest, OutsideMessageNamesThePathAndNothingElse) {
  for (const fs::path& outside_path : {outside() / "secret.txt", outside() / "missing.txt", outside() / "secret.txt" / "x",
                                       outside(), root() / ".." / "outside" / "secret.txt"}) {
    const std::string given = outside_path.string();
    EXPECT_EQ(scope_.locate(given, "remove").error(), "remove: not allowed: " + given + " is outside the opened folders");
  }
}

TEST_F(FileScopeTest, OpeningAFolderLaterAdmitsIt) {
  const std::string secret = (outside() / "secret.txt").string();
  ASSERT_FALSE(scope_.locate(secret, "readFile").ok());
  ASSERT_TRUE(scope_.allow_root(outside()).ok());
  auto located = scope_.locate(secret, "readFile");
  ASSERT_TRUE(located.ok()) << located.error();
  EXPECT_EQ(located->relative, "secret.txt");
}

// Renaming keeps the inode, so the descriptor from `before` still refers to the moved folder while
// `after` must refer to the new one. Both folders exist at once, which rules out a reused inode
// number.
TEST_F(FileScopeTest, AFolderOpenedAgainIsTheFolderNowAtThatPath) {
  auto before = scope_.locate((root() / "photo.jpg").string(), "readFile");
  ASSERT_TRUE(before.ok());
  fs::rename(root(), base_ / "moved");
  fs::create_directories(root());
  ASSERT_TRUE(scope_.allow_root(root()).ok());
  auto after = scope_.locate((root() / "photo.jpg").string(), "readFile");
  ASSERT_TRUE(after.ok());
  struct stat now {}, then {};
  ASSERT_EQ(::fstat(after->root_fd(), &now), 0);
  ASSERT_EQ(::fstat(before->root_fd(), &then), 0);
  EXPECT_NE(now.st_ino, then.st_ino);
  struct stat fresh {};
  ASSERT_EQ(::stat(root().c_str(), &fresh), 0);
  EXPECT_EQ(now.st_ino, fresh.st_ino);
}

// The last check shows that refused roots leave the scope empty.
TEST_F(FileScopeTest, RootsMustBeExistingAbsoluteFolders) {
  FileScope scope;
  EXPECT_FALSE(scope.allow_root("relative/folder").ok());
  EXPECT_FALSE(scope.allow_root(base_ / "missing").ok());
  EXPECT_FALSE(scope.allow_root(root() / "photo.jpg").ok());
  EXPECT_FALSE(scope.locate((root() / "photo.jpg").string(), "readFile").ok());
}

// Opening the link admits its target under both paths, but not the folder that contains the link.
TEST_F(FileScopeTest, AnOpenedLinkedFolderIsKnownByBothNames) {
  FileScope scope;
  ASSERT_TRUE(scope.allow_root(root() / "escape").ok());
  EXPECT_TRUE(scope.locate((root() / "escape" / "secret.txt").string(), "readFile").ok());
  EXPECT_TRUE(scope.locate((outside() / "secret.txt").string(), "readFile").ok());
  EXPECT_FALSE(scope.locate((root() / "photo.jpg").string(), "readFile").ok());
}

// Both root/ and root/sub hold this path. Counted from the outer one, relative would be
// "sub/a.jpg".
TEST_F(FileScopeTest, TheClosestOpenedFolderHoldsANestedPath) {
  ASSERT_TRUE(scope_.allow_root(root() / "sub").ok());
  auto located = scope_.locate((root() / "sub" / "a.jpg").string(), "readFile");
  ASSERT_TRUE(located.ok()) << located.error();
  EXPECT_EQ(located->relative, "a.jpg");
}

TEST_F(FileScopeTest, LinkTargetsInsideAnOpenedFolderAreLocated) {
  auto inside = scope_.link_target(*scope_.locate((root() / "sub-link").string(), "readFile"), "readFile");
  ASSERT_TRUE(inside.ok()) << inside.error();
  EXPECT_EQ(inside->relative, "sub");
  // The refusal names the link as it was asked for, not the target it leads to.
  const std::string link = (root() / "secret-link.txt").string();
  EXPECT_EQ(scope_.link_target(*scope_.locate(link, "readFile"), "readFile").error(),
            "readFile: not allowed: " + link + " is outside the opened folders");
}

// On disk the link sits in outside/, so ".." leads to the base folder and the target is
// root/photo.jpg. Climbing by text from root/escape would give root/root/photo.jpg instead, with
// the relative path "root/photo.jpg".
TEST_F(FileScopeTest, ARelativeLinkClimbsFromTheFolderOnDisk) {
  FileScope scope;
  ASSERT_TRUE(scope.allow_root(root() / "escape").ok());  // outside/, opened through a link
  ASSERT_TRUE(scope.allow_root(root()).ok());
  fs::create_symlink("../root/photo.jpg", outside() / "up.jpg");
  auto link = scope.locate((root() / "escape" / "up.jpg").string(), "readFile");
  ASSERT_TRUE(link.ok()) << link.error();
  auto target = scope.link_target(*link, "readFile");
  ASSERT_TRUE(target.ok()) << target.error();
  EXPECT_EQ(target->relative, "photo.jpg");
  EXPECT_EQ(target->root->names.front(), root().string());
}

// Reopening sub changes the scope's list of folders while the main thread reads it, so missing
// locking could show up here as a crash or a failed locate.
TEST_F(FileScopeTest, LocatesWhileFoldersAreAdded) {
  std::thread adder([&] {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(scope_.allow_root(root() / "sub").ok());
  });
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(scope_.locate((root() / "photo.jpg").string(), "readFile").ok());
  adder.join();
}

}  // namespace
}  // namespace kivrana
