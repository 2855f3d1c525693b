#include "core/process_table.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <optional>
#include <string>

namespace kivrana {
namespace {

// Fields 3 to 21 of a stat line, then the start time 4242 as field 22, then two more.
const std::string FIELDS_3_TO_21 = "S 1 1 1 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0";

TEST(ProcessTable, StartTicksAreField22CountedAfterTheLastParenthesis) {
  struct Case {
    const char* name;
    std::string stat;
    std::optional<uint64_t> ticks;
  } cases[] = {
      {"plain name", "123 (bash) " + FIELDS_3_TO_21 + " 4242 9 9\n", 4242},
      {"name with blanks and parentheses", "77 (a) b (c) d) " + FIELDS_3_TO_21 + " 4242 9 9\n", 4242},
      {"name that looks like fields", "8 (1 2 3) " + FIELDS_3_TO_21 + " 4242\n", 4242},
      {"largest tick count", "8 (x) " + FIELDS_3_TO_21 + " 18446744073709551615 1\n", UINT64_MAX},
      // Damaged lines give nothing.
      {"no closing parenthesis", "8 (x " + FIELDS_3_TO_21 + " 4242\n", std::nullopt},
      {"too few fields", "8 (x) " + FIELDS_3_TO_21 + "\n", std::nullopt},
      {"start time not a number", "8 (x) " + FIELDS_3_TO_21 + " 42a 1\n", std::nullopt},
      {"start time out of range", "8 (x) " + FIELDS_3_TO_21 + " 18446744073709551616 1\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_stat_start_ticks(c.stat), c.ticks) << c.name;
}

TEST(ProcessTable, BootTimeIsTheBtimeLine) {
  EXPECT_EQ(parse_boot_time("cpu  1 2 3\nintr 5\nbtime 1766100000\nprocesses 9\n"), 1766100000u);
  EXPECT_EQ(parse_boot_time("btime 17\n"), 17u);
  EXPECT_EQ(parse_boot_time("cpu 1\nbtimex 5\n"), std::nullopt);
  EXPECT_EQ(parse_boot_time("btime \n"), std::nullopt);
  EXPECT_EQ(parse_boot_time(""), std::nullopt);
}

TEST(ProcessTable, ListsAProcessStartedNowAndDropsItOnceEnded) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::time_t before = std::time(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte;
    ::close(ready[1]);
    (void)!::read(ready[0], &byte, 1);  // stays alive until the parent closes its end
    ::_exit(0);
  }
  ::close(ready[0]);
  const ProcessTable running = ProcessTable::take();
  const std::time_t after = std::time(nullptr);
  ::close(ready[1]);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);

  const auto start = running.start_time(static_cast<uint32_t>(child));
  ASSERT_TRUE(start.has_value());
  // Boot time and tick counts are whole seconds, so allow for their rounding.
  EXPECT_GE(*start + 2, static_cast<uint64_t>(before));
  EXPECT_LE(*start, static_cast<uint64_t>(after) + 2);
  EXPECT_TRUE(running.start_time(static_cast<uint32_t>(::getpid())).has_value());

  EXPECT_FALSE(ProcessTable::take().start_time(static_cast<uint32_t>(child)).has_value());
}

}  // namespace
}  // namespace kivrana
