#include "main/web_view_folders.h"

#include <glib.h>

#include "main/app_identity.h"

namespace lectaria {

WebViewFolders web_view_folders() {
    const std::string id = kApplicationId;
    return {std::string(g_get_user_data_dir()) + "/" + id + "/webview", std::string(g_get_user_cache_dir()) + "/" + id};
}

}  // namespace lectaria
