#pragma once
// The launch photo: the first command-line argument that names a photo, and
// the folder the page may open because of it.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/file_scope.hpp"

namespace kivrana {

inline constexpr std::array<std::string_view, 14> LAUNCH_EXTENSIONS = {
    ".jpg", ".jpeg", ".png", ".webp", ".gif", ".cr3", ".cr2",
    ".nef", ".arw",  ".dng", ".orf",  ".rw2", ".pef", ".raf"};

// Skips args[0] (the program path) and returns the first later argument whose
// lower-cased form ends in one of LAUNCH_EXTENSIONS, exactly as written.
// Arguments that are not valid UTF-8 are skipped.
std::optional<std::string> find_launch_file(std::span<const std::string_view> args);

// A relative launch path joined to the working folder, so the page can open its
// folder; an absolute path comes back unchanged, letter for letter.
std::string absolute_launch_path(std::string path, std::string_view working_dir);

// The launch photo as the page will open it: find_launch_file's choice, made
// absolute against the working folder ("" when that is unknown).
std::optional<std::string> launch_file_of(std::span<const std::string_view> args, std::string_view working_dir);

// The launch photo's folder is the first folder the file service may touch.
void allow_launch_folder(FileScope& scope, const std::optional<std::string>& launch_file);

}  // namespace kivrana
