// A locale of the C library generated for a test with localedef into a directory of the test,
// for character sets that the machine's installed locales lack. Point LOCPATH at the directory
// before setlocale (or in a child's environment) to use it.
#pragma once

#include <string>

namespace test_support {

// Generates the locale NAME.CHARSET (for instance de_DE.ISO-8859-1) from the C library's
// sources into directory; returns "" when it was made, else why not (no localedef, no sources),
// for the test to skip with.
std::string generate_locale(const std::string& directory, const std::string& name,
                            const std::string& charset);

}  // namespace test_support
