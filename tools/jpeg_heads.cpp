// Prints the packed JPEG heads of the files named, as the metadata service answers them.
#include <cstdio>
#include <string>

#include "core/file_ops.hpp"
#include "core/jpeg_head.hpp"

int main(int argc, char** argv) {
  std::string answer;
  for (int i = 1; i < argc; ++i) {
    const auto head = kivrana::read_file(argv[i], 0, kivrana::kJpegHeadBytes);
    if (head) kivrana::append_packed_head(answer, *head);
    else kivrana::append_unreadable_head(answer);
  }
  return std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() ? 0 : 1;
}
