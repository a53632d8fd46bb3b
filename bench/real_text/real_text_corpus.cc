/*
 * Gathers plain text from a fixed list of system directories into one string. For each directory
 * in turn, real_text_corpus works out the size the text may reach, and append_directory walks the
 * tree, sorts the paths and appends acceptable files line by line. Sizes are checked between
 * files, so the result can pass the limit by part of the last file.
 */
#include "real_text_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

namespace bench {

namespace {

const char* const directories[] = {"/usr/share/doc", "/usr/share/man", "/usr/include",
                                   "/usr/share/perl", "/usr/share/common-licenses"};

// Looks at the last extension only and is case-sensitive: "changelog.tar.gz" is skipped, but
// "libx.so.6" has the extension ".6" and is left to the NUL check.
bool compressed_or_binary_name(const std::filesystem::path& path) {
  static const char* const skipped[] = {".gz", ".bz2", ".xz", ".zst", ".png", ".jpg", ".gif",
                                        ".pdf", ".so", ".a", ".o", ".mo", ".db"};
  std::string extension = path.extension().string();
  return std::find(std::begin(skipped), std::end(skipped), extension) != std::end(skipped);
}

// Appends the plain-text files under directory, in sorted path order, while text is below
// until.
void append_directory(const char* directory, std::size_t until, std::size_t longest_line,
                      std::string* text) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(directory, error), end;
  // A missing directory sets error at once, so nothing is added. An error during the walk ends it,
  // keeping the files found so far.
  for (; !error && walk != end; walk.increment(error)) {
    std::error_code kind_error;
    // is_regular_file follows links, so the symlink test is what keeps linked files out.
    if (walk->is_regular_file(kind_error) && !walk->is_symlink(kind_error) &&
        !compressed_or_binary_name(walk->path()))
      files.push_back(walk->path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    if (text->size() >= until) break;
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and is skipped here too.
    if (content.empty() || content.find('\0') != std::string::npos) continue;
    // With a final newline guaranteed, the find below cannot fail.
    if (content.back() != '\n') content += '\n';
    for (std::size_t at = 0; at < content.size();) {
      std::size_t line_end = content.find('\n', at);
      if (line_end - at <= longest_line) text->append(content, at, line_end - at + 1);
      at = line_end + 1;
    }
  }
}

}  // namespace

// Each directory gets an equal share of what is left, so that headers do not crowd out prose.
std::string real_text_corpus(std::size_t limit, std::size_t longest_line) {
  std::string text;
  const std::size_t count = std::size(directories);
  // With a 32 MiB limit the first of five directories may fill 6.4 MiB; if it yields nothing, the
  // second may fill 32 / 4 = 8 MiB.
  for (std::size_t i = 0; i < count && text.size() < limit; ++i)
    append_directory(directories[i], text.size() + (limit - text.size()) / (count - i),
                     longest_line, &text);
  return text;
}

}  // namespace bench
