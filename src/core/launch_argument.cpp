/*
 * Picks the photo named on the command line, makes its path absolute and opens its folder to the
 * file scope. launch_file_of chains the search and the join; allow_launch_folder takes such an
 * optional path and does nothing when it holds none. A photo is recognised by its name alone, so
 * the file need not exist.
 */
#include "core/launch_argument.hpp"

#include <algorithm>

#include "core/utf8.hpp"

namespace kivrana {

namespace {

// ASCII is enough: no other character lower-cases to an ASCII letter that ends
// one of the extensions.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_photo_extension(std::string_view arg) {
  std::string lowered(arg);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), ascii_lower);
  return std::any_of(LAUNCH_EXTENSIONS.begin(), LAUNCH_EXTENSIONS.end(),
                     [&](std::string_view ext) { return lowered.ends_with(ext); });
}

}  // namespace

std::optional<std::string> find_launch_file(std::span<const std::string_view> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!is_valid_utf8(args[i])) continue;
    if (ends_with_photo_extension(args[i])) return std::string(args[i]);
  }
  return std::nullopt;
}

std::string absolute_launch_path(std::string path, std::string_view working_dir) {
  if (path.empty() || path.front() == '/' || working_dir.empty()) return path;
  std::string joined(working_dir);
  // Keeps one slash between the two: "/" gives "/a.jpg" and "/home" gives "/home/a.jpg".
  if (joined.back() != '/') joined += '/';
  return joined + path;
}

std::optional<std::string> launch_file_of(std::span<const std::string_view> args, std::string_view working_dir) {
  auto path = find_launch_file(args);
  if (!path) return path;
  return absolute_launch_path(std::move(*path), working_dir);
}

void allow_launch_folder(FileScope& scope, const std::optional<std::string>& launch_file) {
  // Works on the path's text: "/p/a.jpg" gives "/p". The answer of allow_root is dropped, so a
  // refusal goes unreported here.
  if (launch_file) (void)scope.allow_root(std::filesystem::path(*launch_file).parent_path());
}

}  // namespace kivrana
