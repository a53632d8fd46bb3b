// What -o names survives the compiler: a symbolic link stays a link and the file it leads to
// gets the catalogue; a FIFO or a device is written into, never replaced by a plain file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue_compiler.h"
#include "temporary_directory.h"

namespace {

const std::string text = "message \"a\"\ntranslation \"b\"\n";

std::string read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The catalogue of `text` as a plain file gets it, to compare the other targets with.
std::string expected_catalogue() {
  test_support::temporary_directory directory;
  return read_bytes(test_support::compile_catalogue(directory.file("plain.mo"), text));
}

test_support::process_result compile_into(const test_support::temporary_directory& directory,
                                          const std::string& output) {
  directory.write("in.trn", text);
  return test_support::run_catalogue_compiler({"-o", output, "in.trn"}, directory.path());
}

mode_t file_type(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & S_IFMT;
}

TEST(OutputTarget, ASymbolicLinkStaysAndItsTargetGetsTheCatalogue) {
  struct row {
    std::string link_target;  // as written in the link named out.mo
    std::string reached;      // the file, relative to the test directory, that must hold it
    bool target_exists;
    std::string what;
  } rows[] = {
      {"elsewhere/real.mo", "elsewhere/real.mo", true, "a relative link to an earlier catalogue"},
      {"", "elsewhere/real.mo", true, "an absolute link"},
      {"elsewhere/new.mo", "elsewhere/new.mo", false, "a link to a file not made yet"},
      {"elsewhere/hop", "elsewhere/real.mo", true, "a chain of links, each read from its folder"},
  };
  const std::string expected = expected_catalogue();
  for (const row& r : rows) {
    test_support::temporary_directory directory;
    std::filesystem::create_directory(directory.file("elsewhere"));
    if (r.target_exists) directory.write(r.reached, "earlier");
    std::filesystem::create_symlink("real.mo", directory.file("elsewhere/hop"));
    std::string link_target = r.link_target.empty() ? directory.file(r.reached) : r.link_target;
    std::filesystem::create_symlink(link_target, directory.file("out.mo"));

    test_support::process_result result = compile_into(directory, "out.mo");
    EXPECT_EQ(result.status, 0) << r.what << test_support::describe(result);
    EXPECT_EQ(file_type(directory.file("out.mo")), S_IFLNK) << r.what;
    EXPECT_EQ(std::filesystem::read_symlink(directory.file("out.mo")).string(), link_target);
    EXPECT_EQ(file_type(directory.file("elsewhere/hop")), S_IFLNK) << r.what;
    EXPECT_EQ(read_bytes(directory.file(r.reached)), expected) << r.what;
    // The temporary file went beside the target and is gone.
    std::size_t entries = 0;
    for (const auto& item : std::filesystem::directory_iterator(directory.file("elsewhere"))) {
      (void)item;
      ++entries;
    }
    EXPECT_EQ(entries, 2u) << r.what;
  }
}

TEST(OutputTarget, ALinkThatLoopsIsAnErrorAndChangesNothing) {
  test_support::temporary_directory directory;
  std::filesystem::create_symlink("out.mo", directory.file("out.mo"));
  test_support::process_result result = compile_into(directory, "out.mo");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, std::string("quill-catalogue: out.mo: ") + std::strerror(ELOOP) + "\n");
  EXPECT_EQ(file_type(directory.file("out.mo")), S_IFLNK);
}

TEST(OutputTarget, AFifoIsWrittenIntoAndStays) {
  test_support::temporary_directory directory;
  const std::string fifo = directory.file("out.mo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // A reader that is already there lets the compiler open the FIFO at once; whatever it
  // writes waits in the pipe until read after the run.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  test_support::process_result result = compile_into(directory, "out.mo");
  std::string received;
  char buffer[4096];
  ssize_t n;
  while ((n = read(reader, buffer, sizeof buffer)) > 0) received.append(buffer, n);
  close(reader);
  EXPECT_EQ(result.status, 0) << test_support::describe(result);
  EXPECT_EQ(received, expected_catalogue());
  EXPECT_EQ(file_type(fifo), S_IFIFO);
}

// The system's own links: /dev/stdout leads to a descriptor under /proc whose link holds no
// path, here an unlinked file that captures the output, or a pipe.
TEST(OutputTarget, StandardOutputByItsDeviceName) {
  const std::string expected = expected_catalogue();
  test_support::temporary_directory directory;
  test_support::process_result result = compile_into(directory, "/dev/stdout");
  EXPECT_EQ(result.status, 0) << test_support::describe(result);
  EXPECT_EQ(result.out, expected);

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  test_support::program_invocation invocation;
  invocation.path = test_support::catalogue_compiler_path();
  invocation.argv = {"quill-catalogue", "-o", "/dev/stdout", "in.trn"};
  invocation.directory = directory.path();
  invocation.prepare = [&pipe_ends] {
    if (dup2(pipe_ends[1], 1) < 0) _exit(125);
  };
  result = test_support::run_program(invocation);
  close(pipe_ends[1]);
  std::string received;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  close(pipe_ends[0]);
  EXPECT_EQ(result.status, 0) << test_support::describe(result);
  EXPECT_EQ(received, expected);
}

TEST(OutputTarget, ACharacterDeviceIsWrittenIntoAndStays) {
  if (geteuid() != 0) GTEST_SKIP() << "making a character device needs root";
  test_support::temporary_directory directory;
  const std::string device = directory.file("null");
  // The numbers of the null device: what is written is dropped.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a character device here: " << std::strerror(errno);
  test_support::process_result result = compile_into(directory, "null");
  EXPECT_EQ(result.status, 0) << test_support::describe(result);
  EXPECT_EQ(file_type(device), S_IFCHR);
  struct stat status;
  ASSERT_EQ(stat(device.c_str(), &status), 0);
  EXPECT_EQ(status.st_rdev, makedev(1, 3));
}

}  // namespace
