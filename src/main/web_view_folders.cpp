/*
 * Appends the application id to both base folders; GLib's data folder steps in when
 * user_data_home() gives none.
 */
#include "main/web_view_folders.h"

#include <glib.h>

#include "main/app_identity.h"
#include "main/app_paths.h"

namespace lectaria {

WebViewFolders web_view_folders() {
    const std::string id = kApplicationId;
    const std::string data_home = user_data_home().value_or(g_get_user_data_dir());
    return {data_home + "/" + id + "/webview", std::string(g_get_user_cache_dir()) + "/" + id};
}

}  // namespace lectaria
