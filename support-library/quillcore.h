// quillcore: the support library of the package's programs.
//
// Every export lives in namespace quillcore; several bear the names of C library functions and
// are the package's own definitions, which is why the package always calls them qualified.
// The library is single-threaded: its state is per process and unguarded.
#pragma once

#define QUILLCORE_API __attribute__((visibility("default")))

namespace quillcore {

// ---- Program identity and diagnostics -------------------------------------------------------

// Records name as the program name that every diagnostic begins with. The text is kept by
// pointer, not copied, and must stay valid. Before any call, diagnostics begin with the base
// name of the running program's entry 0.
QUILLCORE_API void set_program_name(const char* name);

// Writes "NAME: message" on standard error, then ": " and strerror(errnum) when errnum is not
// 0, and a line end; standard output is flushed first. Exits with status when it is not 0.
QUILLCORE_API void error(int status, int errnum, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// As error, with "FILE:LINE: " after "NAME:" when file_name is not null. Note the colon after
// the name has no blank: without a file name the message follows it directly.
QUILLCORE_API void error_at_line(int status, int errnum, const char* file_name, int line_number,
                                 const char* format, ...) __attribute__((format(printf, 5, 6)));

}  // namespace quillcore
