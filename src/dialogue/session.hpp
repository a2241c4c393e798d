// One run of the program: the dialogue, the computation, the screens and
// their menus, until the user quits.
#pragma once

#include <iosfwd>
#include <string>

#include "dialogue/console.hpp"

namespace shower {

// The stop after the message of a failed consistency test: the run ends
// with exit status 3 and a diagnostic on standard error.
struct ConsistencyStopped : ProgramStop {
  std::string message;  // as the console showed it
};

// Runs the program on the console; returns when the user quit (after the stop
// message), or ends by throwing ConsistencyStopped (a consistency test
// failed, after its message and the stop), InputFailure or OutputFailure.
void SESSION(Console& con);

// The whole program run as a dialogue: SESSION on the streams, and its exit
// status: 0 after the user quit, 1 after an answer that cannot be read, the
// end of the input or a failed write to the output, 3 after a consistency
// stop. Each but 0 with a one-line diagnostic on err.
int runDialogue(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace shower
