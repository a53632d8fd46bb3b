#include "program_copy.h"

#include <elf.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace test_support {

namespace {

// The copy's run path is written over the build's in place, so it must be no longer: CMake
// gives a build run path at least the length of the install one ("$ORIGIN/../lib", 14 bytes),
// and this pattern stays below that.
constexpr char directory_pattern[] = "/tmp/qXXXXXX";

std::string read_file(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

bool write_file(const std::string& path, const std::string& contents) {
  std::ofstream stream(path, std::ios::binary);
  stream << contents;
  return static_cast<bool>(stream.flush()) && chmod(path.c_str(), 0755) == 0;
}

template <typename Record>
bool load(const std::string& image, std::size_t offset, Record& record) {
  if (offset > image.size() || image.size() - offset < sizeof record) return false;
  std::memcpy(&record, image.data() + offset, sizeof record);
  return true;
}

// The strings of an ELF file's dynamic section that say where its libraries come from.
struct dynamic_strings {
  std::vector<std::string> needed;
  std::string run_path;
  std::size_t run_path_offset = 0;  // in the file; 0 when there is no run path
};

bool read_dynamic_strings(const std::string& image, dynamic_strings& strings) {
  Elf64_Ehdr header;
  if (!load(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (!load(image, header.e_phoff + i * header.e_phentsize, segments[i])) return false;
  // The string table is named by its address; the loaded segment that holds it gives its place
  // in the file.
  auto file_offset = [&](Elf64_Addr address, std::size_t& offset) {
    for (const Elf64_Phdr& segment : segments)
      if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
          address < segment.p_vaddr + segment.p_filesz) {
        offset = address - segment.p_vaddr + segment.p_offset;
        return true;
      }
    return false;
  };
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type != PT_DYNAMIC) continue;
    Elf64_Addr table_address = 0;
    std::vector<Elf64_Xword> needed;
    Elf64_Xword run_path = 0;
    bool has_run_path = false;
    for (std::size_t at = segment.p_offset; at < segment.p_offset + segment.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      if (!load(image, at, entry) || entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_STRTAB) table_address = entry.d_un.d_ptr;
      if (entry.d_tag == DT_NEEDED) needed.push_back(entry.d_un.d_val);
      if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH) {
        run_path = entry.d_un.d_val;
        has_run_path = true;
      }
    }
    std::size_t table = 0;
    if (!file_offset(table_address, table)) return false;
    auto text_at = [&](std::size_t offset) {
      return offset < image.size() - table ? std::string(image.c_str() + table + offset) : "";
    };
    for (Elf64_Xword name : needed) strings.needed.push_back(text_at(name));
    if (has_run_path) {
      strings.run_path = text_at(run_path);
      strings.run_path_offset = table + run_path;
    }
    return true;
  }
  return true;  // statically linked: nothing to find
}

// A program that carries the package's code loads only the system's libraries, which the copy
// finds where the original does.
bool needs_package_library(const dynamic_strings& strings) {
  for (const std::string& name : strings.needed)
    if (name.rfind("libquill", 0) == 0) return true;
  return false;
}

}  // namespace

program_copy::program_copy(const std::string& program) {
  std::string pattern = directory_pattern;
  if (mkdtemp(pattern.data()) == nullptr || chmod(pattern.c_str(), 0755) != 0) {
    failure_ = "cannot make a directory under /tmp";
    return;
  }
  directory_ = pattern;
  struct statvfs file_system;
  if (statvfs(directory_.c_str(), &file_system) != 0 || (file_system.f_flag & ST_NOEXEC) != 0) {
    failure_ = "/tmp does not let programs run";
    return;
  }
  std::filesystem::create_directory(directory_ + "/bin");
  chmod((directory_ + "/bin").c_str(), 0755);
  program_ = directory_ + "/bin/" + std::filesystem::path(program).filename().string();

  // Each file is copied once, with its run path pointed at the copy's directory, and the
  // libraries that its own run path finds follow it.
  std::set<std::string> copied;
  std::vector<std::pair<std::string, std::string>> pending = {{program, program_}};
  while (failure_.empty() && !pending.empty()) {
    auto [source, target] = pending.back();
    pending.pop_back();
    std::string image = read_file(source);
    dynamic_strings strings;
    if (image.empty() || !read_dynamic_strings(image, strings)) {
      failure_ = "cannot read the dynamic section of " + source;
      break;
    }
    if (strings.run_path_offset != 0) {
      std::string origin = std::filesystem::path(source).parent_path().string();
      std::vector<std::string> folders;
      std::stringstream entries(strings.run_path);
      for (std::string folder; std::getline(entries, folder, ':');) {
        if (folder.rfind("$ORIGIN", 0) == 0) folder = origin + folder.substr(7);
        if (!folder.empty()) folders.push_back(folder);
      }
      for (const std::string& name : strings.needed) {
        for (const std::string& folder : folders) {
          std::string library = folder + "/" + name;
          if (!std::filesystem::exists(library)) continue;
          if (copied.insert(name).second) pending.push_back({library, directory_ + "/" + name});
          break;
        }
      }
      if (directory_.size() > strings.run_path.size()) {
        failure_ = "the run path of " + source + " has no room for " + directory_;
        break;
      }
      std::memset(image.data() + strings.run_path_offset, 0, strings.run_path.size());
      std::memcpy(image.data() + strings.run_path_offset, directory_.data(), directory_.size());
    } else if (source == program && needs_package_library(strings)) {
      failure_ = program + " has no run path to point at the copied libraries";
      break;
    }
    if (!write_file(target, image)) failure_ = "cannot write " + target;
  }
}

program_copy::~program_copy() {
  if (directory_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

}  // namespace test_support
