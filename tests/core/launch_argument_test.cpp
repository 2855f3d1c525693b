/*
 * Checks how a photo named on the command line is found, made absolute and opened to the file
 * service. find_launch_file picks the argument, absolute_launch_path joins it to the working
 * folder, and launch_file_of does both. allow_launch_folder then lets a FileScope reach the folder
 * that holds the photo, and no other.
 */
#include "core/launch_argument.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace kivrana {
namespace {

using Args = std::vector<std::string_view>;

// Lets the tests pass a braced list. Args holds views, so the strings behind them must outlive the
// call.
std::optional<std::string> launch(const Args& args) { return find_launch_file(args); }

TEST(LaunchArgument, FirstPhotoArgumentAfterTheProgramPathIsKeptAsWritten) {
  // The extension is compared without regard to case, yet the path comes back as written. The
  // first entry is the program itself and is skipped even when it ends in .jpg.
  struct Case {
    const char* name;
    Args args;
    std::optional<std::string> expected;
  } cases[] = {
      // taken
      {"capitals kept", {"kivrana", "D:\\Photos\\IMG_0001.JPG"}, "D:\\Photos\\IMG_0001.JPG"},
      {"first match wins", {"kivrana", "--flag", "C:\\a b\\x.cr3", "C:\\y.jpg"}, "C:\\a b\\x.cr3"},
      {"bare extension", {"kivrana", "C:\\pics\\.jpg"}, "C:\\pics\\.jpg"},
      {"option-like name", {"kivrana", "--x.jpg"}, "--x.jpg"},
      {"mixed case extension", {"kivrana", "/p/a.RaF"}, "/p/a.RaF"},
      {"non-ASCII name", {"kivrana", "/写真/猫.jpeg"}, "/写真/猫.jpeg"},
      // not taken
      {"no arguments", {"kivrana"}, std::nullopt},
      {"program named like a photo", {"/opt/kivrana.jpg"}, std::nullopt},
      {"extension not at the end", {"kivrana", "C:\\notes.jpeg.txt"}, std::nullopt},
      {"no dot", {"kivrana", "photojpg"}, std::nullopt},
      {"other kind", {"kivrana", "a.tiff", "b.heic", "--automation"}, std::nullopt},
      {"empty argument", {"kivrana", ""}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(launch(c.args), c.expected) << c.name;
}

TEST(LaunchArgument, RelativePathsAreJoinedToTheWorkingFolder) {
  EXPECT_EQ(absolute_launch_path("/Photos/IMG_0001.JPG", "/home/u"), "/Photos/IMG_0001.JPG");
  EXPECT_EQ(absolute_launch_path("shots/IMG_1.JPG", "/home/u"), "/home/u/shots/IMG_1.JPG");
  // The join adds a slash only where the folder does not end in one, and it leaves "./" in place.
  EXPECT_EQ(absolute_launch_path("./IMG_1.JPG", "/"), "/./IMG_1.JPG");
  EXPECT_EQ(absolute_launch_path("--x.jpg", "/w/"), "/w/--x.jpg");
  EXPECT_EQ(absolute_launch_path("IMG_1.JPG", ""), "IMG_1.JPG") << "no working folder known";
}

TEST(LaunchArgument, EveryExtensionIsAccepted) {
  for (std::string_view ext : LAUNCH_EXTENSIONS) {
    // Kept in a named string because the argument list only views it.
    const std::string arg = "/p/x" + std::string(ext);
    EXPECT_EQ(launch({"kivrana", arg}), arg);
  }
}

TEST(LaunchArgument, ArgumentsThatAreNotUtf8AreSkipped) {
  // 0xE9 opens a three-byte UTF-8 sequence, but a dot follows, so the text is invalid.
  const std::string latin1 = "/p/caf\xe9.jpg";
  // The first two of the three bytes of 猫, cut before the last.
  const std::string cut = "/p/\xe7\x8c.jpg";
  EXPECT_EQ(launch({"kivrana", latin1}), std::nullopt);
  // Bad arguments are passed over and do not end the search.
  EXPECT_EQ(launch({"kivrana", latin1, cut, "/p/ok.jpg"}), "/p/ok.jpg");
}

TEST(LaunchArgument, LaunchFileIsMadeAbsoluteAgainstTheWorkingFolder) {
  EXPECT_EQ(launch_file_of(Args{"kivrana", "--automation", "shots/a.jpg"}, "/home/u"), "/home/u/shots/a.jpg");
  EXPECT_EQ(launch_file_of(Args{"kivrana", "/p/a.jpg"}, "/home/u"), "/p/a.jpg");
  EXPECT_EQ(launch_file_of(Args{"kivrana", "a.jpg"}, ""), "a.jpg");
  // Without a photo argument the answer stays empty; the working folder alone is not returned.
  EXPECT_EQ(launch_file_of(Args{"kivrana", "notes.txt"}, "/home/u"), std::nullopt);
}

TEST(LaunchArgument, OnlyTheLaunchPhotosFolderIsOpenedToTheFileService) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "kivrana-launch-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the pattern must be a writable string and holds
  // the real folder name only after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "shots");
  fs::create_directories(root / "other");
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // scope is asked about it.
  std::ofstream(root / "shots" / "a.jpg") << "x";
  std::ofstream(root / "other" / "b.jpg") << "x";

  FileScope scope;
  allow_launch_folder(scope, (root / "shots" / "a.jpg").string());
  EXPECT_TRUE(scope.locate((root / "shots" / "a.jpg").string(), "readFile").ok());
  EXPECT_FALSE(scope.locate((root / "other" / "b.jpg").string(), "readFile").ok());

  // With no launch file nothing is opened: the photo found through the first scope is refused
  // here, so access came from the call and not from a default.
  FileScope untouched;
  allow_launch_folder(untouched, std::nullopt);
  EXPECT_FALSE(untouched.locate((root / "shots" / "a.jpg").string(), "readFile").ok());
  fs::remove_all(root);
}

}  // namespace
}  // namespace kivrana
