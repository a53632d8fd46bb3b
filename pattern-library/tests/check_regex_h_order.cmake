# cmake -DCXX=c++ -DINCLUDE=dir -DWORK=dir -P check_regex_h_order.cmake
# quillpat.h with the C library's <regex.h> in one translation unit: in either order both sets
# of names compile with their values (quillpat's qualified, the C library's as it declares
# them), and a C library whose REG_* value differed from quillpat's stops the compile with a
# message that names it.
file(MAKE_DIRECTORY "${WORK}")
set(uses [=[
static_assert(quillpat::REG_EXTENDED == 1 && quillpat::REG_ICASE == 2);
static_assert(quillpat::REG_NEWLINE == 4 && quillpat::REG_NOSUB == 8);
static_assert(quillpat::REG_NOTBOL == 1 && quillpat::REG_NOTEOL == 2);
static_assert(quillpat::REG_NOMATCH == 1 && quillpat::REG_BADPAT == 2);
static_assert(quillpat::REG_BADRPT == 13 && quillpat::REG_ECLOSE == 16);
static_assert(REG_EXTENDED == 1 && REG_NOMATCH == 1 && REG_EPAREN == 8);
int posix_flags() { return REG_EXTENDED | REG_ICASE | REG_NEWLINE | REG_NOSUB; }
int quill(quillpat::regex_t* p) { return quillpat::regcomp(p, "a", quillpat::REG_EXTENDED); }
int c_library(regex_t* p) { return regcomp(p, "a", REG_EXTENDED | REG_NOSUB); }
]=])
# check(NAME SHOULD_FAIL MESSAGE SOURCE): compiles SOURCE as NAME.cc.
function(check name should_fail message source)
  file(WRITE "${WORK}/${name}.cc" "${source}")
  execute_process(COMMAND "${CXX}" -std=c++20 -Wall -Wextra -Werror -I "${INCLUDE}" -fsyntax-only
                          "${WORK}/${name}.cc"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(should_fail)
    if(rc EQUAL 0)
      message(FATAL_ERROR "${name}: compiled, but should have stopped")
    endif()
    string(FIND "${err}" "${message}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: the compile stopped without naming the conflict:\n${err}")
    endif()
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: does not compile:\n${err}")
  endif()
endfunction()

check(regex-first 0 "" "#include <regex.h>\n#include \"quillpat.h\"\n${uses}")
check(quillpat-first 0 "" "#include \"quillpat.h\"\n#include <regex.h>\n${uses}")
# A C library whose REG_ICASE is 3, as far as the preprocessor can tell.
check(differing-value 1 "REG_ICASE another value"
      "#include <regex.h>\n#undef REG_ICASE\n#define REG_ICASE 3\n#include \"quillpat.h\"\n")
