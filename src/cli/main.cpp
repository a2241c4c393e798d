// shower: predicts the meteor shower of a comet or asteroid from its
// osculating orbit, by six methods for each arc of the orbit.
//
// Without arguments, the console dialogue; with a subcommand, the command
// line: predict (one orbit), scan (catalogues), serve (the web page).
#include <functional>
#include <iostream>

#include "cli/commands.hpp"
#include "dialogue/session.hpp"
#include "shower/version.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc <= 1) return shower::runDialogue(std::cin, std::cout, std::cerr);

  CLI::App app{"Predicts the meteor showers of comets and asteroids from the orbits of their parent "
               "bodies, by six methods for each arc of the orbit. Without arguments, shower asks "
               "for the orbit and the year in a dialogue.",
               "shower"};
  std::function<int()> run;
  shower::cli::addPredictCommand(app, run);
  shower::cli::addScanCommand(app, run);
  shower::cli::addServeCommand(app, run);
  return shower::cli::runCommandLine(app, argc, argv, run);
}
