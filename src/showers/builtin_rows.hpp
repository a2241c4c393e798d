// The rows of the built-in list of shower solutions, as tools/embed_showers.cpp
// writes them at build time from data/streamfulldata.csv: every value already
// read (by read_shower_list itself), so that the first use of the list costs
// no parsing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shower::detail {

// The optional numbers of a solution, in this order; bit k of present says
// whether value k is given.
enum BuiltinValue {
  B_LASUN, B_RA, B_DE, B_DRA, B_DDE, B_VG, B_A, B_Q, B_E, B_PERI, B_NODE, B_INC, B_VALUES
};

// The texts of the rows and notes are offsets into builtin_texts, where each
// ends with a NUL, rather than pointers: a table of pointers is written by the
// dynamic linker when the program is loaded (a relocation for every pointer,
// 7,000 of them, and every page of the table made private to the process),
// whereas a table of numbers stays in the program's read-only pages, read
// from the file only when the list is first used.
struct BuiltinRow {
  std::int64_t line;
  int lp, iau_no, ad_no, status;
  std::uint32_t code, name, activity, parent;  // offsets into builtin_texts
  unsigned present;  // bit k: value k is given; bit B_VALUES: members
  double values[B_VALUES];
  int members;
};

struct BuiltinNote {
  bool problem;  // a line left out (else a value changed)
  std::int64_t line;
  std::uint32_t reason;  // offset into builtin_texts
};

// Every text of the rows and notes once, each ended by a NUL.
extern const char builtin_texts[];
extern const BuiltinRow builtin_rows[];
extern const std::size_t builtin_rows_size;
extern const BuiltinNote builtin_notes[];
extern const std::size_t builtin_notes_size;

}  // namespace shower::detail
