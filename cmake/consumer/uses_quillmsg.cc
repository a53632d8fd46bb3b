// Prints "Hello" in the language of the environment, from the catalogues under FERRINLOCALEDIR.
#include <cstdio>
#include <cstdlib>

#include "quillmsg.h"

int main() {
  quillmsg::bindtextdomain("greet", std::getenv("FERRINLOCALEDIR"));
  quillmsg::textdomain("greet");
  std::puts(quillmsg::gettext("Hello"));
  return 0;
}
