// The running system's version numbers and mode, as the original platform's runtime reports
// them.
#pragma once

namespace platform {

struct system_version {
  unsigned char major;  // 20 for OS/2 2.0 and later, 10 for OS/2 1.x, the DOS version under DOS
  unsigned char minor;
  int os2_mode;         // non-zero when the program runs under OS/2, 0 under DOS
};

// The version of the system the program runs on. This machine has no such numbers of its own
// (its kernel's mean nothing on this scale), so it answers as OS/2 2.45 in OS/2 mode unless a
// test gave other values.
system_version running_system_version();

// Makes running_system_version answer `given` and returns the answer that was in place. For
// tests of the version thresholds.
system_version replace_system_version(system_version given);

}  // namespace platform
