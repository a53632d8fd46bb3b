// files: counts files in the user's language. An example of quillmsg's plural messages: ngettext
// gives the form of "%d file" that the catalogue's plural rule chooses for each count, and the
// English singular or plural without a catalogue. setlocale lets the library convert the
// German text to the terminal's character set.
//
//   files [COUNT...]      (without counts: 0 1 2 5 21)
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "quillmsg.h"

// Where the catalogues of the domain "files" lie: DIR/LANG/LC_MESSAGES/files.mo. The build
// passes its own; FILES_LOCALEDIR in the environment overrides it.
#ifndef FILES_LOCALEDIR
#define FILES_LOCALEDIR "/usr/local/share/locale"
#endif

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const char* directory = std::getenv("FILES_LOCALEDIR");
  quillmsg::bindtextdomain("files", directory != nullptr ? directory : FILES_LOCALEDIR);
  quillmsg::textdomain("files");

  static const char* const default_counts[] = {"0", "1", "2", "5", "21"};
  const char* const* counts = argc > 1 ? argv + 1 : default_counts;
  const int count_number = argc > 1 ? argc - 1 : 5;
  for (int i = 0; i < count_number; ++i) {
    const unsigned long n = std::strtoul(counts[i], nullptr, 10);
    // Every form takes the count: the catalogue compiler checks that each does.
    std::printf(quillmsg::ngettext("%lu file\n", "%lu files\n", n), n);
  }
  std::printf("%s\n", quillmsg::pgettext("summary", "Done"));
  return 0;
}
