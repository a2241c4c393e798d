// The list of meteor-shower solutions built into the library: the snapshot
// data/streamfulldata.csv, its bytes generated into the library by
// cmake/embed_showers.cmake, read once on first use.
#include <cstddef>
#include <sstream>
#include <string>

#include "shower/showers.hpp"

namespace shower {

namespace detail {
extern const unsigned char builtin_shower_list_text[];
extern const std::size_t builtin_shower_list_size;
}  // namespace detail

const ShowerList& builtin_shower_list() {
  // A static local is initialised once, the other threads waiting for it.
  static const ShowerList list = [] {
    std::istringstream in(std::string(reinterpret_cast<const char*>(detail::builtin_shower_list_text),
                                      detail::builtin_shower_list_size));
    ShowerList l = read_shower_list(in, "built-in");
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
