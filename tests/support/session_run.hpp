// Runs a whole session of the program on a typed script: in-process through
// SESSION on string streams (the program without its entry point), or as the
// built program with the script on its standard input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "dialogue/console.hpp"
#include "dialogue/session.hpp"

namespace support {

struct SessionRun {
  enum class End { Stop, InputFailure, Exception };
  std::string out;   // everything written to standard output
  End end = End::Exception;
  std::string what;  // the diagnostic of an input failure, or the exception
  bool consistencyStop = false;  // the stop followed the message of a failed consistency test
};

inline SessionRun runSession(const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out;
  shower::Console con(in, out);
  SessionRun r;
  try {
    shower::SESSION(con);
    r.end = SessionRun::End::Stop;
  } catch (const shower::ConsistencyStopped&) {
    r.end = SessionRun::End::Stop;
    r.consistencyStop = true;
  } catch (const shower::ProgramStop&) {
    r.end = SessionRun::End::Stop;
  } catch (const shower::InputFailure& f) {
    r.end = SessionRun::End::InputFailure;
    r.what = f.what();
  } catch (const std::exception& e) {
    r.what = e.what();
  } catch (...) {
    r.what = "an exception of unknown type";
  }
  r.out = out.str();
  return r;
}

// Runs the program binary with the script on its standard input; returns its
// exit status (-1 when it did not exit normally) and its standard output and
// standard error.
inline int runProgram(const std::string& program, const std::string& script, std::string& out,
                      std::string& err) {
  const std::string base = std::string(P_tmpdir) + "/shower_session_" + std::to_string(getpid());
  const std::string in = base + ".in", o = base + ".out", e = base + ".err";
  std::ofstream(in, std::ios::binary) << script;
  const std::string cmd = "'" + program + "' < '" + in + "' > '" + o + "' 2> '" + e + "'";
  const int status = std::system(cmd.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  };
  out = slurp(o);
  err = slurp(e);
  std::remove(in.c_str());
  std::remove(o.c_str());
  std::remove(e.c_str());
  return (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

// The script written as a printf format, so that a failing session can be
// typed again: printf '<this>' | shower.
inline std::string quoted(const std::string& script) {
  std::string s;
  for (unsigned char c : script) {
    if (c == '\n') {
      s += "\\n";
    } else if (c == '\\') {
      s += "\\\\";
    } else if (c == '%') {
      s += "%%";
    } else if (c < 32 || c > 126 || c == '\'') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

}  // namespace support
