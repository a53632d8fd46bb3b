// A second index of a loaded catalogue's identifiers, made by the library from the file's own
// hash table once the catalogue is searched often, and searched in its place.
#pragma once

#include "quillmsg_internal.h"

namespace quillmsg {

// The file's own search of a catalogue's hash table.
using file_table_search = const char* (*)(const loaded_catalogue& c, const char* identifier);

// What search(c, identifier) gives, found through the catalogue's index once it has one: the
// file's hash adds one byte at a time, each step waiting on the last, and costs more than the
// rest of a lookup, and a text that is not there takes several probes of the file's table. The
// index is made from search's own answer for every identifier of the file, after some
// searches of the catalogue (a program that looks up a message or two never pays for it), and
// never when memory is short.
const char* search_through_index(const loaded_catalogue& c, const char* identifier,
                                 file_table_search search);

}  // namespace quillmsg
