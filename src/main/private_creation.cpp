/*
 * The mask 077 turns a requested 0666 into 0600.
 */
#include "main/private_creation.h"

#include <sys/stat.h>

namespace lectaria {

void make_created_files_private() { ::umask(077); }

}  // namespace lectaria
