#include "cli/options.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "text/text.hpp"
#include "cli/commands.hpp"
#include "dialogue/console.hpp"

namespace shower::cli {

using input::Input;
using input::Problem;

std::string optionName(Input input) {
  switch (input) {
    case Input::Q: return "--q";
    case Input::E: return "--e";
    case Input::Peri: return "--peri";
    case Input::Node: return "--node";
    case Input::Incl: return "--incl";
    case Input::Perihelion: return "--perihelion";
    case Input::Tp: return "--tp";
    case Input::Year: return "--year";
    case Input::To: return "--to";
    case Input::MaxD: return "--max-d";
    case Input::MaxDist: return "--max-dist";
    case Input::Epoch: return "--epoch";
  }
  return "--value";
}

namespace {

// The command line's words for a refusal, each input named as written.
std::string messageWith(const input::Refusal& r, const std::function<std::string(Input)>& name) {
  if (r.problem == Problem::PerihelionChoice) {
    return "give the perihelion passage as --perihelion YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC "
           "with Z or an offset) or as --tp (its Julian date), one of the two";
  }
  std::string s = input::message(r, name);
  // A text that is not a number, for an element of the orbit: its range too.
  if (r.problem == Problem::NotANumber && r.field) {
    s += std::string(" (") + field_name(*r.field) + ": accepted is " + describe_range(*r.field) + ")";
  }
  return s;
}

template <typename T>
T valueOf(const input::Result<T>& result, const std::string& option) {
  if (!result.ok()) throw UsageError(messageWith(result.refusal(), [&](Input) { return option; }));
  return result.value();
}

template <typename T>
T valueOf(const input::Result<T>& result) {
  if (!result.ok()) throw UsageError(usageMessage(result.refusal()));
  return result.value();
}

}  // namespace

std::string usageMessage(const input::Refusal& refusal) { return messageWith(refusal, optionName); }

double realOption(const std::string& option, const std::string& text) {
  return valueOf(input::read_number(Input::MaxD, text), option);
}

double realOption(const std::string& option, const std::string& text, Field field) {
  return valueOf(input::read_number(Input::Q, text, field), option);
}

int integerOption(const std::string& option, const std::string& text, int lowest, int highest) {
  const std::string given = option + " " + text::quoted(text);
  int v = 0;
  try {
    v = text::integer(text, "value");
  } catch (const text::Unreadable&) {
    throw UsageError(given + ": not a whole number");
  }
  if (v < lowest || v > highest) {
    throw UsageError(given + ": accepted is a whole number from " + std::to_string(lowest) + " to " +
                     std::to_string(highest));
  }
  return v;
}

int yearOption(const std::string& option, const std::string& text) {
  return valueOf(input::read_year(Input::Year, text), option);
}

CalendarDate dateOption(const std::string& option, const std::string& text) {
  return valueOf(input::read_date(Input::Perihelion, text), option);
}

input::Source orbitSource(const OrbitOptions& o) {
  return [&o](Input in) -> std::optional<std::string> {
    switch (in) {
      case Input::Q: return o.q;
      case Input::E: return o.e;
      case Input::Peri: return o.peri;
      case Input::Node: return o.node;
      case Input::Incl: return o.incl;
      case Input::Perihelion: return o.perihelion;
      case Input::Tp: return o.tp;
      case Input::Epoch: return o.epoch;
      default: return std::nullopt;
    }
  };
}

ParentOrbit orbitOption(const OrbitOptions& o) { return valueOf(input::read_orbit(orbitSource(o))); }

YearRange yearRange(const std::string& year, const std::optional<std::string>& to) {
  return valueOf(input::read_years([&](Input in) -> std::optional<std::string> {
    if (in == Input::Year) return year;
    if (in == Input::To) return to;
    return std::nullopt;
  }));
}

namespace {

void checkOut() {
  if (!std::cout) {
    const int error = errno;
    std::string what = "the output could not be written";
    if (error != 0) what += std::string(" (") + std::strerror(error) + ")";
    throw OutputFailure(what);
  }
}

}  // namespace

void writeOut(const std::string& text) {
  errno = 0;
  std::cout << text;
  checkOut();
}

void flushOut() {
  errno = 0;
  std::cout.flush();
  checkOut();
}

}  // namespace shower::cli
