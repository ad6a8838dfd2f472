#pragma once

#include <string>

typedef struct _GResource GResource;
typedef struct _GdkPixbuf GdkPixbuf;

namespace lectaria::shell {

// The page built from the front end, compressed into the program.
GResource* page_resource();

// Where the page's files lie in page_resource().
inline constexpr const char* kPagePrefix = "/org/lectaria/Lectaria/page";

// One of the page's files by its path from the page's root ("/index.html").
std::string page_file(const char* path);

// The bridge scripts injected into the page.
std::string shell_script(const char* name);

// The default window icon: 16 by 16 RGBA pixels.
GdkPixbuf* window_icon();

}  // namespace lectaria::shell
