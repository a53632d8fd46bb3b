// Reporting a failed write of the program's standard output when the process ends.
#pragma once

namespace condition_evaluator {

// Arranges that when the process exits, standard output is flushed and, should that or an
// earlier write have failed, the failure is reported on standard error ("NAME: write error: "
// and the system's reason) and the exit status becomes 1.
void check_output_at_exit();

}  // namespace condition_evaluator
