// Writes a progressive JPEG with many scans for the desktop tests:
// progressive_jpeg_writer FILE WIDTH HEIGHT LEVELS
#include <cstdio>
#include <cstdlib>

#include "../progressive_jpeg.hpp"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FILE WIDTH HEIGHT LEVELS\n", argv[0]);
    return 2;
  }
  const auto jpeg = kivrana::test::progressive_jpeg(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(jpeg.data(), 1, jpeg.size(), out) != jpeg.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
