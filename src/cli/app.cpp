#include <iostream>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "dialogue/console.hpp"
#include "shower/version.hpp"

namespace shower::cli {

int runCommandLine(CLI::App& app, int argc, char** argv, std::function<int()>& run) {
  app.set_version_flag("--version", std::string("shower ") + SHOWER_VERSION,
                       "Print the version and exit");
  app.require_subcommand(0, 1);
  app.footer("Without arguments, shower runs the console dialogue (answers one a line on standard "
             "input). Run shower SUBCOMMAND --help for the options of each subcommand.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, std::cout, std::cerr);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, std::cout, std::cerr);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, std::cout, std::cerr);
  } catch (const CLI::ParseError& e) {
    std::cerr << "shower: " << e.what() << "\nRun 'shower --help' for the subcommands and their options.\n";
    return 2;
  }
  try {
    if (!run) {
      throw UsageError("a subcommand is needed: predict, scan or serve (shower --help tells more; "
                       "without arguments, shower runs the dialogue)");
    }
    const int status = run();
    flushOut();
    return status;
  } catch (const UsageError& e) {
    std::cerr << "shower: " << e.what() << "\n";
    return 2;
  } catch (const OutputFailure& e) {
    std::cerr << "shower: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace shower::cli
