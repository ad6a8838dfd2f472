#pragma once

namespace lectaria {

// Every folder and file the program (and each child it starts) creates is its
// user's alone, 0700 and 0600, whatever umask the session gave: study data,
// the version marker, the web view's and read-aloud's folders. Call first in main.
void make_created_files_private();

}  // namespace lectaria
