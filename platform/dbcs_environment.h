// The double-byte environment query: the lead-byte ranges of the current country and code page.
#pragma once

namespace platform {

// Fills ranges (size bytes) with pairs of first and last lead byte, inclusive, ended by a pair
// of two zero bytes; at most (size - 2) / 2 ranges are written. Returns 0 on success, nonzero
// when the query fails (ranges is then left alone). The ranges come from the codeset of the
// user's locale: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
int query_dbcs_environment(unsigned char* ranges, unsigned size);

using dbcs_environment_query = int (*)(unsigned char* ranges, unsigned size);

// Makes query_dbcs_environment answer through replacement (null restores the locale-based
// answer) and returns the query that was in place. For tests.
dbcs_environment_query replace_dbcs_environment_query(dbcs_environment_query replacement);

}  // namespace platform
