// The console layer: records written through formats, and answers read one
// line at a time through a format with a single field. This is the only code
// of the program that touches standard input, output and error.
//
// A record is one line of output whose first character is a control character:
// it decides the line advance written before the record and is not shown. A
// blank control character advances one line, but only when a line is open
// (something was written since the last answer was read); right after an
// answer the cursor already stands at the start of a fresh line.
//
// A format is written as an initializer list of items, so that a screen line
// reads like the format it comes from:
//   con.write({X(2), A(METHOD[m]), "+", X(4), F(5, 1, alpha), X(2), F(5, 1, delta)});
//   con.write({slash, slash, " WAIT FOR A MINUTE, PLEASE, THE COMPUTATION IS EXECUTED."});
#pragma once

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <initializer_list>

namespace shower {

// One item of a format: a literal text, the record separator /, nX blanks, or
// an edited value (Aw, Iw, Fw.d).
struct Item {
  enum class Kind { Text, Slash };
  Kind kind = Kind::Text;
  std::string text;  // the item's characters, already edited
  Item(const char* literal) : text(literal) {}  // NOLINT: a literal reads as itself
  Item(std::string edited) : text(std::move(edited)) {}  // NOLINT
  static Item endRecord() {
    Item item("");
    item.kind = Kind::Slash;
    return item;
  }
};

// The record separator of a format.
inline const Item slash = Item::endRecord();

// Field editing. Each returns exactly the characters of the field.
std::string EDITX(int n);                        // nX: n blanks
std::string EDITA(std::string_view s, int w);    // Aw: s cut or padded with blanks to w
std::string EDITI(long long v, int w);           // Iw: right-justified, w asterisks if too wide
std::string EDITF(double x, int w, int d);       // Fw.d: see console.cpp
std::string EDITLIST(double x);                  // list-directed real: 24 columns

inline Item X(int n) { return Item(EDITX(n)); }
inline Item A(std::string_view s) { return Item(std::string(s)); }
inline Item I(int w, long long v) { return Item(EDITI(v, w)); }
inline Item F(int w, int d, double x) { return Item(EDITF(x, w, d)); }

// Input field extraction from one typed line. Each returns false when the
// field is not a valid number.
bool READI(std::string_view line, int w, int& value);
bool READF(std::string_view line, int w, int d, double& value);
char READA1(std::string_view line);

// An answer that is not a number, or the end of the input during a read: the
// run ends with a diagnostic on standard error and exit status 1. The
// diagnostic names the question in words and shows the whole line typed.
struct InputFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The output could not be written (a full disk, a closed descriptor): the run
// ends with a diagnostic on standard error and exit status 1.
struct OutputFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A stop from within a computation's path ("Stop - Program terminated.", after
// the message of a failed consistency test), thrown once the stop message has
// been written. The user's quit from a menu, the ordinary end of the run
// (exit status 0), returns instead: the unwinding of a thrown exception reads
// tables of the program (some 250 kB of pages) that a session otherwise never
// touches.
struct ProgramStop {};

class Console {
 public:
  Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  // Writes the records of one format.
  void write(std::initializer_list<Item> format);
  // One record holding a real in list-directed layout.
  void writeList(double x);

  // Reads one line through one field: Iw, Fw.d or A1. question: what the
  // answer is, in words ("perihelion distance", "menu choice"), for the
  // diagnostic of an answer that cannot be read.
  int readI(int w, const char* question = nullptr);
  double readF(int w, int d, const char* question = nullptr);
  char readA1(const char* question = nullptr);

  // Writes the stop message and throws ProgramStop.
  [[noreturn]] void stop();
  // Writes the stop message of the user's quit; the caller ends the run.
  void writeStop();

 private:
  void record(const std::string& rec);
  std::string readLine(const char* question);
  // Throws OutputFailure once a write to the output has failed.
  void checkOutput();

  std::istream& in_;
  std::ostream& out_;
  bool lineOpen_ = false;
};

}  // namespace shower
