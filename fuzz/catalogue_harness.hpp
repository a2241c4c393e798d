// The catalogue readers against arbitrary bytes: JPL's comet list, the
// Minor Planet Center's one-line elements and CSV, and the recognition of
// the format, fed whatever the fuzzer makes. Whatever the bytes, the reading
// ends; its counts agree with what it reported; entries and problems come in
// the order of their lines, on lines of their own; a file of no known
// format yields no object; every reason is printable text (the bytes of a
// field are escaped); and the same bytes handed over one at a time read the
// same. The bounded line reader is checked against a plain split of the
// text into lines, with a small limit taken from the first byte. Shared by
// the catalogue fuzzer and by the test that replays its corpus.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "shower/catalogue.hpp"
#include "text/text.hpp"

namespace fuzzing {

// The bytes of a text handed over one at a time, as a pipe may.
class OneByteAtATime : public std::streambuf {
 public:
  explicit OneByteAtATime(std::string_view text) : text_(text) {}

 protected:
  int_type underflow() override {
    if (next_ >= text_.size()) return traits_type::eof();
    current_ = text_[next_++];
    setg(&current_, &current_, &current_ + 1);
    return traits_type::to_int_type(current_);
  }

 private:
  std::string_view text_;
  size_t next_ = 0;
  char current_ = 0;
};

// What a reading gave, every bit of it, or the fault found on the way.
struct Reading {
  std::vector<std::string> record;
  std::string fault;
};

inline std::string orbitBits(const shower::ParentOrbit& o) {
  std::string s;
  for (const double x : {o.perihelion_distance, o.eccentricity, o.argument_of_perihelion, o.ascending_node,
                         o.inclination, o.perihelion_time}) {
    s += ' ';
    s += std::to_string(std::bit_cast<uint64_t>(x));
  }
  return s;
}

inline Reading readAll(std::istream& in) {
  Reading r;
  shower::CatalogueReader reader(in, "fuzz");
  std::vector<shower::CatalogueProblem> problems;
  reader.on_problem([&](const shower::CatalogueProblem& p) { problems.push_back(p); });
  std::vector<shower::CatalogueEntry> entries;
  shower::CatalogueEntry e;
  while (reader.next(e)) entries.push_back(e);
  if (reader.next(e)) r.fault = "an entry after the end";
  const auto fault = [&](const std::string& f) {
    if (r.fault.empty()) r.fault = f;
  };
  std::int64_t unreadable = 0;
  for (const shower::CatalogueProblem& p : problems) unreadable += p.unreadable ? 1 : 0;
  if (reader.entries() != static_cast<std::int64_t>(entries.size())) fault("entries() is not the entries read");
  if (reader.unreadable() != unreadable) fault("unreadable() is not the unreadable problems reported");
  if (reader.out_of_range() != static_cast<std::int64_t>(problems.size()) - unreadable) {
    fault("out_of_range() is not the other problems reported");
  }
  const shower::CatalogueFormat format = reader.format();
  if (format == shower::CatalogueFormat::Unknown && !entries.empty()) fault("objects of a file of no known format");
  if (reader.not_a_catalogue() && (!entries.empty() || problems.empty())) {
    fault("a file that is no catalogue, with objects or without its problem");
  }
  std::int64_t last = 0;
  for (const shower::CatalogueEntry& x : entries) {
    if (x.line <= last) fault("entries not in the order of their lines");
    last = x.line;
    for (const shower::CatalogueProblem& p : problems) {
      if (p.line == x.line) fault("an entry and a problem on line " + std::to_string(x.line));
    }
    r.record.push_back(x.name + "@" + std::to_string(x.line) + orbitBits(x.orbit));
  }
  last = 0;
  for (const shower::CatalogueProblem& p : problems) {
    if (p.line < 1 || p.line < last) fault("problems not in the order of their lines");
    last = p.line;
    if (p.reason.empty()) fault("a problem without a reason");
    for (const char c : p.reason) {
      if (c < 32 || c > 126) fault("a reason with an unescaped byte: " + shower::text::escapedBytes(p.reason));
    }
    if (p.file != "fuzz") fault("a problem of another file");
    r.record.push_back(std::to_string(p.line) + (p.unreadable ? " unreadable: " : " outside: ") + p.reason);
  }
  r.record.push_back(shower::catalogue_format_name(format));
  return r;
}

// The lines of a text as the bounded line reader must give them: split at
// each LF, the last line only when something follows the last LF; a line
// holding more than limit bytes, one final CR not counted, too long; one
// final CR dropped.
inline std::vector<std::string> plainLines(std::string_view text, size_t limit) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.size() > limit ? "<too long>" : "=" + line);
    start = end + 1;
  }
  return lines;
}

inline std::vector<std::string> boundedLines(std::istream& in, size_t limit) {
  shower::text::LineReader reader(in, limit);
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    const shower::text::LineReader::Got got = reader.next(line);
    if (got == shower::text::LineReader::Got::End) break;
    lines.push_back(got == shower::text::LineReader::Got::TooLong ? "<too long>" : "=" + line);
  }
  return lines;
}

// The fault the bytes show, or an empty text.
inline std::string checkCatalogue(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::istringstream whole{std::string(text)};
  const Reading a = readAll(whole);
  if (!a.fault.empty()) return a.fault;
  OneByteAtATime bytes(text);
  std::istream trickle(&bytes);
  const Reading b = readAll(trickle);
  if (!b.fault.empty()) return b.fault + " (bytes one at a time)";
  if (a.record != b.record) return "the bytes read one at a time read otherwise";

  const size_t limit = size == 0 ? 1 : data[0] % 32 + 1;
  const std::vector<std::string> expected = plainLines(text, limit);
  std::istringstream whole2{std::string(text)};
  if (boundedLines(whole2, limit) != expected) return "the bounded lines are not the lines of the text";
  OneByteAtATime bytes2(text);
  std::istream trickle2(&bytes2);
  if (boundedLines(trickle2, limit) != expected) return "the bounded lines, one byte at a time, are not the lines";
  return "";
}

}  // namespace fuzzing
