# cmake -DREADME=README.md -DCXX=c++ -DINCLUDE=dir -DLIBRARY=lib.so -DWORK=dir [-DFLAGS=...]
#       [-DNAME=file.cc] -P ...
# Compiles and links the C++ example of the README against the built library, so that the
# example stays true as the library changes.
file(READ "${README}" text)
# -DNAME=file.cc picks the example whose first line is "// file.cc: ...", else the first one.
if(DEFINED NAME)
  string(FIND "${text}" "```cpp\n// ${NAME}:" start)
else()
  string(FIND "${text}" "```cpp\n" start)
endif()
if(start EQUAL -1)
  message(FATAL_ERROR "no C++ example ${NAME} in ${README}")
endif()
math(EXPR start "${start} + 7")
string(SUBSTRING "${text}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} example)
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/example.cc" "${example}")
execute_process(COMMAND "${CXX}" -std=c++20 -Wall -Wextra -Werror -I "${INCLUDE}" ${FLAGS}
                        "${WORK}/example.cc" "${LIBRARY}" -o "${WORK}/example"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README example does not compile")
endif()
