// Runs the built program with arguments and a text on its standard input;
// collects its exit status, standard output and standard error.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace support {

struct ProgramRun {
  int status = -1;  // the exit status, -1 when the program did not exit normally
  std::string out, err;
};

inline std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// stdoutTo: where standard output goes instead of being collected (a shell
// redirection such as "> /dev/full" or ">&-"), or empty.
inline ProgramRun runWith(const std::vector<std::string>& args, const std::string& input = "",
                          const std::string& stdoutTo = "") {
  static int serial = 0;
  const std::string base = std::string(P_tmpdir) + "/shower_program_" + std::to_string(getpid()) + "_" +
                           std::to_string(++serial);
  const std::string in = base + ".in", o = base + ".out", e = base + ".err";
  std::ofstream(in, std::ios::binary) << input;
  std::string cmd = shellQuoted(SHOWER_PROGRAM);
  for (const std::string& a : args) {
    cmd += ' ';
    cmd += shellQuoted(a);
  }
  cmd += " < ";
  cmd += shellQuoted(in);
  cmd += ' ';
  cmd += stdoutTo.empty() ? std::string("> ") + shellQuoted(o) : stdoutTo;
  cmd += " 2> ";
  cmd += shellQuoted(e);
  const int status = std::system(cmd.c_str());
  ProgramRun r;
  r.status = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  r.out = slurp(o);
  r.err = slurp(e);
  std::remove(in.c_str());
  std::remove(o.c_str());
  std::remove(e.c_str());
  return r;
}

}  // namespace support
