// quillcore's getline and readtoken over a 50 MB file of text lines, against the C library's
// getline over the same file in the same run. Each iteration reads the whole file; the ratios
// to the C library's time are printed at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "quillcore.h"

namespace {

// Lines of 0 to 120 bytes of words, about 60 on average, like program text or a log.
std::string make_text_file() {
  const char* directory = std::getenv("TMPDIR");
  std::string path = std::string(directory != nullptr ? directory : "/tmp") +
                     "/quill-line-bench-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) std::abort();
  std::FILE* file = fdopen(fd, "w");
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> line_length(0, 120);
  std::uniform_int_distribution<int> word_length(1, 9);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::size_t written = 0;
  std::string line;
  while (written < 50u * 1000 * 1000) {
    line.clear();
    int length = line_length(random);
    while (static_cast<int>(line.size()) < length) {
      if (!line.empty()) line += ' ';
      for (int i = word_length(random); i > 0; --i) line += static_cast<char>(letter(random));
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
    written += line.size();
  }
  std::fclose(file);
  return path;
}

const std::string& text_file() {
  static const std::string path = make_text_file();
  return path;
}

template <typename Reader>
void read_whole_file(benchmark::State& state, Reader read) {
  std::FILE* file = std::fopen(text_file().c_str(), "r");
  long long bytes = 0;
  for (auto _ : state) {
    std::rewind(file);
    long long total = read(file);
    if (total <= 0) std::abort();
    bytes += total;
  }
  std::fclose(file);
  state.SetBytesProcessed(bytes);
}

// Sums the lengths of every line that a getline-style function reads from the file.
template <typename Getline>
void getline_over(benchmark::State& state, Getline read_line) {
  read_whole_file(state, [read_line](std::FILE* file) {
    char* line = nullptr;
    std::size_t size = 0;
    long long total = 0;
    for (long long length; (length = read_line(&line, &size, file)) >= 0;) total += length;
    std::free(line);
    return total;
  });
}

void BM_c_library_getline(benchmark::State& state) {
  getline_over(state, [](char** line, std::size_t* size, std::FILE* file) {
    return ::getline(line, size, file);
  });
}

void BM_quillcore_getline(benchmark::State& state) {
  getline_over(state, [](char** line, std::size_t* size, std::FILE* file) {
    return quillcore::getline(line, size, file);
  });
}

void readtoken_over(benchmark::State& state, const char* delimiters) {
  read_whole_file(state, [delimiters](std::FILE* file) {
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    long long total = 0;
    int length;
    while ((length = quillcore::readtoken(file, delimiters, 0, &tb)) >= 0) total += length + 1;
    std::free(tb.buffer);
    return total;
  });
}

// Tokens that are the file's non-empty lines, and tokens that are its words.
void BM_quillcore_readtoken_lines(benchmark::State& state) { readtoken_over(state, "\n"); }
void BM_quillcore_readtoken_words(benchmark::State& state) { readtoken_over(state, " \n"); }

BENCHMARK(BM_c_library_getline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quillcore_getline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quillcore_readtoken_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quillcore_readtoken_words)->Unit(benchmark::kMillisecond);

// The console report, then each benchmark's time as a multiple of the C library's getline: the
// medians when the run has repetitions, else the single times.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      else if (run.aggregate_name.empty())
        singles_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto& times = medians_.empty() ? singles_ : medians_;
    auto baseline = times.find("BM_c_library_getline");
    if (baseline == times.end() || baseline->second <= 0) return;
    std::printf("\nTime per file as a multiple of the C library's getline:\n");
    for (const auto& [name, time] : times)
      std::printf("  %-32s %.2f\n", name.c_str(), time / baseline->second);
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> singles_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  unlink(text_file().c_str());
  return 0;
}
