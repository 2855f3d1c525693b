// The file operations as the file service runs them (locate, then act),
// against hostile folders: links named like the list file or like photos,
// links out of the folder and into another opened one, FIFOs, sockets, a
// folder swapped for a link while calls run, and oversized files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "core/file_ops.hpp"
#include "core/file_scope.hpp"
#include "core/temp_file.hpp"

namespace kivrana {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// root/ and other/ are opened, outside/ is not:
//   root/photo.jpg, root/sub/inner.jpg
//   root/kivrana-favorites.txt -> photo.jpg    root/linked.jpg -> photo.jpg
//   root/other-link.jpg -> other/shot.jpg      root/secret-link.txt -> outside/secret.txt
//   root/escape -> outside/                    root/fifo, root/sock
class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change.
    std::string pattern = (fs::temp_directory_path() / "kivrana-access-XXXXXX").string();
    base_ = fs::path(::mkdtemp(pattern.data()));
    for (const char* folder : {"root/sub", "other", "outside"}) fs::create_directories(base_ / folder);
    write(root() / "photo.jpg", PHOTO);
    write(root() / "sub" / "inner.jpg", "inner");
    write(base_ / "other" / "shot.jpg", "shot");
    write(outside() / "secret.txt", SECRET);
    // A relative target, resolved from the link's own folder; the other file links made here hold
    // absolute paths. Both kinds have to be handled.
    fs::create_symlink("photo.jpg", root() / "kivrana-favorites.txt");
    fs::create_symlink(root() / "photo.jpg", root() / "linked.jpg");
    fs::create_symlink(base_ / "other" / "shot.jpg", root() / "other-link.jpg");
    fs::create_symlink(outside() / "secret.txt", root() / "secret-link.txt");
    fs::create_directory_symlink(outside(), root() / "escape");
    ASSERT_EQ(::mkfifo((root() / "fifo").c_str(), 0644), 0);
    bind_socket(root() / "sock");
    // Opens two of the three folders. Nothing opens outside/, so whatever a call reaches there is
    // an escape.
    ASSERT_TRUE(scope_.allow_root(root()).ok());
    ASSERT_TRUE(scope_.allow_root(base_ / "other").ok());
  }
  void TearDown() override {
    // The descriptor is still -1 if the set-up failed before the socket was made.
    if (socket_ >= 0) ::close(socket_);
    fs::remove_all(base_);
  }

  fs::path root() const { return base_ / "root"; }
  fs::path outside() const { return base_ / "outside"; }

  static void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  // A file that can't be opened reads as an empty text, which differs from the contents the tests
  // expect.
  static std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void bind_socket(const fs::path& path) {
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and its last byte is left out of the copy, so the path stays
    // terminated.
    path.native().copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }

  // One call as the file service makes it: the error message, or "" on success.
  std::string call(const std::string& op, const fs::path& path, const fs::path& to = {}, std::string* text = nullptr) {
    // Locating may already refuse the path. What passes is handed to the operation as a located
    // path, and the operation can still refuse it.
    auto located = scope_.locate(path.string(), op);
    if (!located) return located.error();
    // Stays empty for calls without a destination; only copyFile reads it.
    std::optional<ScopedPath> target;
    if (!to.empty()) {
      auto located_to = scope_.locate(to.string(), op);
      if (!located_to) return located_to.error();
      target = *located_to;
    }
    // Takes the different result types of the operations, since each converts to bool and has an
    // error message.
    auto message = [](const auto& result) { return result ? std::string() : result.error(); };
    if (op == "readFile") {
      // Offset 0 without a length asks for the whole file.
      auto bytes = read_file(scope_, *located, 0, std::nullopt, MAX_FILE_READ_BYTES);
      if (bytes && text) text->assign(bytes->begin(), bytes->end());
      return message(bytes);
    }
    if (op == "readTextFile") {
      auto read = read_text_file(scope_, *located, MAX_TEXT_READ_BYTES);
      if (read && text) *text = *read;
      return message(read);
    }
    if (op == "readDir") return message(read_dir(scope_, *located));
    if (op == "exists") return message(path_exists(*located));
    if (op == "writeTextFile") return message(write_text_file(*located, "list text"));
    if (op == "mkdir") return message(make_dirs(*located));
    if (op == "remove") return message(remove_file(*located));
    if (op == "copyFile") return message(copy_file(scope_, *located, *target, Overwrite::yes));
    // A misspelt operation gives a message of its own, so it can't pass for a success.
    return "unknown operation " + op;
  }

  static constexpr const char* PHOTO = "photo bytes";
  static constexpr const char* SECRET = "secret";

  fs::path base_;
  FileScope scope_;
  int socket_ = -1;
};

TEST_F(FileAccessTest, WritesRemovalsAndCopiesNeverActThroughALink) {
  // The cases run in order on one tree. The copy onto linked.jpg and the copy from secret-link.txt
  // come before the cases that remove these links.
  struct Case {
    const char* why;
    const char* op;
    fs::path path;
    fs::path to;
    const char* error;  // a part of the message; "" for success
  } cases[] = {
      // links inside the folder: written, renamed over and copied onto never; removed as themselves
      {"list file that is a link", "writeTextFile", root() / "kivrana-favorites.txt", {}, "symbolic link"},
      {"copy onto a linked photo", "copyFile", root() / "sub" / "inner.jpg", root() / "linked.jpg", "symbolic link"},
      {"remove a linked photo", "remove", root() / "linked.jpg", {}, ""},
      // links and ".." leading out of the folder
      {"write behind a folder link", "writeTextFile", root() / "escape" / "planted.txt", {}, "outside the opened folders"},
      {"folder behind a folder link", "mkdir", root() / "escape" / "made", {}, "outside the opened folders"},
      {"remove behind a folder link", "remove", root() / "escape" / "secret.txt", {}, "outside the opened folders"},
      {"copy behind a folder link", "copyFile", root() / "photo.jpg", root() / "escape" / "copy.jpg", "outside the opened folders"},
      {"copy from a link out", "copyFile", root() / "secret-link.txt", root() / "sub" / "copy.txt", "outside the opened folders"},
      {"dot-dot out", "writeTextFile", root() / ".." / "outside" / "planted.txt", {}, "outside the opened folders"},
      {"remove the link out itself", "remove", root() / "secret-link.txt", {}, ""},
  };
  for (const auto& c : cases) {
    const std::string error = call(c.op, c.path, c.to);
    // An empty expectation demands success. It needs its own branch because searching for an empty
    // text succeeds in any message.
    if (*c.error == '\0') EXPECT_EQ(error, "") << c.why;
    else EXPECT_NE(error.find(c.error), std::string::npos) << c.why << ": " << error;
  }
  // Both linked.jpg and the list file point at this photo, so its unchanged bytes show that the
  // removal and the refused write did not pass through them.
  EXPECT_EQ(text_of(root() / "photo.jpg"), PHOTO);
  EXPECT_EQ(text_of(outside() / "secret.txt"), SECRET);
  EXPECT_TRUE(fs::is_symlink(root() / "kivrana-favorites.txt"));
  // exists follows links and the photo is still there, so false means that the link itself is
  // gone.
  EXPECT_FALSE(fs::exists(root() / "linked.jpg"));
  EXPECT_FALSE(fs::exists(root() / "sub" / "copy.txt"));
  std::set<std::string> outside_names;
  for (const auto& entry : fs::directory_iterator(outside())) outside_names.insert(entry.path().filename().string());
  // Comparing the whole listing catches a planted file, a made folder and a copy alike, and also
  // the loss of secret.txt.
  EXPECT_EQ(outside_names, std::set<std::string>{"secret.txt"});
}

TEST_F(FileAccessTest, ReadsFollowALinkOnlyIntoAnOpenedFolder) {
  struct Case {
    const char* why;
    fs::path path;
    const char* bytes;  // nullptr: refused as outside
  } cases[] = {
      {"linked photo in the folder", root() / "linked.jpg", PHOTO},
      {"relative link named like the list file", root() / "kivrana-favorites.txt", PHOTO},
      {"link into another opened folder", root() / "other-link.jpg", "shot"},
      {"link out of the opened folders", root() / "secret-link.txt", nullptr},
      {"file behind a folder link", root() / "escape" / "secret.txt", nullptr},
  };
  for (const auto& c : cases) {
    std::string bytes;
    const std::string error = call("readFile", c.path, {}, &bytes);
    if (c.bytes) {
      EXPECT_EQ(error, "") << c.why;
      EXPECT_EQ(bytes, c.bytes) << c.why;
    } else {
      // The full message is compared: it names the path that was asked for and does not reveal
      // where the link leads.
      EXPECT_EQ(error, "not allowed: " + c.path.string() + " is outside the opened folders") << c.why;
    }
  }
  // The chain runs from twice.jpg over linked.jpg to photo.jpg and ends inside the opened folder.
  // It is refused all the same, because one link is followed and no more.
  fs::create_symlink("linked.jpg", root() / "twice.jpg");
  EXPECT_NE(call("readFile", root() / "twice.jpg").find("outside the opened folders"), std::string::npos)
      << "a link to a link is not followed";
}

TEST_F(FileAccessTest, OutsideAnswersAreTheSameWhateverLiesThere) {
  // Whether the outside path exists, is a file or a folder, the answer only repeats the path.
  for (const fs::path& path : {outside() / "secret.txt", outside() / "missing.txt", outside() / "secret.txt" / "x", outside(),
                               root() / "escape" / "secret.txt", root() / "escape" / "missing.txt",
                               root() / "escape" / "secret.txt" / "x"}) {
    // The system itself would tell these paths apart: missing.txt does not exist, while
    // secret.txt/x fails because secret.txt is not a folder. Such a difference in the answer would
    // let a caller probe what lies outside.
    for (const char* op : {"exists", "readFile", "readDir", "remove"}) {
      const std::string error = call(op, path);
      // Comparing the end of the message leaves room for words in front of it.
      EXPECT_TRUE(error.ends_with("not allowed: " + path.string() + " is outside the opened folders")) << op << " " << error;
    }
  }
}

TEST_F(FileAccessTest, SpecialFilesAreRefusedWithoutWaiting) {
  auto refused_promptly = [&](const std::string& op, const fs::path& path) {
    // Opening a FIFO to read normally blocks until a writer comes, so the call runs on a thread of
    // its own and the test can give up on it.
    auto answer = std::async(std::launch::async, [&] { return call(op, path); });
    if (answer.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << op << " " << path << " hangs";
      // The future of std::async waits for its thread when it is destroyed. A read stuck on the
      // FIFO would therefore hang the test even after the failure was noted, so a writer is opened
      // to release it.
      std::thread([fifo = root() / "fifo"] { std::ofstream{fifo}; }).detach();  // lets the hung open go on
      return std::string();
    }
    return answer.get();
  };
  for (const char* name : {"fifo", "sock"}) {
    for (const char* op : {"readFile", "readTextFile", "writeTextFile", "remove"}) {
      const std::string error = refused_promptly(op, root() / name);
      EXPECT_NE(error.find("not a regular file or folder"), std::string::npos) << op << " " << name << ": " << error;
    }
    EXPECT_NE(refused_promptly("copyFile", root() / name).find("not a regular file"), std::string::npos);
  }
  // This link stays inside the folder and so may be followed, but what it leads to must still be a
  // regular file.
  fs::create_symlink("fifo", root() / "kivrana-favorites-fifo.txt");
  EXPECT_NE(refused_promptly("readTextFile", root() / "kivrana-favorites-fifo.txt").find("not a regular file"),
            std::string::npos);
  // Reading this device would never reach an end. The answer speaks of the folder and not of the
  // kind of file, so the place alone is enough to refuse it.
  fs::create_symlink("/dev/zero", root() / "zero.jpg");
  EXPECT_NE(refused_promptly("readFile", root() / "zero.jpg").find("outside the opened folders"), std::string::npos);
  // The refused writes and removals must have left both special files as they were.
  EXPECT_TRUE(fs::is_fifo(root() / "fifo"));
  EXPECT_TRUE(fs::is_socket(root() / "sock"));
}

TEST_F(FileAccessTest, ReadsAreCappedBeforeAnythingIsRead) {
  const fs::path sparse = root() / "kivrana-favorites-big.txt";
  {
    // The temporary stream closes at the end of this statement, so the resize below works on a
    // file already written out.
    std::ofstream(sparse, std::ios::binary) << "IMG_0001.JPG";
  }
  fs::resize_file(sparse, 200ull * 1024 * 1024);  // sparse: no disk space, no time
  const auto file = *scope_.locate(sparse.string(), "readTextFile");
  const auto text = read_text_file(scope_, file, MAX_TEXT_READ_BYTES);
  ASSERT_FALSE(text.ok());
  EXPECT_NE(text.error().find("too large"), std::string::npos) << text.error();

  // The limit applies to the bytes asked for, not to the offset or the file's size: 4096 bytes at
  // 100 MiB pass, while 13 bytes against a limit of 12 do not. Without a length the rest of the
  // file counts, here 200 MiB against 1 MiB.
  struct Case {
    uint64_t offset;
    std::optional<uint64_t> length;
    uint64_t limit;
    bool allowed;
  } cases[] = {
      {0, 12, 12, true},                              // a range within the limit
      {100ull * 1024 * 1024, 4096, 4096, true},       // far into the file
      {0, 13, 12, false},                             // one byte too many
      {0, std::nullopt, 1024 * 1024, false},
  };
  for (const auto& c : cases) {
    const auto bytes = read_file(scope_, file, c.offset, c.length, c.limit);
    EXPECT_EQ(bytes.ok(), c.allowed) << c.offset << " " << c.limit << ": " << (bytes ? "" : bytes.error());
  }
}

TEST_F(FileAccessTest, AFolderSwappedForALinkLeadsNowhereOutside) {
  // The folder outside gets the same names as the one inside but other bytes. A read that escapes
  // shows up as OUTSIDE, and a removal that escapes as a missing victim.jpg.
  write(outside() / "inner.jpg", "OUTSIDE");
  write(outside() / "victim.jpg", "OUTSIDE");
  write(root() / "sub" / "victim.jpg", "inside");
  const fs::path sub = root() / "sub";
  const fs::path swap = root() / "swap";
  fs::create_directory_symlink(outside(), swap);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  // Each exchange turns sub into the link to outside/, or back into the folder.
  std::thread swapper([&] {
    // Spins without a pause, so that some exchanges fall between a call's check of the path and
    // its action. RENAME_EXCHANGE swaps both names in one step, so sub exists at every moment.
    while (!stop)
      if (::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
  });
  constexpr int kRounds = 400;
  int read_outside = 0;
  for (int i = 0; i < kRounds; ++i) {
    std::string bytes;
    // A refusal is a valid answer while the folder is swapped. Only a successful read with bytes
    // other than the inside file's counts as an escape.
    if (call("readFile", sub / "inner.jpg", {}, &bytes).empty() && bytes != "inner") ++read_outside;
    const std::string n = std::to_string(i);
    // The results of these calls are ignored, since each may succeed or be refused depending on
    // the moment. What counts is the state of the outside folder afterwards.
    call("writeTextFile", sub / ("list-" + n + ".txt"));
    call("mkdir", sub / ("made-" + n));
    call("copyFile", root() / "photo.jpg", sub / ("copy-" + n + ".jpg"));
    call("remove", sub / "victim.jpg");
  }
  // The swapper loops until it sees this, so it must be set before the join.
  stop = true;
  swapper.join();
  // If no exchange ever succeeded, the checks below would pass without having tested anything.
  EXPECT_GT(swaps.load(), 0);
  EXPECT_EQ(read_outside, 0);
  std::set<std::string> outside_names;
  for (const auto& entry : fs::directory_iterator(outside())) outside_names.insert(entry.path().filename().string());
  // Each round uses new names, so even a single list, folder or copy that slipped out would still
  // appear in this listing.
  EXPECT_EQ(outside_names, (std::set<std::string>{"inner.jpg", "secret.txt", "victim.jpg"}));
  EXPECT_EQ(text_of(outside() / "victim.jpg"), "OUTSIDE");
  EXPECT_EQ(text_of(outside() / "inner.jpg"), "OUTSIDE");
}

// Only what an unfinished write of this program leaves is swept: its exact
// name, a regular file with one name, this user's, mode 0600, stale. A
// user's file named like it differs in one of these and stays.
TEST_F(FileAccessTest, OpeningAFolderSweepsOnlyItsOwnStaleTemporaryFiles) {
  // Lies beside the folders opened in the set-up, so the allow_root call below is the first to
  // open it, after all its files are in place.
  const fs::path folder = base_ / "card";
  fs::create_directories(folder);
  write(folder / "IMG_0001.JPG", "photo");
  struct Case {
    const char* name;
    mode_t mode;
    bool stale;
    bool swept;
  };
  const Case cases[] = {
      {".kivrana-write-Ab12cD", 0600, true, true},     // a killed save
      {".kivrana-write-Xy34eF", 0600, false, false},   // a save running
      {".kivrana-write-old", 0600, true, false},       // too short for the random part
      {".kivrana-write-Ab12cDe", 0600, true, false},   // too long
      {".kivrana-write-Ab-2cD", 0600, true, false},    // not letters and digits
      {".kivrana-write-notes", 0644, true, false},     // a user's file
      {".kivrana-write-Gh56iJ", 0644, true, false},    // the exact pattern, a user's mode
      {".kivrana-write-Kl78mN", 0400, true, false},
      {"x.kivrana-write-Op90qR", 0600, true, false},
  };
  // One minute past the limit, so that a stale file is clearly on the old side of it.
  const auto old = std::chrono::system_clock::now() - TEMP_FILE_STALE_AFTER - 1min;
  const utimbuf times{std::chrono::system_clock::to_time_t(old), std::chrono::system_clock::to_time_t(old)};
  const auto make = [&](const fs::path& path, mode_t mode, bool stale) {
    write(path, "bytes");
    // Sets the exact mode, which the umask would otherwise influence. It comes after the write
    // because a file with mode 0400 could not normally be opened for writing.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    if (stale) {
      // Must follow the write, which would set the modification time back to now.
      ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
  };
  for (const Case& c : cases) make(folder / c.name, c.mode, c.stale);
  // Right in every other way, but a directory, a link, a file with a second name, another user's.
  fs::create_directories(folder / ".kivrana-write-Dir000");
  ASSERT_EQ(::chmod((folder / ".kivrana-write-Dir000").c_str(), 0600), 0);
  ASSERT_EQ(::utime((folder / ".kivrana-write-Dir000").c_str(), &times), 0);
  fs::create_symlink(folder / "IMG_0001.JPG", folder / ".kivrana-write-Link00");
  // Mode and times belong to the file and not to its name, so the hard link made next shares 0600
  // and the old time. Its second name is what sets it apart.
  make(folder / "kept-photo.jpg", 0600, true);
  fs::create_hard_link(folder / "kept-photo.jpg", folder / ".kivrana-write-Hard00");
  std::set<std::string> expected{"IMG_0001.JPG", "kept-photo.jpg", ".kivrana-write-Dir000", ".kivrana-write-Link00",
                                 ".kivrana-write-Hard00"};
  // Giving a file to another user normally takes root, so this case is made, and expected to stay,
  // only when the test runs as root.
  if (::geteuid() == 0) {
    make(folder / ".kivrana-write-Other0", 0600, true);
    ASSERT_EQ(::lchown((folder / ".kivrana-write-Other0").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::utime((folder / ".kivrana-write-Other0").c_str(), &times), 0);
    expected.insert(".kivrana-write-Other0");
  }
  for (const Case& c : cases) {
    if (!c.swept) expected.insert(c.name);
  }

  // Opening the folder does the sweep, and it must be finished on return because the listing is
  // read straight away.
  ASSERT_TRUE(scope_.allow_root(folder).ok());
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  // Equality works both ways: a stale file left behind and a user's file wrongly deleted both
  // fail. Of all the names made above, only .kivrana-write-Ab12cD may be gone.
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace kivrana
