// The file queries behind the unary tests and "-nt"/"-ot": status, access by permission bits,
// modification time. Nothing is opened or read; a failed query is never reported.
#pragma once

#include <sys/stat.h>

namespace condition_evaluator {

// 0 with the status of name stored, -1 on failure. An empty name is not passed to the
// platform: it fails with errno ENOENT.
int file_status(const char* name, struct stat* status_out);

// 0 when mode (4 read, 2 write, 1 execute) is granted by the permission bits of the first
// class the process falls in (owner, group, others); -1 when not, or without a status. The
// superuser is judged by the bits like anyone else.
int file_access(const char* name, int mode);

}  // namespace condition_evaluator
