// quillmsg against plain baselines in the same run: a hit and a miss of dcgettext__ in a loaded
// catalogue of 10,000 messages beside an unordered_map lookup of the same keys, and the load of
// that catalogue beside a plain read of its file; hits of dgettext, dngettext and dpgettext side
// by side in one catalogue, unconverted and converted. The lookups run in three locale settings,
// each in an environment of its own: LANGUAGE=de alone; LANG=de_DE.UTF-8, answered by the
// catalogue under de/ through the name's fallbacks; and the same among 40 other variables.
//   build/default/bin/message_lookup_benchmark
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillmsg.h"

namespace {

// Both fixtures are built from this count, one with a single entry per step and the other with
// three, so it also sets how often a lookup loop wraps round.
constexpr int message_count = 10000;

// Runs the package's catalogue compiler on source, without a shell between.
void compile(const std::string& source, const std::string& catalogue) {
  // posix_spawn takes pointers to writable characters, so the arguments are copied into local
  // strings, which stay alive until the child has been waited for.
  std::string program = QUILL_CATALOGUE_COMPILER;
  std::string output_flag = "-o";
  std::string output = catalogue;
  std::string input = source;
  char* argv[] = {program.data(), output_flag.data(), output.data(), input.data(), nullptr};
  pid_t child = 0;
  int status = 0;
  // posix_spawn returns an error number instead of setting errno, and takes argv[0] as a path
  // without searching PATH. The order of the tests matters: waitpid needs a started child, and
  // WEXITSTATUS means something only after WIFEXITED. The child inherits the current environment,
  // which use_setting may already have replaced.
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0 ||
      waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cannot compile %s\n", source.c_str());
    std::abort();
  }
}

// The same 10,000 pairs in two forms, a compiled catalogue on disk and a map in memory, with an
// equally long list of keys that neither holds.
struct fixture {
  std::string directory;
  std::string catalogue;
  std::vector<std::string> ids;
  std::vector<std::string> absent;
  std::unordered_map<std::string, std::string> map;

  fixture() {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/quillmsg-bench-XXXXXX";
    directory = mkdtemp(pattern);
    // The path spells out what a lookup asks for: locale de, category LC_MESSAGES, then the domain
    // as the file name. Renaming bench.mo would need the same change in the bindtextdomain call
    // and in the lookups.
    const std::string messages = directory + "/de/LC_MESSAGES";
    std::filesystem::create_directories(messages);
    const std::string source = directory + "/bench.trn";
    catalogue = messages + "/bench.mo";
    std::ofstream text(source);
    for (int i = 0; i < message_count; ++i) {
      ids.push_back("message number " + std::to_string(i) + " of the benchmark catalogue");
      // An absent key is as long as the id of the same number, since "absent message " and
      // "message number " both have 15 characters. Hits and misses thus handle keys of equal
      // length.
      absent.push_back("absent message " + std::to_string(i) + " of the benchmark catalogue");
      const std::string translation = "Meldung Nummer " + std::to_string(i);
      map.emplace(ids.back(), translation);
      text << "message \"" << ids.back() << "\"\ntranslation \"" << translation << "\"\n\n";
    }
    // Closing flushes the buffered text. Without it the compiler, a separate process, could read a
    // truncated source.
    text.close();
    compile(source, catalogue);

    quillmsg::bindtextdomain("bench", directory.c_str());
  }
  ~fixture() { std::filesystem::remove_all(directory); }
};

// Built on the first call and kept until normal exit, when the destructor removes the directory.
// The library may call a benchmark function several times to settle its iteration count, and those
// calls share this one fixture.
fixture& bench_fixture() {
  static fixture f;
  return f;
}

void map_lookup(benchmark::State& state, const std::vector<std::string>& keys) {
  const auto& map = bench_fixture().map;
  std::size_t i = 0;
  for (auto _ : state) {
    auto found = map.find(keys[i]);
    benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second.c_str());
    // Wraps by comparison, sparing the timed loop a division: after index 9999 comes 0. The list
    // of keys must not be empty.
    i = i + 1 == keys.size() ? 0 : i + 1;
  }
}

enum class setting { language_only, lang_with_fallbacks, lang_among_others };

// Forty variables of a usual login session, none of which chooses a locale.
void set_other_variables(int first, int last) {
  static const char* const names[] = {
      "PATH", "HOME", "SHELL", "TERM", "USER", "LOGNAME", "PWD", "OLDPWD", "HOSTNAME", "MAIL",
      "EDITOR", "VISUAL", "PAGER", "LESS", "LS_COLORS", "HISTSIZE", "HISTFILESIZE", "HISTCONTROL",
      "SHLVL", "DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_ID", "XDG_SESSION_TYPE",
      "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "DBUS_SESSION_BUS_ADDRESS", "SSH_CLIENT",
      "SSH_CONNECTION", "SSH_TTY", "SSH_AUTH_SOCK", "COLORTERM", "TERM_PROGRAM", "GPG_TTY",
      "MANPATH", "INFOPATH", "TMPDIR", "TZ", "CVS_RSH", "GOPATH", "PYTHONPATH"};
  static_assert(sizeof names / sizeof names[0] == 40);
  for (int i = first; i < last; ++i) {
    // PATH, for example, becomes "/usr/local/share/PATH:/usr/share/value", so nothing run after
    // this can count on a usable PATH.
    const std::string value = std::string("/usr/local/share/") + names[i] + ":/usr/share/value";
    setenv(names[i], value.c_str(), 1);
  }
}

// The environment of a setting, and nothing else.
void use_setting(setting chosen) {
  // The environment belongs to the whole process and outlasts a benchmark. A LANGUAGE or LC_ALL
  // left from the shell or an earlier setting would take precedence over LANG.
  clearenv();
  switch (chosen) {
    case setting::language_only:
      setenv("LANGUAGE", "de", 1);
      break;
    case setting::lang_with_fallbacks:
      setenv("LANG", "de_DE.UTF-8", 1);
      break;
    case setting::lang_among_others:
      // Twenty variables go in before LANG and twenty after it, so where setenv appends, as in
      // glibc, a scan of the environment meets LANG halfway.
      set_other_variables(0, 20);
      setenv("LANG", "de_DE.UTF-8", 1);
      set_other_variables(20, 40);
      break;
  }
}

void library_lookup(benchmark::State& state, const std::vector<std::string>& keys,
                    setting chosen) {
  bench_fixture();
  use_setting(chosen);
  // The first lookup loads the catalogue; it must answer, or the setting measures nothing.
  if (quillmsg::dcgettext__("bench", bench_fixture().ids[0].c_str(), -1) ==
      bench_fixture().ids[0].c_str()) {
    // Getting the same address back means that no translation was found, since the gettext
    // functions then return the message id itself. The test compares pointers, not text.
    state.SkipWithError("the catalogue does not answer in this setting");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillmsg::dcgettext__("bench", keys[i].c_str(), -1));
    i = i + 1 == keys.size() ? 0 : i + 1;
  }
}

void BM_map_hit(benchmark::State& state) { map_lookup(state, bench_fixture().ids); }
void BM_map_miss(benchmark::State& state) { map_lookup(state, bench_fixture().absent); }
void BM_dcgettext_hit(benchmark::State& state, setting chosen) {
  library_lookup(state, bench_fixture().ids, chosen);
}
void BM_dcgettext_miss(benchmark::State& state, setting chosen) {
  library_lookup(state, bench_fixture().absent, chosen);
}

void BM_plain_read(benchmark::State& state) {
  const char* path = bench_fixture().catalogue.c_str();
  for (auto _ : state) {
    const int fd = open(path, O_RDONLY);
    struct stat status;
    fstat(fd, &status);
    auto* bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(status.st_size)));
    std::size_t done = 0;
    // read may deliver less than was asked for, so the loop goes on from the bytes already there
    // until the size is reached, or until end of file or an error.
    while (done < static_cast<std::size_t>(status.st_size)) {
      const ssize_t got = read(fd, bytes + done, static_cast<std::size_t>(status.st_size) - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    close(fd);
    benchmark::DoNotOptimize(bytes);
    std::free(bytes);
  }
}

void BM_load_domain(benchmark::State& state) {
  // A std::string copy, because the entry takes a pointer to writable characters.
  std::string path = bench_fixture().catalogue;
  quillmsg::catalogue_entry* none = nullptr;
  for (auto _ : state) {
    // A fresh entry with a null catalogue in each iteration makes the loader do the whole work
    // again. Calling it directly leaves out the domain binding and the choice of locale.
    quillmsg::catalogue_entry entry{path.data(), 0, nullptr, nullptr, &none};
    quillmsg::_nl_load_domain(&entry);
    if (entry.catalogue == nullptr) std::abort();
    benchmark::DoNotOptimize(entry.catalogue);
    // The file's bytes are freed first, as the pointer to them is inside the catalogue freed next.
    // Freeing is part of the measured time, as it is in BM_plain_read.
    std::free(const_cast<unsigned char*>(entry.catalogue->file_bytes));
    std::free(entry.catalogue);
  }
}

// A catalogue of 10,000 singular, 10,000 plural and 10,000 context entries with a German
// Plural-Forms header, for gettext, ngettext and pgettext hits side by side in one catalogue
// (LANGUAGE=de), and a copy of it in a domain bound to ISO-8859-1, whose hits are converted:
// after the first lookup the conversion is kept, so its hits cost what unconverted ones do.
struct forms_fixture {
  std::string directory;
  // The four lists run in parallel: index i gives the id, the singular and plural, and the context
  // of step i.
  std::vector<std::string> ids;
  std::vector<std::string> singulars;
  std::vector<std::string> plurals;
  std::vector<std::string> contexts;

  forms_fixture() {
    char pattern[] = "/tmp/quillmsg-bench-forms-XXXXXX";
    directory = mkdtemp(pattern);
    const std::string messages = directory + "/de/LC_MESSAGES";
    std::filesystem::create_directories(messages);
    const std::string source = directory + "/forms.trn";
    std::ofstream text(source);
    // The translation of the empty message is the catalogue's header. Its charset is what a
    // conversion starts from, and its plural rule gives form 0 for n = 1 and form 1 for other
    // counts.
    text << "message \"\"\ntranslation \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "  \"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
    for (int i = 0; i < message_count; ++i) {
      const std::string number = std::to_string(i);
      ids.push_back("message number " + number + " of the benchmark catalogue");
      singulars.push_back("%d file number " + number + " of the benchmark catalogue");
      plurals.push_back("%d files number " + number + " of the benchmark catalogue");
      contexts.push_back("menu " + number);
      // The ö and ß take two bytes each in UTF-8 and one in ISO-8859-1, so conversion really
      // changes the text: "Größe Nummer 7" shrinks from 16 bytes to 14.
      text << "message \"" << ids.back() << "\"\ntranslation \"Größe Nummer " << number
           << "\"\n\n";
      text << "message \"" << singulars.back() << "\"\nplural \"" << plurals.back()
           << "\"\ntranslation[0] \"%d Datei Nummer " << number
           << "\"\ntranslation[1] \"%d Dateien Nummer " << number << "\"\n\n";
      // The id is the one used above without a context, so only the context tells the two entries
      // apart: id 7 alone gives "Größe Nummer 7", and under "menu 7" it gives "Menü Nummer 7".
      text << "context \"" << contexts.back() << "\"\nmessage \"" << ids.back()
           << "\"\ntranslation \"Menü Nummer " << number << "\"\n\n";
    }
    text.close();
    compile(source, messages + "/forms.mo");
    // The output charset is set per domain, so the same bytes under a second domain name can be
    // looked up converted and unconverted in one process.
    std::filesystem::copy_file(messages + "/forms.mo", messages + "/forms_latin1.mo");
    quillmsg::bindtextdomain("forms", directory.c_str());
    quillmsg::bindtextdomain("forms_latin1", directory.c_str());
    quillmsg::bind_textdomain_codeset("forms_latin1", "ISO-8859-1");
  }
  ~forms_fixture() { std::filesystem::remove_all(directory); }
};

forms_fixture& forms() {
  static forms_fixture f;
  return f;
}

enum class form_lookup { singular, plural, context };

template <typename Lookup>
void forms_lookup(benchmark::State& state, const char* domain, Lookup lookup) {
  // Builds the fixture before the environment is replaced and before timing starts.
  forms();
  use_setting(setting::language_only);
  // One plain message is enough as a probe for all three kinds of lookup, because their entries
  // share one catalogue.
  const std::string first = forms().ids[0];
  // The first lookup loads (and converts) the catalogue; it must answer.
  if (quillmsg::dgettext(domain, first.c_str()) == first.c_str()) {
    state.SkipWithError("the catalogue does not answer");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(domain, i));
    i = i + 1 == forms().ids.size() ? 0 : i + 1;
  }
}

void BM_forms_hit(benchmark::State& state, const char* domain, form_lookup kind) {
  // Each lambda has a type of its own, so each kind gets its own instance of forms_lookup and the
  // timed loop holds no switch.
  switch (kind) {
    case form_lookup::singular:
      return forms_lookup(state, domain, [](const char* d, std::size_t i) {
        return quillmsg::dgettext(d, forms().ids[i].c_str());
      });
    case form_lookup::plural:
      return forms_lookup(state, domain, [](const char* d, std::size_t i) {
        // The count runs through 0 to 6, so both forms are fetched: i = 8 gives 1 and the singular
        // form, i = 9 gives 2 and the plural one.
        return quillmsg::dngettext(d, forms().singulars[i].c_str(), forms().plurals[i].c_str(),
                                   i % 7);
      });
    case form_lookup::context:
      return forms_lookup(state, domain, [](const char* d, std::size_t i) {
        return quillmsg::dpgettext(d, forms().contexts[i].c_str(), forms().ids[i].c_str());
      });
  }
}

BENCHMARK_CAPTURE(BM_forms_hit, dgettext, "forms", form_lookup::singular);
BENCHMARK_CAPTURE(BM_forms_hit, dngettext, "forms", form_lookup::plural);
BENCHMARK_CAPTURE(BM_forms_hit, dpgettext, "forms", form_lookup::context);
BENCHMARK_CAPTURE(BM_forms_hit, dgettext_latin1, "forms_latin1", form_lookup::singular);
BENCHMARK_CAPTURE(BM_forms_hit, dngettext_latin1, "forms_latin1", form_lookup::plural);
BENCHMARK_CAPTURE(BM_forms_hit, dpgettext_latin1, "forms_latin1", form_lookup::context);

// The map baseline comes just before the catalogue lookups it is compared with, for hits here and
// for misses below.
BENCHMARK(BM_map_hit);
BENCHMARK_CAPTURE(BM_dcgettext_hit, language_only, setting::language_only);
BENCHMARK_CAPTURE(BM_dcgettext_hit, lang_with_fallbacks, setting::lang_with_fallbacks);
BENCHMARK_CAPTURE(BM_dcgettext_hit, lang_among_others, setting::lang_among_others);
BENCHMARK(BM_map_miss);
BENCHMARK_CAPTURE(BM_dcgettext_miss, language_only, setting::language_only);
BENCHMARK_CAPTURE(BM_dcgettext_miss, lang_with_fallbacks, setting::lang_with_fallbacks);
BENCHMARK_CAPTURE(BM_dcgettext_miss, lang_among_others, setting::lang_among_others);
BENCHMARK(BM_plain_read);
BENCHMARK(BM_load_domain);

}  // namespace

BENCHMARK_MAIN();
