#include "server/json_object.hpp"

#include <vector>

#include <nlohmann/json.hpp>

namespace shower::server {

namespace {

using json = nlohmann::json;

// The text of every number of a JSON text, in order. Outside strings a
// number is the only token that begins with a digit or a minus sign, and it
// runs as far as digits, signs, points and exponent letters go. (The JSON
// library hands over the text of fractional numbers only; an integer's text
// matters too, "-0" being a different value from "0".)
std::vector<std::string_view> number_texts(std::string_view text) {
  std::vector<std::string_view> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t begin = i;
      while (i < text.size() && std::string_view("0123456789+-.eE").find(text[i]) != std::string_view::npos) ++i;
      numbers.push_back(text.substr(begin, i - begin));
    } else {
      ++i;
    }
  }
  return numbers;
}

// Collects the members of the outermost object; anything nested is only
// counted through, its member marked as composite.
class ObjectReader : public nlohmann::json_sax<json> {
 public:
  explicit ObjectReader(std::vector<std::string_view> numbers) : numbers_(std::move(numbers)) {}

  std::map<std::string, JsonMember> members;
  std::string failure;

  bool null() override { return value(JsonMember::Kind::Null, "null"); }
  bool boolean(bool v) override { return value(JsonMember::Kind::Boolean, v ? "true" : "false"); }
  bool number_integer(number_integer_t) override { return number(); }
  bool number_unsigned(number_unsigned_t) override { return number(); }
  bool number_float(number_float_t, const string_t&) override { return number(); }
  bool string(string_t& v) override { return value(JsonMember::Kind::String, v); }
  bool binary(binary_t&) override { return value(JsonMember::Kind::Composite, ""); }
  bool start_object(std::size_t) override { return open(false); }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ != 1) return true;
    if (members.count(k) != 0) {
      failure = "the member \"" + k + "\" is given twice";
      return false;
    }
    key_ = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    failure = std::string("the body is not valid JSON: ") + e.what();
    return false;
  }

 private:
  bool open(bool array) {
    if (depth_ == 0 && array) {
      failure = "the body must be one JSON object, not an array";
      return false;
    }
    if (depth_ == 1) members[key_] = {JsonMember::Kind::Composite, ""};
    ++depth_;
    return true;
  }
  bool value(JsonMember::Kind kind, std::string text) {
    if (depth_ == 0) {
      failure = "the body must be one JSON object, not a single value";
      return false;
    }
    if (depth_ == 1) members[key_] = {kind, std::move(text)};
    return true;
  }

  bool number() {
    // The parser meets the numbers in the order of the text.
    std::string text = next_number_ < numbers_.size() ? std::string(numbers_[next_number_]) : "";
    ++next_number_;
    return value(JsonMember::Kind::Number, std::move(text));
  }

  std::vector<std::string_view> numbers_;
  std::size_t next_number_ = 0;
  int depth_ = 0;
  std::string key_;
};

}  // namespace

std::map<std::string, JsonMember> parse_json_object(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    throw BadRequest("the body is empty: a JSON object is expected");
  }
  ObjectReader reader(number_texts(text));
  // Strict: nothing but white space may follow the object.
  if (!json::sax_parse(text, &reader, json::input_format_t::json, true)) {
    throw BadRequest(reader.failure.empty() ? "the body is not one JSON object" : reader.failure);
  }
  return std::move(reader.members);
}

const char* kind_name(JsonMember::Kind kind) {
  switch (kind) {
    case JsonMember::Kind::Null: return "null";
    case JsonMember::Kind::Boolean: return "true or false";
    case JsonMember::Kind::Number: return "a number";
    case JsonMember::Kind::String: return "a string";
    case JsonMember::Kind::Composite: return "an array or object";
  }
  return "a value";
}

}  // namespace shower::server
