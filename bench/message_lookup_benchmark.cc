// quillmsg against plain baselines in the same run: a hit and a miss of dcgettext__ in a loaded
// catalogue of 10,000 messages beside an unordered_map lookup of the same keys, and the load of
// that catalogue beside a plain read of its file.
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

constexpr int message_count = 10000;

// Runs the package's catalogue compiler on source, without a shell between.
void compile(const std::string& source, const std::string& catalogue) {
  std::string program = QUILL_CATALOGUE_COMPILER;
  std::string output_flag = "-o";
  std::string output = catalogue;
  std::string input = source;
  char* argv[] = {program.data(), output_flag.data(), output.data(), input.data(), nullptr};
  pid_t child = 0;
  int status = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0 ||
      waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cannot compile %s\n", source.c_str());
    std::abort();
  }
}

struct fixture {
  std::string directory;
  std::string catalogue;
  std::vector<std::string> ids;
  std::vector<std::string> absent;
  std::unordered_map<std::string, std::string> map;

  fixture() {
    char pattern[] = "/tmp/quillmsg-bench-XXXXXX";
    directory = mkdtemp(pattern);
    const std::string messages = directory + "/de/LC_MESSAGES";
    std::filesystem::create_directories(messages);
    const std::string source = directory + "/bench.trn";
    catalogue = messages + "/bench.mo";
    std::ofstream text(source);
    for (int i = 0; i < message_count; ++i) {
      ids.push_back("message number " + std::to_string(i) + " of the benchmark catalogue");
      absent.push_back("absent message " + std::to_string(i) + " of the benchmark catalogue");
      const std::string translation = "Meldung Nummer " + std::to_string(i);
      map.emplace(ids.back(), translation);
      text << "message \"" << ids.back() << "\"\ntranslation \"" << translation << "\"\n\n";
    }
    text.close();
    compile(source, catalogue);

    setenv("LANG", "de", 1);
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    quillmsg::bindtextdomain("bench", directory.c_str());
  }
  ~fixture() { std::filesystem::remove_all(directory); }
};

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
    i = i + 1 == keys.size() ? 0 : i + 1;
  }
}

void library_lookup(benchmark::State& state, const std::vector<std::string>& keys) {
  quillmsg::dcgettext__("bench", keys[0].c_str(), -1);  // loads the catalogue once
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillmsg::dcgettext__("bench", keys[i].c_str(), -1));
    i = i + 1 == keys.size() ? 0 : i + 1;
  }
}

void BM_map_hit(benchmark::State& state) { map_lookup(state, bench_fixture().ids); }
void BM_dcgettext_hit(benchmark::State& state) { library_lookup(state, bench_fixture().ids); }
void BM_map_miss(benchmark::State& state) { map_lookup(state, bench_fixture().absent); }
void BM_dcgettext_miss(benchmark::State& state) { library_lookup(state, bench_fixture().absent); }

void BM_plain_read(benchmark::State& state) {
  const char* path = bench_fixture().catalogue.c_str();
  for (auto _ : state) {
    const int fd = open(path, O_RDONLY);
    struct stat status;
    fstat(fd, &status);
    auto* bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(status.st_size)));
    std::size_t done = 0;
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
  std::string path = bench_fixture().catalogue;
  quillmsg::catalogue_entry* none = nullptr;
  for (auto _ : state) {
    quillmsg::catalogue_entry entry{path.data(), 0, nullptr, nullptr, &none};
    quillmsg::_nl_load_domain(&entry);
    if (entry.catalogue == nullptr) std::abort();
    benchmark::DoNotOptimize(entry.catalogue);
    std::free(const_cast<unsigned char*>(entry.catalogue->file_bytes));
    std::free(entry.catalogue);
  }
}

BENCHMARK(BM_map_hit);
BENCHMARK(BM_dcgettext_hit);
BENCHMARK(BM_map_miss);
BENCHMARK(BM_dcgettext_miss);
BENCHMARK(BM_plain_read);
BENCHMARK(BM_load_domain);

}  // namespace

BENCHMARK_MAIN();
