// The body of a POST /api/predict: one flat JSON object whose members are
// options of the command line. Numbers keep the text they were written with,
// so that they are read exactly as the command line reads the same text
// given as an option's value.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace shower::server {

struct JsonMember {
  enum class Kind { Null, Boolean, Number, String, Composite };
  Kind kind = Kind::Null;
  std::string text;  // a number as written, a string's value, "true"/"false"
};

// A request that cannot be taken: its message names what is wrong.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The members of a JSON object, by name. Throws BadRequest when the text is
// not JSON, not one object, or names a member twice; a member whose value is
// an array or an object is kept as Kind::Composite.
std::map<std::string, JsonMember> parse_json_object(std::string_view text);

// The kind in words: "null", "true or false", "a number", "a string", "an
// array or object".
const char* kind_name(JsonMember::Kind kind);

}  // namespace shower::server
