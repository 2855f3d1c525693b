#pragma once
// Whole-file reads and writes for test set-ups.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace kivrana {

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_all(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kivrana
