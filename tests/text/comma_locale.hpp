// A C locale with a decimal comma for the tests: de_DE.UTF-8, built with
// localedef (from the sources of Debian's package locales) into a
// directory of the test's own and found through LOCPATH, which glibc's
// setlocale consults. A test that finds no localedef is skipped with the
// reason; every test leaves the "C" locale behind it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testlocale {

// The directory holding the built locale, made once per test process and
// removed at its end; empty, with why, when it could not be built.
inline const std::string& commaLocaleDirectory(std::string& why) {
  struct Built {
    std::string dir, why;
    Built() {
      const std::string base = std::string(P_tmpdir) + "/shower_comma_locale_" + std::to_string(getpid());
      const std::string command = "localedef -i de_DE -f UTF-8 '" + base + "/de_DE.UTF-8' >/dev/null 2>&1";
      std::filesystem::create_directories(base);
      // localedef's status is 1 for mere warnings: the locale's files tell.
      const int status = std::system(command.c_str());
      if (std::filesystem::exists(base + "/de_DE.UTF-8/LC_NUMERIC")) {
        dir = base;
      } else {
        why = "localedef could not build de_DE.UTF-8 (status " + std::to_string(status) +
              "): install the Debian package locales";
        std::filesystem::remove_all(base);
      }
    }
    ~Built() {
      if (!dir.empty()) std::filesystem::remove_all(dir);
    }
  };
  static const Built built;
  why = built.why;
  return built.dir;
}

// Sets the C locale to one with a decimal comma for its lifetime (active()
// tells whether it could), then back to "C".
class CommaLocale {
 public:
  CommaLocale() {
    const std::string& dir = commaLocaleDirectory(why_);
    if (dir.empty()) return;
    setenv("LOCPATH", dir.c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      why_ = "setlocale(LC_ALL, \"de_DE.UTF-8\") failed with LOCPATH=" + dir;
    } else if (std::localeconv()->decimal_point != std::string(",")) {
      why_ = "de_DE.UTF-8 has no decimal comma here";
    } else {
      active_ = true;
    }
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return active_; }
  const std::string& why() const { return why_; }

 private:
  bool active_ = false;
  std::string why_;
};

}  // namespace testlocale

// Skips the test, with the reason, when the comma locale cannot be had.
#define SKIP_WITHOUT(locale) \
  if (!(locale).active()) GTEST_SKIP() << (locale).why()
