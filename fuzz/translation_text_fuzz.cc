// The catalogue compiler's reading of a translation text whose bytes are the input: it must
// find entries or errors and never more errors than asked for, and the conversion check must
// let every message without argument numbers or mixed numbering agree with itself, and agree
// the same way whichever side it is asked from when both sides ask for the same arguments.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format_conversions.h"
#include "translation_text.h"

namespace {

constexpr std::size_t error_limit = 21;

void check_pair(const std::string& message, const std::string& translation) {
  auto forward = quill_catalogue::check_conversions(message, translation);
  if (message.find('$') == std::string::npos && quill_catalogue::check_conversions(message, message))
    std::abort();
  // Agreement is symmetric when neither text is at fault on its own.
  auto backward = quill_catalogue::check_conversions(translation, message);
  if (!forward.has_value() && backward.has_value() && !backward->in_message &&
      backward->description.find("mixes") == std::string::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  quill_catalogue::translation_text read =
      quill_catalogue::read_translation_text(text, error_limit);
  if (read.errors.size() > error_limit) std::abort();
  for (const quill_catalogue::translation_entry& entry : read.entries)
    check_pair(entry.message, entry.translation);
  for (const quill_catalogue::translation_entry& entry :
       quill_catalogue::catalogue_entries(read.entries))
    if (entry.translation.empty()) std::abort();
  // The raw halves of the input as a message and a translation, whatever they hold.
  check_pair(std::string(text.substr(0, size / 2)), std::string(text.substr(size / 2)));
  return 0;
}
