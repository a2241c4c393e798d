// Reading a covariance of the elements from a file: JSON or CSV, the order of
// its rows named in it (an orbit determination lists them in its own order,
// e.g. e, q, tp, node, peri, i).
#include <iterator>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shower/clones.hpp"
#include "text/text.hpp"

namespace shower {

namespace {

constexpr int N = element_count;

std::array<Element, N> orderOf(const std::vector<std::string>& names, const std::string& file) {
  if (names.size() != static_cast<size_t>(N)) {
    throw UncertaintyError(fmt::format("{}: the order names {} elements, not the six q, e, peri, node, incl, tp",
                                       file, names.size()));
  }
  std::array<Element, N> order{};
  for (int k = 0; k < N; ++k) {
    const std::optional<Element> e = element_from_name(text::trim(names[k]));
    if (!e) {
      throw UncertaintyError(fmt::format("{}: {} is no element (q, e, peri or w, node or om, incl or i, tp)", file,
                                         text::quoted(names[k])));
    }
    order[k] = *e;
  }
  return order;
}

OrbitUncertainty fromJson(const std::string& content, const std::string& file) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(content);
  } catch (const nlohmann::json::parse_error& e) {
    throw UncertaintyError(fmt::format("{}: not JSON: {}", file, e.what()));
  }
  if (j.is_object() && j.contains("covariance") && j["covariance"].is_object()) j = j["covariance"];
  if (!j.is_object()) throw UncertaintyError(file + ": the JSON is not an object");
  const char* namesKey = j.contains("labels") ? "labels" : "order";
  const char* rowsKey = j.contains("data") ? "data" : "matrix";
  if (!j.contains(namesKey) || !j[namesKey].is_array()) {
    throw UncertaintyError(file + ": the JSON names no order of the elements (\"order\" or \"labels\")");
  }
  std::vector<std::string> names;
  for (const auto& n : j[namesKey]) {
    if (!n.is_string()) throw UncertaintyError(file + ": the order holds something that is not a name");
    names.push_back(n.get<std::string>());
  }
  const std::array<Element, N> order = orderOf(names, file);
  const auto& rows = j[rowsKey];
  if (!rows.is_array() || rows.size() != static_cast<size_t>(N)) {
    throw UncertaintyError(file + ": the covariance (\"matrix\" or \"data\") is not six rows");
  }
  Matrix6 m{};
  for (int i = 0; i < N; ++i) {
    const auto& row = rows[static_cast<size_t>(i)];
    if (!row.is_array() || row.size() != static_cast<size_t>(N)) {
      throw UncertaintyError(fmt::format("{}: row {} of the covariance is not six numbers", file, i + 1));
    }
    for (int k = 0; k < N; ++k) {
      const auto& x = row[static_cast<size_t>(k)];
      // JPL writes its numbers as strings in some outputs.
      if (x.is_number()) {
        m[i][k] = x.get<double>();
      } else if (x.is_string() && text::decimal(x.get<std::string>())) {
        m[i][k] = *text::decimal(x.get<std::string>());
      } else {
        throw UncertaintyError(fmt::format("{}: row {}, column {} of the covariance is not a number", file, i + 1, k + 1));
      }
    }
  }
  return OrbitUncertainty::from_covariance(m, order);
}

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) out.emplace_back(text::trim(cell));
  if (!line.empty() && line.back() == ',') out.emplace_back();
  return out;
}

OrbitUncertainty fromCsv(const std::string& content, const std::string& file) {
  std::istringstream in(content);
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (text::trim(line).empty()) continue;
    lines.push_back(cells(line));
  }
  if (lines.empty()) throw UncertaintyError(file + ": the file is empty");
  std::vector<std::string> header = lines[0];
  // A first column naming the rows: the header's first cell empty.
  const bool labelled = header.size() == static_cast<size_t>(N + 1) && header[0].empty();
  if (labelled) header.erase(header.begin());
  const std::array<Element, N> order = orderOf(header, file);
  if (lines.size() != static_cast<size_t>(N + 1)) {
    throw UncertaintyError(fmt::format("{}: {} rows of numbers after the header, not six", file, lines.size() - 1));
  }
  Matrix6 m{};
  for (int i = 0; i < N; ++i) {
    std::vector<std::string> row = lines[static_cast<size_t>(i + 1)];
    if (labelled && !row.empty()) {
      const std::optional<Element> e = element_from_name(row[0]);
      if (!e || *e != order[i]) {
        throw UncertaintyError(fmt::format("{}: row {} is named {}, the header puts {} there", file, i + 1,
                                           text::quoted(row[0]), element_name(order[i])));
      }
      row.erase(row.begin());
    }
    if (row.size() != static_cast<size_t>(N)) {
      throw UncertaintyError(fmt::format("{}: row {} holds {} numbers, not six", file, i + 1, row.size()));
    }
    for (int k = 0; k < N; ++k) {
      const std::optional<double> x = text::decimal(row[k]);
      if (!x) {
        throw UncertaintyError(fmt::format("{}: row {}, column {}: {} is not a number", file, i + 1, k + 1,
                                           text::quoted(row[k])));
      }
      m[i][k] = *x;
    }
  }
  return OrbitUncertainty::from_covariance(m, order);
}

}  // namespace

OrbitUncertainty read_covariance(std::istream& in, const std::string& name) {
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t first = content.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && content[first] == '{') return fromJson(content, name);
  return fromCsv(content, name);
}

}  // namespace shower
