#pragma once
// The application's own page: the scheme it is served on, its origin, and
// the one window that shows it.
#include <string_view>

namespace kivrana {

inline constexpr std::string_view PAGE_SCHEME = "kivrana";
inline constexpr std::string_view PAGE_ORIGIN = "kivrana://localhost";
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

}  // namespace kivrana
