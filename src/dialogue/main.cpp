// shower: predicts the meteor shower of a comet or asteroid from its
// osculating orbit, by six methods for each arc of the orbit.
#include <iostream>

#include "dialogue/console.hpp"
#include "dialogue/session.hpp"

int main() {
  std::ios::sync_with_stdio(false);
  shower::Console con(std::cin, std::cout);
  try {
    shower::SESSION(con);
  } catch (const shower::ProgramStop&) {
    return 0;
  } catch (const shower::InputFailure& failure) {
    std::cout.flush();
    std::cerr << "shower: " << failure.what() << "\n";
    return 1;
  }
}
