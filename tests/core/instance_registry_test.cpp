/*
 * Tests the list of running instances, a text file of "pid:start time" lines, from parsing one
 * line up to many processes registering at once. The fixture gives each test its own runtime
 * directory through the environment, so the registry functions find their file there and no real
 * list is touched. Reading is tested against process tables made by hand where exact times matter,
 * and against real processes where the functions look for themselves. The later tests put links,
 * pipes and folders in the way and check what is left on disk.
 */
#include "core/instance_registry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace kivrana {
namespace {

namespace fs = std::filesystem;

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  // Keeps the pointer and not a copy of the name, so pass a literal. An empty saved_ means the
  // variable was not set, which differs from set to "", and makes the destructor unset it.
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedEnv() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }
  void set(const std::string& value) const { ::setenv(name_, value.c_str(), 1); }
  void unset() const { ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// lstat describes a link itself and not its target. The mask drops the file type bits, so the
// result compares directly with values such as 0600.
mode_t permissions_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Points the registry at a fresh private runtime directory.
class InstanceRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivrana-registry-test-XXXXXX").string();
    // mkdtemp fills in the pattern in place and makes the folder with mode 0700, as a runtime
    // directory has to be closed to others.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    runtime_.set(dir_.string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path registry() const { return dir_ / "kivrana-instances.txt"; }

  fs::path dir_;
  // Both are built before SetUp changes anything and destroyed after TearDown, so they save and
  // restore the values from outside the test. TMPDIR is saved here for the tests that set it.
  ScopedEnv runtime_{"XDG_RUNTIME_DIR"};
  ScopedEnv tmpdir_{"TMPDIR"};
};

// Maps pid to start time by hand, so the result does not depend on what runs on the machine.
ProcessTable table_of(std::initializer_list<std::pair<const uint32_t, uint64_t>> processes) {
  return ProcessTable{{processes}};
}

// Each number may have Unicode white space around it and one plus sign before it. Anything after a
// second colon is ignored, so "12:34:x" is read while "12:3x" is not. The largest values of 32 and
// 64 bits pass, and one more is refused instead of wrapping.
TEST(InstanceLine, ParsesPidAndStartTime) {
  using E = InstanceEntry;
  struct Case {
    const char* line;
    std::optional<InstanceEntry> entry;
  } cases[] = {
      // Read.
      {"12:34", E{12, 34}},
      {"+12:34", E{12, 34}},
      {"12:+34", E{12, 34}},
      {" 12 : 34 ", E{12, 34}},
      {" 12 : +34 ", E{12, 34}},
      {"\t12\v:\f34\r", E{12, 34}},
      {"\u00a012\u3000:\u200a34\u2029", E{12, 34}},
      {"12:34:x", E{12, 34}},
      {"12:34:", E{12, 34}},
      {"0:0", E{0, 0}},
      {"007:08", E{7, 8}},
      {"4294967295:18446744073709551615", E{4294967295u, 18446744073709551615u}},
      // Skipped.
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12", std::nullopt},
      {"12:", std::nullopt},
      {":5", std::nullopt},
      {":", std::nullopt},
      {"-1:5", std::nullopt},
      {"12:-5", std::nullopt},
      {"+:5", std::nullopt},
      {"-:5", std::nullopt},
      {"12:+", std::nullopt},
      {"++12:5", std::nullopt},
      {"1 2:5", std::nullopt},
      {"12:3x", std::nullopt},
      {"0x12:5", std::nullopt},
      {"4294967296:5", std::nullopt},
      {"12:18446744073709551616", std::nullopt},
      {"99999999999999999999:5", std::nullopt},
      {"\u200b12:5", std::nullopt},  // a zero-width space is not white space
      {"\uff11\uff12:5", std::nullopt},  // nor are full-width digits digits
  };
  for (const auto& c : cases) EXPECT_EQ(parse_instance_line(c.line), c.entry) << '"' << c.line << '"';
}

TEST(InstanceLine, FormatIsLfJoinedWithoutTrailingLf) {
  EXPECT_EQ(format_instances({}), "");
  EXPECT_EQ(format_instances({{12, 34}}), "12:34");
  EXPECT_EQ(format_instances({{12, 34}, {7, 0}, {4294967295u, 18446744073709551615u}}),
            "12:34\n7:0\n4294967295:18446744073709551615");
}

TEST_F(InstanceRegistry, ReadsGoodLinesInFileOrderAndSkipsBadOnes) {
  // Eleven lines, of which four can be read. The table has a matching process for each of those,
  // so nothing here is dropped for being stale.
  write_file(registry(), "abc\n5:50\r\n12\n12:\n:5\n-1:5\n4294967296:5\n\n 3 : +30 \r\n5:50\n4:40");
  const auto table = table_of({{3, 30}, {4, 40}, {5, 50}});
  const std::vector<InstanceEntry> expected = {{5, 50}, {3, 30}, {5, 50}, {4, 40}};  // duplicates stay
  EXPECT_EQ(read_instances(table), expected);
}

TEST_F(InstanceRegistry, MissingOrNonUtf8FileReadsAsEmpty) {
  const auto table = table_of({{12, 34}});
  EXPECT_TRUE(read_instances(table).empty());
  // A byte that UTF-8 never uses, an overlong slash, a surrogate and a character cut short. Each
  // spoils the whole file, including the good 12:34 before it.
  for (const std::string bad : {"12:34\n\xff", "12:34\n\xc0\xaf", "12:34\n\xed\xa0\x80", "12:34\xe3\x80"}) {
    write_file(registry(), bad);
    EXPECT_TRUE(read_instances(table).empty()) << bad;
  }
  write_file(registry(), "12:34\n\xe3\x80\x80");  // a whole U+3000 line is fine
  EXPECT_EQ(read_instances(table).size(), 1u);
}

// Entries 2 and 4 are exactly 2 off and still count. Entries 7 and 9 guard against wrap-around: in
// unsigned arithmetic 0 minus the largest value is 1, and 1 minus it is 2, which would both look
// close enough.
TEST_F(InstanceRegistry, EntryIsLiveWithinTwoSecondsOfItsProcessStart) {
  write_file(registry(), "1:97\n2:98\n3:100\n4:102\n5:103\n6:100\n7:0\n8:18446744073709551614\n9:18446744073709551615");
  const uint64_t far = UINT64_MAX;
  const auto table = table_of({{1, 100}, {2, 100}, {3, 100}, {4, 100}, {5, 100}, {7, far}, {8, far}, {9, 1}});
  // 1 and 5 are 3 s off, 6 no longer runs; 7 and 9 are a whole range apart.
  const std::vector<InstanceEntry> expected = {{2, 98}, {3, 100}, {4, 102}, {8, far - 1}};
  EXPECT_EQ(read_instances(table), expected);
}

TEST_F(InstanceRegistry, WriteReplacesTheWholeFilePrivately) {
  // Longer than the new text, so a write that did not truncate would leave a tail behind.
  write_file(registry(), "a much longer text than what follows\n1:1\n2:2\n3:3\n");
  ::chmod(registry().c_str(), 0644);
  write_instances({{12, 34}, {7, 0}});
  EXPECT_EQ(read_file(registry()), "12:34\n7:0");

  // With the file gone, the next write has to create it: an empty list still leaves a file, and
  // its mode is 0600.
  fs::remove(registry());
  write_instances({});
  ASSERT_TRUE(fs::exists(registry()));
  EXPECT_EQ(read_file(registry()), "");
  EXPECT_EQ(permissions_of(registry()), 0600u);
}

TEST_F(InstanceRegistry, RemoveDropsOwnAndStaleLinesAndKeepsOthers) {
  // remove_instance is given no table, so the entries must belong to processes that really run:
  // this one and its parent.
  const auto table = ProcessTable::take();
  const auto own = static_cast<uint32_t>(::getpid());
  const auto parent = static_cast<uint32_t>(::getppid());
  ASSERT_TRUE(table.start_time(own) && table.start_time(parent));
  const InstanceEntry own_entry{own, *table.start_time(own)};
  const InstanceEntry parent_entry{parent, *table.start_time(parent)};
  // The parent's pid with a start 60 off stands for a number that was used again, so it goes as
  // stale while the true parent line stays.
  const InstanceEntry reused_pid{parent, *table.start_time(parent) + 60};
  write_instances({own_entry, reused_pid, parent_entry, own_entry});

  remove_instance(own);
  EXPECT_EQ(read_file(registry()), format_instances({parent_entry}));
  // Removing the last entry empties the file but does not delete it.
  remove_instance(parent);
  ASSERT_TRUE(fs::exists(registry()));
  EXPECT_EQ(read_file(registry()), "");
}

TEST_F(InstanceRegistry, SymlinkedRegistryFileIsNeverFollowed) {
  const fs::path elsewhere = dir_ / "elsewhere.txt";
  write_file(elsewhere, "1:1");
  fs::create_symlink(elsewhere, registry());
  write_instances({{12, 34}});
  EXPECT_EQ(read_file(elsewhere), "1:1");
  // The table would make 1:1 live, so an empty result shows that the link was not read through.
  EXPECT_TRUE(read_instances(table_of({{1, 1}})).empty());
}

TEST_F(InstanceRegistry, UnsafeRuntimeDirectoryFallsBackToAPrivateTempFolder) {
  const fs::path temp = dir_ / "tmp";
  fs::create_directory(temp);
  tmpdir_.set(temp.string());
  // The fallback folder carries the effective user id, and the code under test has to create it
  // with mode 0700.
  const fs::path fallback = temp / ("kivrana-" + std::to_string(::geteuid())) / "kivrana-instances.txt";
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 0777);
  const fs::path linked = dir_ / "linked";
  // Leads to dir_, which is acceptable by itself, so the link alone is the reason to refuse. Were
  // it followed, registry() would appear and the last check in the loop would fail.
  fs::create_directory_symlink(dir_, linked);

  struct Case {
    const char* name;
    std::optional<std::string> runtime;
  } cases[] = {
      {"unset", std::nullopt},
      {"empty", ""},
      {"relative", "run/user"},
      {"missing", (dir_ / "missing").string()},
      {"writable by others", shared.string()},
      {"a symbolic link", linked.string()},
  };
  for (const auto& c : cases) {
    if (c.runtime) runtime_.set(*c.runtime);
    else runtime_.unset();
    // Cleared each time, so a file left by the case before cannot pass for a new one.
    fs::remove(fallback);
    write_instances({{12, 34}});
    EXPECT_EQ(read_file(fallback), "12:34") << c.name;
    EXPECT_EQ(permissions_of(fallback.parent_path()), 0700u) << c.name;
    EXPECT_FALSE(fs::exists(registry())) << c.name;
  }
}

// Here the fallback folder itself is unfit. There is no third place to go: nothing is written,
// reading gives an empty list and the lock is not held.
TEST_F(InstanceRegistry, ForeignTempFolderIsRefused) {
  runtime_.unset();
  tmpdir_.set(dir_.string());
  const fs::path folder = dir_ / ("kivrana-" + std::to_string(::geteuid()));
  const fs::path target = dir_ / "target";
  fs::create_directory(target);
  ::chmod(target.c_str(), 0700);

  struct Case {
    const char* name;
    void (*make)(const fs::path& folder, const fs::path& target);
  } cases[] = {
      {"a symbolic link", [](const fs::path& f, const fs::path& t) { fs::create_directory_symlink(t, f); }},
      {"open to others", [](const fs::path& f, const fs::path&) { fs::create_directory(f), ::chmod(f.c_str(), 0755); }},
      {"a plain file", [](const fs::path& f, const fs::path&) { write_file(f, ""); }},
      {"someone else's", [](const fs::path& f, const fs::path&) {
         fs::create_directory(f), ::chmod(f.c_str(), 0700), (void)!::chown(f.c_str(), ::geteuid() + 1, ::getegid());
       }},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "someone else's" && ::geteuid() != 0) continue;  // only root can give it away
    c.make(folder, target);
    write_instances({{12, 34}});
    EXPECT_FALSE(fs::exists(target / "kivrana-instances.txt")) << c.name;
    // symlink_status does not follow links, so only the real folders get in. The line planted
    // there matches the table below, so an empty read proves that the folder was refused and not
    // merely empty.
    if (fs::is_directory(fs::symlink_status(folder))) {
      EXPECT_FALSE(fs::exists(folder / "kivrana-instances.txt")) << c.name;
      write_file(folder / "kivrana-instances.txt", "12:34");
    }
    EXPECT_TRUE(read_instances(table_of({{12, 34}})).empty()) << c.name;
    EXPECT_FALSE(lock_instance_registry().held()) << c.name;
    // Removes a link without touching its target, which the next cases still use.
    fs::remove_all(folder);
  }
}

// Twelve instances start at the same moment through register_instance; at
// most MAX_INSTANCES register, and all stay running until checked.
TEST_F(InstanceRegistry, SimultaneousStartsRegisterAtMostTheLimit) {
  constexpr int STARTERS = 12;
  // The children block on go until its write end closes, report one byte each on done, and stay
  // alive on quit. Every child closes its own copy of go's write end, or the end of file that
  // wakes them would never come.
  int go[2], done[2], quit[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  ASSERT_EQ(::pipe(quit), 0);
  std::set<uint32_t> starters;
  for (int i = 0; i < STARTERS; ++i) {
    // The child leaves through _exit, so it never runs the fixture's TearDown and deletes the
    // folder under the others.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]), ::close(done[0]), ::close(quit[1]);
      char byte;
      (void)!::read(go[0], &byte, 1);
      const bool registered = register_instance(static_cast<uint32_t>(::getpid()), ProcessTable::take());
      (void)!::write(done[1], registered ? "r" : "f", 1);
      (void)!::read(quit[0], &byte, 1);
      ::_exit(0);
    }
    starters.insert(static_cast<uint32_t>(child));
  }
  ::close(go[0]), ::close(done[1]), ::close(quit[0]);
  ::close(go[1]);  // all starters wake at once
  // Ends early if the children die without reporting: the parent has closed its own write end, so
  // read returns 0 instead of hanging.
  int finished = 0;
  int said_registered = 0;
  char byte;
  while (finished < STARTERS && ::read(done[0], &byte, 1) == 1) ++finished, said_registered += byte == 'r';

  // Has to come before quit is closed, because the entries of children that have ended would no
  // longer count as live.
  const auto registered = read_instances(ProcessTable::take());
  ::close(quit[1]);
  for (const auto pid : starters) ::waitpid(static_cast<pid_t>(pid), nullptr, 0);

  EXPECT_EQ(finished, STARTERS);
  // Exact and not just an upper bound: with more starters than places, every place must be filled.
  EXPECT_EQ(said_registered, static_cast<int>(MAX_INSTANCES));
  EXPECT_EQ(registered.size(), MAX_INSTANCES);
  std::set<uint32_t> distinct;
  for (const auto& entry : registered) {
    EXPECT_TRUE(starters.count(entry.pid)) << entry.pid;
    distinct.insert(entry.pid);
  }
  // Fails if one process was listed twice.
  EXPECT_EQ(distinct.size(), registered.size());
}

// Runs the call in a child process; true when it ends within a few seconds.
template <typename Call>
bool ends_in_time(Call call) {
  const pid_t child = ::fork();
  if (child == 0) {
    call();
    ::_exit(0);
  }
  // Looks every 10 ms, up to 500 times. A child still blocked after that is killed and reaped; a
  // crash or a nonzero exit code also gives false.
  for (int waited_ms = 0; waited_ms < 5000; waited_ms += 10) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ::usleep(10'000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return false;
}

// A registry or lock path that is not a regular file is never read or
// written: the start goes on (registered, the limit off) and the entry stays
// as it was.
TEST_F(InstanceRegistry, RegistryOrLockThatIsNoRegularFileIsLeftAlone) {
  // Opening a FIFO can block until another process opens its other end, so the calls run in a
  // child with a time limit.
  const fs::path lock = dir_ / "kivrana-instances.lock";
  struct Case {
    const char* name;
    fs::path path;
    void (*make)(const fs::path& path);
  } cases[] = {
      {"registry is a FIFO", registry(), [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"lock is a FIFO", lock, [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"registry is a folder", registry(), [](const fs::path& p) { fs::create_directory(p); }},
      {"lock is a folder", lock, [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const auto& c : cases) {
    c.make(c.path);
    // Taken before the calls and compared after them, to show that the entry was not replaced by a
    // regular file.
    const auto type = fs::symlink_status(c.path).type();
    EXPECT_TRUE(ends_in_time([] {
      // A refused start exits with 1, which ends_in_time reports as false.
      if (!register_instance(static_cast<uint32_t>(::getpid()), ProcessTable::take())) ::_exit(1);
      remove_instance(static_cast<uint32_t>(::getpid()));
    })) << c.name;
    EXPECT_EQ(fs::symlink_status(c.path).type(), type) << c.name;
    if (c.path == lock) {
      // The lock is not held, yet the start above succeeded: losing the lock turns off the limit
      // and not the registration.
      EXPECT_FALSE(lock_instance_registry().held()) << c.name;
    }
    fs::remove_all(registry());
    fs::remove_all(lock);
  }
}

}  // namespace
}  // namespace kivrana
