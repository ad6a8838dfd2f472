#pragma once

#include <memory>

namespace lectaria {

// Drops one reference of a GObject (g_object_unref); declared here so that
// headers holding a GObjectPtr need not include GLib.
void unref_gobject(void* object);

struct GObjectUnref {
    void operator()(void* object) const { unref_gobject(object); }
};

// Owns one reference of a GObject, for members and other holders that outlive a
// scope (a local variable uses g_autoptr).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace lectaria
