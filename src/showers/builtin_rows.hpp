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

struct BuiltinRow {
  std::int64_t line;
  int lp, iau_no, ad_no, status;
  const char *code, *name, *activity, *parent;
  unsigned present;  // bit k: value k is given; bit B_VALUES: members
  double values[B_VALUES];
  int members;
};

struct BuiltinNote {
  bool problem;  // a line left out (else a value changed)
  std::int64_t line;
  const char* reason;
};

extern const BuiltinRow builtin_rows[];
extern const std::size_t builtin_rows_size;
extern const BuiltinNote builtin_notes[];
extern const std::size_t builtin_notes_size;

}  // namespace shower::detail
