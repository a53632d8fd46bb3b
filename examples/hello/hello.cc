// hello: greets in the user's language. An example of quillmsg: the program binds its text
// domain to the directory of its catalogues and passes each message's English text through
// gettext; without a catalogue for the language the English text comes back.
//
//   hello [NAME]
#include <cstdio>
#include <cstdlib>

#include "quillmsg.h"

// Where the catalogues of the domain "hello" lie: DIR/LANG/LC_MESSAGES/hello.mo. The build
// passes its own; HELLO_LOCALEDIR in the environment overrides it.
#ifndef HELLO_LOCALEDIR
#define HELLO_LOCALEDIR "/usr/local/share/locale"
#endif

int main(int argc, char** argv) {
  const char* directory = std::getenv("HELLO_LOCALEDIR");
  quillmsg::bindtextdomain("hello", directory != nullptr ? directory : HELLO_LOCALEDIR);
  quillmsg::textdomain("hello");

  const char* name = argc > 1 ? argv[1] : quillmsg::gettext("world");
  // The catalogue compiler makes sure that the translation takes the same arguments.
  std::printf(quillmsg::gettext("Hello, %s!\n"), name);
  std::puts(quillmsg::gettext("Have a nice day."));
  return 0;
}
