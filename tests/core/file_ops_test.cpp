/*
 * Runs the file operations on real files in a fresh temporary folder and checks their results,
 * their error prefixes and what is left on disk. The fixture opens that folder in a FileScope, and
 * `at` turns a plain path into the ScopedPath the operations take. Contents are read back with
 * plain streams, so the code under test does not vouch for itself. Failing writes are provoked by
 * lowering the process's file size limit for the length of a block.
 */
#include "core/file_ops.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kivrana {
namespace {

namespace fs = std::filesystem;

class FileOpsTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so the pattern needs a mutable string. The folder must
  // exist before allow_root opens it.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivrana-ops-XXXXXX").string();
    dir_ = fs::path(::mkdtemp(pattern.data()));
    ASSERT_TRUE(scope_.allow_root(dir_).ok());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path make(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  static std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Names in the folder, so a test can tell that no temporary file stayed behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The path as the file service gets it from the scope.
  ScopedPath at(const fs::path& path) const {
    auto located = scope_.locate(path.string(), "test");
    EXPECT_TRUE(located.ok()) << located.error();
    return *located;
  }

  fs::path dir_;
  FileScope scope_;
};

// Makes writes beyond `bytes` fail with EFBIG while alive, as a full disk would.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
  // the write returns an error instead.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit is lowered: an unprivileged process may raise it again up to the hard
    // limit, which the destructor relies on.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit goes back before the handler, so the default action is not in force while the limit
  // is still low.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

// The same target is created, replaced and emptied; the empty write would show any old bytes that
// were not cut off.
TEST_F(FileOpsTest, WriteCreatesAndReplacesWithExactBytes) {
  const fs::path list = dir_ / "kivrana-favorites.txt";
  ASSERT_TRUE(write_text_file(at(list), "IMG_0001\r\n").ok());
  EXPECT_EQ(text_of(list), "IMG_0001\r\n");
  const std::string text = "\xEF\xBB\xBFお気に入り\nIMG_0002\n";
  ASSERT_TRUE(write_text_file(at(list), text).ok());
  EXPECT_EQ(text_of(list), text);
  ASSERT_TRUE(write_text_file(at(list), "").ok());
  EXPECT_EQ(text_of(list), "");
  EXPECT_EQ(names(), std::vector<std::string>{"kivrana-favorites.txt"});
}

// 0640 differs from the 0644 a new file gets under the common umask 022, so a lost mode would be
// noticed.
TEST_F(FileOpsTest, WriteKeepsTheModeOfTheReplacedFile) {
  const fs::path list = make("list.txt", "old");
  ::chmod(list.c_str(), 0640);
  ASSERT_TRUE(write_text_file(at(list), "new").ok());
  struct stat st {};
  ASSERT_EQ(::stat(list.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Writing 65,536 bytes under a limit of 4,096 fails part way. The old 18 bytes must survive, so
// the target may not be truncated before the new content is complete.
TEST_F(FileOpsTest, FailedWriteKeepsTheOldFileWhole) {
  const fs::path list = make("list.txt", "IMG_0001\nIMG_0002\n");
  // Declared outside the block so that the limit is lifted before the checks, whose output may
  // itself go to a file.
  Status status = ok_status();
  {
    FileSizeLimit limit(4096);
    status = write_text_file(at(list), std::string(64 * 1024, 'x'));
  }
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(text_of(list), "IMG_0001\nIMG_0002\n");
  EXPECT_EQ(names(), std::vector<std::string>{"list.txt"});
}

TEST_F(FileOpsTest, WriteFailsIntoAMissingFolderOrOntoAFolder) {
  auto missing = write_text_file(at(dir_ / "missing" / "list.txt"), "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("no such file: ")) << missing.error();

  fs::create_directory(dir_ / "list.txt");
  auto folder = write_text_file(at(dir_ / "list.txt"), "x");
  ASSERT_FALSE(folder.ok());
  EXPECT_TRUE(fs::is_directory(dir_ / "list.txt"));
  EXPECT_EQ(names(), std::vector<std::string>{"list.txt"});
}

// 251 + 4 gives 255 bytes, the longest name common Linux file systems take. A temporary name made
// by adding a suffix to the target's name would not fit.
TEST_F(FileOpsTest, WriteTakesTheLongestFileName) {
  const fs::path list = dir_ / (std::string(251, 'n') + ".txt");
  ASSERT_TRUE(write_text_file(at(list), "x").ok());
  EXPECT_EQ(text_of(list), "x");
}

// The hard link has another path but the same inode, so comparing path text would miss it.
// Overwrite::yes rules out a refusal merely because the target exists.
TEST_F(FileOpsTest, CopyRefusesTheSameFileUnderAnyName) {
  const fs::path photo = make("IMG_0001.JPG", "jpeg bytes");
  fs::create_hard_link(photo, dir_ / "hard.JPG");
  for (const auto& to : {photo, dir_ / "hard.JPG", dir_ / "." / "IMG_0001.JPG"}) {
    auto status = copy_file(scope_, at(photo), at(to), Overwrite::yes);
    ASSERT_FALSE(status.ok()) << to;
    EXPECT_NE(status.error().find("onto itself"), std::string::npos) << status.error();
  }
  EXPECT_EQ(text_of(photo), "jpeg bytes");
}

TEST_F(FileOpsTest, CopyReplacesOnlyWhenAsked) {
  const fs::path photo = make("IMG_0001.JPG", "new bytes");
  fs::create_directory(dir_ / "select");
  const fs::path target = dir_ / "select" / "IMG_0001.JPG";

  ASSERT_TRUE(copy_file(scope_, at(photo), at(target), Overwrite::no).ok());
  EXPECT_EQ(text_of(target), "new bytes");

  std::ofstream(target, std::ios::binary) << "old bytes";
  auto refused = copy_file(scope_, at(photo), at(target), Overwrite::no);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("already exists: ")) << refused.error();
  EXPECT_EQ(text_of(target), "old bytes");

  ASSERT_TRUE(copy_file(scope_, at(photo), at(target), Overwrite::yes).ok());
  EXPECT_EQ(text_of(target), "new bytes");
  EXPECT_EQ(fs::directory_iterator(dir_ / "select")->path().filename(), "IMG_0001.JPG");
}

// The source is made before the limit applies. The target did not exist, so neither a partial copy
// nor a temporary file may remain.
TEST_F(FileOpsTest, FailedCopyLeavesNoHalfFile) {
  const fs::path photo = make("IMG_0001.JPG", std::string(64 * 1024, 'p'));
  fs::create_directory(dir_ / "select");
  Status status = ok_status();
  {
    FileSizeLimit limit(4096);
    status = copy_file(scope_, at(photo), at(dir_ / "select" / "IMG_0001.JPG"), Overwrite::yes);
  }
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(fs::is_empty(dir_ / "select"));
}

TEST_F(FileOpsTest, CopyErrors) {
  const fs::path photo = make("IMG_0001.JPG", "x");
  fs::create_directory(dir_ / "folder");
  EXPECT_TRUE(copy_file(scope_, at(dir_ / "missing.JPG"), at(dir_ / "b.JPG"), Overwrite::yes).error().starts_with("no such file: "));
  EXPECT_TRUE(copy_file(scope_, at(photo), at(dir_ / "folder"), Overwrite::yes).error().starts_with("is a folder: "));
  EXPECT_TRUE(copy_file(scope_, at(dir_ / "folder"), at(dir_ / "c"), Overwrite::yes).error().starts_with("is a folder: "));
  EXPECT_FALSE(copy_file(scope_, at(photo), at(dir_ / "missing" / "b.JPG"), Overwrite::yes).ok());
}

// A range is cut to the file: offset 8 with length 100 gives the last two bytes, and an offset at
// or past the 10-byte end gives an empty success. No length means up to the end, unlike length 0.
TEST_F(FileOpsTest, ReadWholeOrARange) {
  const fs::path file = make("bytes.bin", "0123456789");
  struct Case {
    uint64_t offset;
    std::optional<uint64_t> length;
    std::string expected;
  } cases[] = {
      {0, std::nullopt, "0123456789"},
      {3, std::nullopt, "3456789"},
      {2, 4, "2345"},
      {8, 100, "89"},
      {10, 5, ""},
      {1000, 5, ""},
      {0, 0, ""},
  };
  for (const auto& c : cases) {
    auto bytes = read_file(scope_, at(file), c.offset, c.length, MAX_FILE_READ_BYTES);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.expected) << c.offset;
  }
  EXPECT_TRUE(read_file(scope_, at(dir_ / "missing.bin"), 0, std::nullopt, MAX_FILE_READ_BYTES).error().starts_with("no such file: "));
  EXPECT_TRUE(read_file(scope_, at(dir_), 0, std::nullopt, MAX_FILE_READ_BYTES).error().starts_with("is a folder: "));
}

// Links are followed, so link.JPG reports a file of 5 bytes. A dangling link is still listed, but
// as neither file nor folder.
TEST_F(FileOpsTest, ReadDirGivesKindSizeAndTime) {
  make("IMG_0001.JPG", "12345");
  fs::create_directory(dir_ / "セレクト");
  fs::create_symlink(dir_ / "IMG_0001.JPG", dir_ / "link.JPG");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  // 2024-05-06 00:00 UTC is 1714953600000 ms after the epoch, and 1234 more give the expected
  // time. The odd milliseconds would expose rounding to seconds.
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} +
                                                      std::chrono::milliseconds(1234));
  fs::last_write_time(dir_ / "IMG_0001.JPG", when);

  auto entries = read_dir(scope_, at(dir_));
  ASSERT_TRUE(entries.ok()) << entries.error();
  std::map<std::string, DirEntry> by_name;
  for (const auto& e : *entries) by_name[e.name] = e;
  // Counted before the lookups below, because operator[] would add an empty entry for an absent
  // name.
  ASSERT_EQ(by_name.size(), 4u);
  const DirEntry& photo = by_name["IMG_0001.JPG"];
  EXPECT_TRUE(photo.is_file);
  EXPECT_FALSE(photo.is_directory);
  EXPECT_EQ(photo.size, 5u);
  EXPECT_EQ(photo.mtime_ms, 1714953601234);
  EXPECT_TRUE(by_name["セレクト"].is_directory);
  EXPECT_TRUE(by_name["link.JPG"].is_file);
  EXPECT_EQ(by_name["link.JPG"].size, 5u);
  EXPECT_FALSE(by_name["dangling"].is_file);
  EXPECT_FALSE(by_name["dangling"].is_directory);

  EXPECT_TRUE(read_dir(scope_, at(dir_ / "missing")).error().starts_with("no such file: "));
  EXPECT_TRUE(read_dir(scope_, at(dir_ / "IMG_0001.JPG")).error().starts_with("not a folder: "));
}

TEST_F(FileOpsTest, ReadTextDecodesUtf8Leniently) {
  const fs::path list = make("list.txt", "\xEF\xBB\xBFIMG_0001\n\xFFIMG_0002\n");
  auto text = read_text_file(scope_, at(list), MAX_TEXT_READ_BYTES);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "IMG_0001\n\xEF\xBF\xBDIMG_0002\n");
  EXPECT_TRUE(read_text_file(scope_, at(dir_ / "missing.txt"), MAX_TEXT_READ_BYTES).error().starts_with("no such file: "));
}

// A valid beginning that is cut short is replaced once, so E3 81 gives one R. E0 80 AF gives
// three: 80 cannot follow E0, so E0 is replaced alone, then 80 and AF, neither of which can start
// a character.
TEST(DecodeUtf8Text, ReplacesEachBrokenSequenceOnce) {
  const std::string R = "\xEF\xBF\xBD";
  // Some literals are split because a hex escape swallows any hex digits after it, such as the b
  // after \x80. The explicit length 3 keeps the NUL in the text.
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      // valid text passes unchanged
      {"plain", "plain"},
      {"お気に入り一覧.txt", "お気に入り一覧.txt"},
      {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      // the byte-order mark is dropped only at the start
      {"\xEF\xBB\xBF" "a", "a"},
      {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      // invalid bytes and sequences
      {"\xFF", R},
      {"a\x80" "b", "a" + R + "b"},
      {"\xC0\xAF", R + R},            // overlong form
      {"\xE0\x80\xAF", R + R + R},    // overlong form
      {"\xED\xA0\x80", R + R + R},    // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
      {"\xE3\x81", R},                // cut at the end
      {"\xE3\x81" "a", R + "a"},      // cut in the middle
      {"\xF0\x9F\x93", R},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8_text(c.bytes), c.text) << c.bytes;
}

// A path below a regular file counts as absent, not as an error. make_dirs creates missing parents
// and accepts an existing folder, but fails on a regular file.
TEST_F(FileOpsTest, ExistsMakeDirsAndRemove) {
  const fs::path photo = make("IMG_0001.JPG", "x");
  EXPECT_TRUE(*path_exists(at(photo)));
  EXPECT_FALSE(*path_exists(at(dir_ / "missing")));
  EXPECT_FALSE(*path_exists(at(photo / "below-a-file")));

  const fs::path deep = dir_ / "セレクト" / "a" / "b";
  ASSERT_TRUE(make_dirs(at(deep)).ok());
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(make_dirs(at(deep)).ok());
  EXPECT_FALSE(make_dirs(at(photo)).ok());

  EXPECT_TRUE(remove_file(at(dir_ / "セレクト")).error().starts_with("is a folder: "));
  EXPECT_TRUE(fs::exists(dir_ / "セレクト"));
  EXPECT_TRUE(remove_file(at(dir_ / "missing")).error().starts_with("no such file: "));
  ASSERT_TRUE(remove_file(at(photo)).ok());
  EXPECT_FALSE(fs::exists(photo));
}

}  // namespace
}  // namespace kivrana
