#include "scan/writer.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace shower {

// {fmt}'s "{}" of a double is the shortest text that reads back to the same
// value, in fixed or exponent notation, whichever is shorter.
std::string shortest_number(double x) { return fmt::format("{}", x); }

std::string csv_field(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string s = "\"";
  for (const char c : text) {
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
  return s;
}

std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::separate() {
  if (!first_) out_ += ',';
  first_ = false;
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  out_ += '{';
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_ += '}';
  first_ = false;
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  out_ += '[';
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_ += ']';
  first_ = false;
  return *this;
}

// A key is followed by its value: the value takes no comma of its own. The
// keys are the program's own names, letters, digits and underscores, which
// need no escape.
JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  out_ += '"';
  out_ += name;
  out_ += "\":";
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(double x) {
  if (!std::isfinite(x)) return null();
  separate();
  out_ += shortest_number(x);
  return *this;
}

JsonWriter& JsonWriter::value(const std::optional<double>& x) { return x ? value(*x) : null(); }

JsonWriter& JsonWriter::value(int x) {
  separate();
  out_ += std::to_string(x);
  return *this;
}

JsonWriter& JsonWriter::value(bool x) {
  separate();
  out_ += x ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  out_ += json_string(text);
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

LineBlocks::LineBlocks(std::function<void(std::string_view)> out, std::size_t block)
    : out_(std::move(out)), block_(block) {}

void LineBlocks::hand(std::size_t n) {
  // The block leaves pending_ first, so that a block that out refuses (by
  // throwing) is not handed out again by a later flush.
  const std::string block = pending_.substr(0, n);
  pending_.erase(0, n);
  out_(block);
}

void LineBlocks::add(std::string_view text) {
  while (!text.empty()) {
    if (pending_.size() + text.size() < block_) {
      pending_.append(text);
      return;
    }
    // The bytes of text that end the block: up to its last line end within
    // the block size.
    std::size_t take = std::string_view::npos;
    if (pending_.size() < block_) {
      const std::size_t end = text.substr(0, block_ - pending_.size()).rfind('\n');
      if (end != std::string_view::npos) take = end + 1;
    }
    if (take == std::string_view::npos) {
      // No line end within the block: the whole lines waiting go out alone,
      // or else the line under way is longer than a block and goes out
      // whole, on its own, once its end has come.
      const std::size_t whole = pending_.rfind('\n');
      if (whole != std::string::npos) {
        hand(whole + 1);
        continue;
      }
      const std::size_t end = text.find('\n');
      if (end == std::string_view::npos) {
        pending_.append(text);
        return;
      }
      take = end + 1;
    }
    pending_.append(text.substr(0, take));
    text.remove_prefix(take);
    hand(pending_.size());
  }
}

void LineBlocks::flush() {
  if (!pending_.empty()) hand(pending_.size());
}

}  // namespace shower
