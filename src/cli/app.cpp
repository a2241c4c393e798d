#include <iostream>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "dialogue/console.hpp"
#include "shower/version.hpp"

namespace shower::cli {

namespace {

// An argument written as an option ("-q", "--frobnicate"), not a value such as
// a negative number ("-44", "-.5") or standard input ("-").
bool looksLikeOption(const std::string& a) {
  if (a.size() < 2 || a[0] != '-') return false;
  const char c = a[1] == '-' ? (a.size() > 2 ? a[2] : '\0') : a[1];
  return !(c >= '0' && c <= '9') && c != '.';
}

// The first argument that no subcommand knows and that is written as an
// option. CLI11 reports a required option first ("--q is required" for
// "-q 0.14"), which hides the option mistyped; this names it.
std::string unknownOption(const CLI::App& app) {
  for (const std::string& a : app.remaining(true)) {
    if (looksLikeOption(a)) return a;
  }
  for (const CLI::App* sub : app.get_subcommands()) {
    for (const std::string& a : sub->remaining(true)) {
      if (looksLikeOption(a)) return a;
    }
  }
  return "";
}

// "-q" of a subcommand whose option is "--q": the option as it is written.
std::string hintFor(const CLI::App& app, const std::string& option) {
  if (option.size() < 2 || option[1] == '-') return "";
  const std::string dashed = "-" + option.substr(0, option.find('='));
  for (const CLI::App* sub : app.get_subcommands()) {
    if (sub->get_option_no_throw(dashed) != nullptr) return " (the options are written with two dashes: " + dashed + ")";
  }
  return "";
}

// Help and version go to standard output like any data: a write that fails
// there is an error too.
int exitAfterOutput(const CLI::App& app, const CLI::ParseError& e) {
  const int status = app.exit(e, std::cout, std::cerr);
  try {
    flushOut();
  } catch (const OutputFailure& failure) {
    std::cerr << "shower: " << failure.what() << "\n";
    return 1;
  }
  return status;
}

}  // namespace

int runCommandLine(CLI::App& app, int argc, char** argv, std::function<int()>& run) {
  app.set_version_flag("--version", std::string("shower ") + SHOWER_VERSION,
                       "Print the version and exit");
  app.require_subcommand(0, 1);
  app.footer("Without arguments, shower runs the console dialogue (answers one a line on standard "
             "input). Run shower SUBCOMMAND --help for the options of each subcommand.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return exitAfterOutput(app, e);
  } catch (const CLI::CallForAllHelp& e) {
    return exitAfterOutput(app, e);
  } catch (const CLI::CallForVersion& e) {
    return exitAfterOutput(app, e);
  } catch (const CLI::ParseError& e) {
    const std::string unknown = unknownOption(app);
    if (unknown.empty()) {
      std::cerr << "shower: " << e.what();
    } else {
      std::cerr << "shower: unknown option " << unknown << hintFor(app, unknown);
    }
    std::cerr << "\nRun 'shower --help' for the subcommands and their options.\n";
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
