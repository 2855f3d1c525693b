// Prints the packed JPEG heads of the files named, as the metadata service answers them.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/jpeg_head.hpp"

int main(int argc, char** argv) {
  std::string answer;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    std::vector<unsigned char> head(kivrana::kJpegHeadBytes);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    if (!file && !file.eof()) {
      kivrana::append_unreadable_head(answer);
      continue;
    }
    head.resize(static_cast<size_t>(file.gcount()));
    kivrana::append_packed_head(answer, head);
  }
  return std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() ? 0 : 1;
}
