// The comet list of the shared test data (ELEMENTS.COMET, fixed columns):
// name 1-44, q 53-63, e 65-74, i 76-84, omega 86-94, node 96-104, perihelion
// time yyyymmdd.ddddd 106-119.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "records.hpp"
#include "time/time.hpp"

namespace comets {

struct Comet {
  std::string name;
  shower::Orbit EB;  // with the perihelion time in Julian centuries from J2000.0
  int year, month;
  double day;
};

inline std::vector<Comet> read(const std::string& path) {
  std::vector<Comet> out;
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  std::getline(f, line);
  while (std::getline(f, line)) {
    if (line.size() < 119) continue;
    auto num = [&](int from, int len) { return std::stod(line.substr(from - 1, len)); };
    Comet c;
    c.name = line.substr(0, 44);
    const std::string tp = line.substr(105, 14);  // yyyymmdd.ddddd, the year possibly signed
    const size_t point = tp.find('.');
    c.year = std::stoi(tp.substr(0, point - 4));
    c.month = std::stoi(tp.substr(point - 4, 2));
    c.day = std::stod(tp.substr(point - 2));
    c.EB = {num(53, 11), num(65, 10), num(86, 9), num(96, 9), num(76, 9), 0.0};
    double T1 = 0.0;
    shower::DATEJD(c.year, c.month, c.day, T1, c.EB[shower::orb::TPERI]);
    out.push_back(c);
  }
  return out;
}

// Inside the ranges the dialogue accepts.
inline bool acceptable(const shower::Orbit& EB) {
  return EB[0] > 1e-8 && EB[0] < 10.0 && EB[1] >= 0.0 && EB[1] < 10.0 && EB[2] >= 0.0 &&
         EB[2] < 360.0 && EB[3] >= 0.0 && EB[3] < 360.0 && EB[4] >= 0.0 && EB[4] < 180.0;
}

}  // namespace comets
