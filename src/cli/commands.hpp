// The subcommands of the command line. Each adds itself to the application
// and, when it is chosen, sets run to the function that does its work and
// returns the exit status.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>

namespace shower::cli {

// A value the options cannot take: the message names the option, and the
// program ends with exit status 2 and nothing on standard output.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The value of an option given on the command line (an empty text too, so
// that it can be refused), or none when the option was not given.
inline std::optional<std::string> given(const CLI::Option* option, const std::string& value) {
  if (option == nullptr || option->count() == 0) return std::nullopt;
  return value;
}

// shower predict: one orbit, a year or a range of years.
void addPredictCommand(CLI::App& app, std::function<int()>& run);
// shower scan: catalogues of orbits.
void addScanCommand(CLI::App& app, std::function<int()>& run);
// shower serve: the web page. Defined by the web server where it is built,
// otherwise by a stand-in that says how to build it.
void addServeCommand(CLI::App& app, std::function<int()>& run);

// The command line with its arguments: help and version (status 0), usage
// errors (status 2, message on standard error; an option that does not exist
// is named before any other error), or the chosen subcommand's status; a
// failed write to standard output, of the help and the version too, ends it
// with status 1.
int runCommandLine(CLI::App& app, int argc, char** argv, std::function<int()>& run);

}  // namespace shower::cli
