/*
 * g_object_unref needs a real object; unique_ptr skips its deleter for null.
 */
#include "platform/gobject_ptr.h"

#include <glib-object.h>

namespace lectaria {

void unref_gobject(void* object) { g_object_unref(object); }

}  // namespace lectaria
