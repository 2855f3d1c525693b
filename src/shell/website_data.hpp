#pragma once
// Where the web view keeps its persistent website data (browser storage).
#include <string>

namespace kivrana {

struct WebsiteDataDirs {
  std::string data;   // $XDG_DATA_HOME/kivrana, else ~/.local/share/kivrana
  std::string cache;  // $XDG_CACHE_HOME/kivrana, else ~/.cache/kivrana
};

WebsiteDataDirs website_data_dirs();

}  // namespace kivrana
