// The list of meteor-shower solutions built into the library: the snapshot
// data/streamfulldata.csv, read at build time by tools/embed_showers (the
// library's own reader) into rows of values, made into the list on first use
// without any parsing.
#include <string>

#include "showers/builtin_rows.hpp"
#include "shower/showers.hpp"

namespace shower {

const ShowerList& builtin_shower_list() {
  // A static local is initialised once, the other threads waiting for it.
  static const ShowerList list = [] {
    using namespace detail;
    ShowerList l;
    l.source = "built-in";
    l.solutions.reserve(builtin_rows_size);
    for (std::size_t k = 0; k < builtin_rows_size; ++k) {
      const BuiltinRow& r = builtin_rows[k];
      const auto value = [&](int v) {
        return (r.present >> v) & 1u ? std::optional<double>(r.values[v]) : std::nullopt;
      };
      ShowerSolution s;
      s.line = r.line;
      s.lp = r.lp;
      s.iau_no = r.iau_no;
      s.ad_no = r.ad_no;
      s.code = builtin_texts + r.code;
      s.name = builtin_texts + r.name;
      s.activity = builtin_texts + r.activity;
      s.status = r.status;
      s.solar_longitude = value(B_LASUN);
      s.alpha = value(B_RA);
      s.delta = value(B_DE);
      s.drift_alpha = value(B_DRA);
      s.drift_delta = value(B_DDE);
      s.vg = value(B_VG);
      s.a = value(B_A);
      s.q = value(B_Q);
      s.e = value(B_E);
      s.peri = value(B_PERI);
      s.node = value(B_NODE);
      s.incl = value(B_INC);
      if ((r.present >> B_VALUES) & 1u) s.members = r.members;
      s.parent = builtin_texts + r.parent;
      l.solutions.push_back(std::move(s));
    }
    for (std::size_t k = 0; k < builtin_notes_size; ++k) {
      const BuiltinNote& n = builtin_notes[k];
      (n.problem ? l.problems : l.notes).push_back({l.source, n.line, builtin_texts + n.reason});
    }
    l.index();
    return l;
  }();
  return list;
}

const char* builtin_shower_list_origin() {
  return "the IAU Meteor Data Center's full list of shower solutions (streamfulldata), 1,783 solutions, "
         "the newest IAU number 1131; the copy kept in the repository wmpg/WesternMeteorPyLib, "
         "wmpl/share/streamfulldata.csv, at commit 9fe521a; of 2021 or later (its newest solutions are of 2021)";
}

}  // namespace shower
