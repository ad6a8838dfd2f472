#pragma once

#include <string>

namespace lectaria {

// Where the web view keeps its own files, under the application id: its data
// (local storage) in the XDG data home, its caches in the XDG cache home.
struct WebViewFolders {
    std::string data;
    std::string cache;
};

WebViewFolders web_view_folders();

}  // namespace lectaria
