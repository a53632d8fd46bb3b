// Every file that this test program opens by name through open or fopen is recorded, so that a
// test can see which catalogue and alias files the library tried.
#pragma once

#include <string>
#include <vector>

namespace quillmsg_test {

// The paths opened since the last forget_opened_files(), in order.
const std::vector<std::string>& opened_files();
void forget_opened_files();

// The recorded paths that contain part.
std::vector<std::string> opened_files_containing(const std::string& part);

}  // namespace quillmsg_test
