// Prints the packed heads of the files named, as the metadata service answers
// them. Usage: kivrana-metadata-heads jpeg|raw|cr3 file...
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/metadata_head.hpp"

int main(int argc, char** argv) {
  using kivrana::HeadKind;
  const std::string_view kind_name = argc > 1 ? argv[1] : "";
  // An unknown word also ends up as jpeg here, so the check below must compare the text rather
  // than the kind.
  const HeadKind kind = kind_name == "raw" ? HeadKind::raw : kind_name == "cr3" ? HeadKind::cr3 : HeadKind::jpeg;
  if (kind_name != "jpeg" && kind_name != "raw" && kind_name != "cr3") {
    std::fputs("usage: kivrana-metadata-heads jpeg|raw|cr3 file...\n", stderr);
    return 2;
  }
  std::string answer;
  for (int i = 2; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    std::vector<unsigned char> head(kivrana::head_limit(kind));
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the limit sets both the fail and eof bits and still counts as read; one
    // that cannot be opened sets only the fail bit and gets the unreadable entry.
    if (!file && !file.eof()) {
      kivrana::append_unreadable_head(answer);
      continue;
    }
    head.resize(static_cast<size_t>(file.gcount()));
    kivrana::append_packed_head(answer, kind, head);
  }
  return std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() ? 0 : 1;
}
