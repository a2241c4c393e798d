// The subcommand serve of a program built without the web server: it is
// listed with its help, and running it says how to get it.
#include <iostream>

#include "cli/commands.hpp"

namespace shower::cli {

void addServeCommand(CLI::App& app, std::function<int()>& run) {
  CLI::App* serve = app.add_subcommand("serve", "Serve the web page (not built into this program)");
  serve->allow_extras();
  serve->callback([&run] {
    run = [] {
      std::cerr << "shower serve: this program was built without the web server; install cpp-httplib "
                   "(Debian: libcpp-httplib-dev, as the README's commands install it) and build again with "
                   "cmake -DSHOWER_SERVER=ON\n";
      return 2;
    };
  });
}

}  // namespace shower::cli
