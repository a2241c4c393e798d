// One run of the program: the dialogue, the computation, the screens and
// their menus, until the user quits.
#pragma once

#include "dialogue/console.hpp"

namespace shower {

// Runs the program on the console; ends by throwing ProgramStop (the user
// quit, or a consistency test failed after its message) or InputFailure.
[[noreturn]] void SESSION(Console& con);

}  // namespace shower
