// No file of the build tree or of an install loads libraries from wherever it is run: every
// entry of every run path (RUNPATH or RPATH) is absolute or starts at $ORIGIN. An empty entry
// means the working directory, a relative one a folder under it. The ELF files are read here
// directly, by their section headers, so nothing depends on a tool that prints them.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temporary_directory.h"

namespace {

struct run_path {
  std::string file;
  std::string kind;  // "RUNPATH" or "RPATH"
  std::string value;
};

template <typename T>
bool load(const std::string& bytes, std::uint64_t offset, T& out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

// The run paths of a 64-bit ELF file; nothing for any other file or one that cannot be read
// whole (a file that a running build is still writing).
std::vector<run_path> run_paths_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[4] = {};
  if (!file.read(magic, 4) || std::memcmp(magic, ELFMAG, SELFMAG) != 0) return {};
  file.seekg(0);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Elf64_Ehdr header;
  if (!load(bytes, 0, header) || header.e_ident[EI_CLASS] != ELFCLASS64) return {};
  std::vector<run_path> found;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!load(bytes, header.e_shoff + std::uint64_t{i} * header.e_shentsize, section)) return {};
    if (section.sh_type != SHT_DYNAMIC) continue;
    Elf64_Shdr strings;
    if (!load(bytes, header.e_shoff + std::uint64_t{section.sh_link} * header.e_shentsize,
              strings))
      return {};
    for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      if (!load(bytes, section.sh_offset + at, entry)) return {};
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_RUNPATH && entry.d_tag != DT_RPATH) continue;
      std::uint64_t text = strings.sh_offset + entry.d_un.d_val;
      if (text >= bytes.size()) return {};
      std::size_t end = bytes.find('\0', text);
      if (end == std::string::npos) return {};
      found.push_back({path, entry.d_tag == DT_RUNPATH ? "RUNPATH" : "RPATH",
                       bytes.substr(text, end - text)});
    }
  }
  return found;
}

bool sound_entry(const std::string& entry) {
  for (const char* origin : {"$ORIGIN", "${ORIGIN}"}) {
    std::size_t length = std::strlen(origin);
    if (entry.compare(0, length, origin) == 0 &&
        (entry.size() == length || entry[length] == '/'))
      return true;
  }
  return !entry.empty() && entry[0] == '/';
}

// The project a CMake build tree in `directory` was configured for; empty when it is none.
std::string project_of_build_tree(const std::filesystem::path& directory) {
  std::ifstream cache(directory / "CMakeCache.txt");
  const std::string key = "CMAKE_PROJECT_NAME:STATIC=";
  for (std::string line; std::getline(cache, line);)
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  return "";
}

// Every unsound run path under root, described one a line; and how many ELF files had one.
// The build trees of other projects that the checks build against an install (users' projects
// in miniature) are passed over: their run paths are what their own CMake gives them.
std::string unsound_run_paths(const std::string& root, int& files_with_run_paths) {
  std::string unsound;
  files_with_run_paths = 0;
  std::error_code error;
  namespace fs = std::filesystem;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied,
                                           error),
       end;
       !error && it != end; it.increment(error)) {
    std::error_code status_error;
    if (it->is_directory(status_error) && !it->is_symlink(status_error)) {
      std::string project = project_of_build_tree(it->path());
      if (!project.empty() && project != "quillkit") it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(status_error) || it->is_symlink(status_error)) continue;
    std::vector<run_path> paths = run_paths_of(it->path().string());
    if (!paths.empty()) ++files_with_run_paths;
    for (const run_path& path : paths) {
      std::size_t start = 0;
      for (;;) {
        std::size_t colon = path.value.find(':', start);
        std::string entry = path.value.substr(start, colon - start);
        if (!sound_entry(entry))
          unsound += path.file + ": " + path.kind + " [" + path.value + "] has the entry [" +
                     entry + "]\n";
        if (colon == std::string::npos) break;
        start = colon + 1;
      }
    }
  }
  return unsound;
}

TEST(RunPathsFromRules, NoFileOfTheBuildTreeLooksInTheWorkingDirectory) {
  int files = 0;
  std::string unsound = unsound_run_paths(QUILL_BUILD_DIR, files);
  EXPECT_EQ(unsound, "") << files << " files with a run path";
}

TEST(RunPathsFromRules, NoInstalledFileLooksInTheWorkingDirectory) {
  test_support::temporary_directory prefix;
  // Every file is installed as the one unnamed component; naming it keeps the manifest of this
  // install apart from install_manifest.txt, which the install checks read at the same time.
  std::string command = std::string("'") + QUILL_CMAKE_COMMAND + "' --install '" +
                        QUILL_BUILD_DIR + "' --component Unspecified --prefix '" + prefix.path() +
                        "' >/dev/null 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  int files = 0;
  EXPECT_EQ(unsound_run_paths(prefix.path(), files), "") << files << " files with a run path";
  EXPECT_TRUE(std::filesystem::exists(prefix.file("bin/test")));
  EXPECT_TRUE(std::filesystem::exists(prefix.file("share/man/man1/quill-catalogue.1")));
}

}  // namespace
