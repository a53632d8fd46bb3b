// The option scanner over an argument vector, option string and long table from the input: each
// scan must end, every result must be one the call can give, every optarg must point into an
// element of the vector, and the vector must stay a reordering of the one passed.
//
// Input: a settings byte (bits 0-1 the entry: getopt, getopt_long, getopt_long_only; bit 2
// opterr 0; bit 3 POSIXLY_CORRECT set; bit 4 no index pointer), then NUL-ended fields: the
// option string, the long table ("|" between records; a record's first byte gives its arg_mode
// (modulo 3), bit 2 of it a flag pointer, bit 3 a value from its name), then argv, entry 0 first.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "quiet_diagnostics.h"
#include "quillcore.h"

namespace {

constexpr std::size_t most_elements = 64;

int flag_target = 0;

struct long_table {
  std::vector<std::string> names;
  std::vector<quillcore::long_option> records;
};

long_table read_long_table(const std::string& text) {
  long_table table;
  std::size_t start = 0;
  while (!text.empty() && start <= text.size() && table.names.size() < 32) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    if (bar > start) table.names.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  for (std::size_t i = 0; i < table.names.size(); ++i) {
    const std::string& record = table.names[i];
    const auto selector = static_cast<unsigned char>(record[0]);
    const char* name = table.names[i].c_str() + 1;
    const int value = (selector & 8) != 0 && name[0] != '\0'
                          ? static_cast<unsigned char>(name[0])
                          : 1000 + static_cast<int>(i);
    table.records.push_back({name, selector % 3, (selector & 4) != 0 ? &flag_target : nullptr,
                             value});
  }
  table.records.push_back({nullptr, 0, nullptr, 0});
  return table;
}

bool points_into(const char* p, const std::vector<std::string>& elements,
                 const std::vector<char*>& original) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (p >= original[i] && p <= original[i] + elements[i].size()) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::silence_standard_error();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  const unsigned char settings = input.byte();
  const std::string optstring = input.field();
  const long_table table = read_long_table(input.field());
  std::vector<std::string> elements;
  while (!input.at_end() && elements.size() < most_elements) elements.push_back(input.field());

  std::vector<char*> argv;
  for (auto& element : elements) argv.push_back(element.data());
  const std::vector<char*> original = argv;
  argv.push_back(nullptr);
  const int argc = static_cast<int>(elements.size());

  if ((settings & 8) != 0)
    setenv("POSIXLY_CORRECT", "1", 1);
  else
    unsetenv("POSIXLY_CORRECT");
  quillcore::opterr = (settings & 4) != 0 ? 0 : 1;
  quillcore::optind = 0;

  std::set<int> possible = {-1, 0, 1, '?', ':', 'W'};
  for (char c : optstring) possible.insert(static_cast<unsigned char>(c));
  for (const auto& record : table.records) possible.insert(record.value);

  std::size_t budget = 4;
  for (const auto& element : elements) budget += element.size() + 1;

  const int entry = settings & 3;
  for (std::size_t calls = 0;; ++calls) {
    if (calls > budget) std::abort();  // the scan does not end
    int index = -1;
    int* index_pointer = (settings & 16) != 0 ? nullptr : &index;
    int result;
    if (entry == 0)
      result = quillcore::getopt(argc, argv.data(), optstring.c_str());
    else if (entry == 1)
      result = quillcore::getopt_long(argc, argv.data(), optstring.c_str(),
                                      table.records.data(), index_pointer);
    else
      result = quillcore::getopt_long_only(argc, argv.data(), optstring.c_str(),
                                           table.records.data(), index_pointer);

    if (possible.count(result) == 0) std::abort();
    if (quillcore::optind < 1 || quillcore::optind > std::max(argc, 1)) std::abort();
    if (quillcore::optarg != nullptr && !points_into(quillcore::optarg, elements, original))
      std::abort();
    if (index != -1 && (index < 0 || index >= static_cast<int>(table.records.size()) - 1))
      std::abort();
    std::vector<char*> now(argv.begin(), argv.end() - 1), before = original;
    std::sort(now.begin(), now.end());
    std::sort(before.begin(), before.end());
    if (now != before || argv.back() != nullptr) std::abort();
    if (result == -1) break;
  }
  return 0;
}
