#include "server/http_message.hpp"

#include <algorithm>
#include <cctype>

namespace shower::server {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value of a parameter name=value or name="value" in a field such as
// Content-Type or Content-Disposition; "" when absent.
std::string parameter(std::string_view field, std::string_view name) {
  std::size_t at = field.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = field.substr(at + 1);
    const std::size_t end = rest.find(';');
    std::string_view item = trim(rest.substr(0, end));
    const std::size_t eq = item.find('=');
    if (eq != std::string_view::npos && same_name(trim(item.substr(0, eq)), name)) {
      std::string_view value = trim(item.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
    at = end == std::string_view::npos ? end : at + 1 + end;
  }
  return "";
}

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return "";
}

bool HttpRequest::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return same_name(h.first, name); });
}

bool HttpRequest::is_multipart() const {
  const std::string type = header("Content-Type");
  return type.size() >= 19 &&
         same_name(std::string_view(type).substr(0, 19), "multipart/form-data");
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '%' && k + 2 < text.size() && hex_digit(text[k + 1]) >= 0 &&
        hex_digit(text[k + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[k + 1]) * 16 + hex_digit(text[k + 2]));
      k += 2;
    } else if (c == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

HeaderList parse_query(std::string_view query) {
  HeaderList out;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    if (!item.empty()) {
      const std::size_t eq = item.find('=');
      out.emplace_back(
          percent_decode(item.substr(0, eq), true),
          eq == std::string_view::npos ? "" : percent_decode(item.substr(eq + 1), true));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

bool parse_multipart(std::string_view content_type, std::string_view body, Body& into) {
  const std::string boundary = parameter(content_type, "boundary");
  if (boundary.empty() || boundary.size() > 200) return false;
  const std::string dash = "--" + boundary;
  // The first delimiter may stand at the very beginning or after a preamble.
  std::size_t at = body.rfind(dash, 0) == 0 ? 0 : body.find("\r\n" + dash);
  if (at == std::string_view::npos) return false;
  at += at == 0 ? dash.size() : dash.size() + 2;
  const std::string delimiter = "\r\n" + dash;
  for (;;) {
    if (body.substr(at, 2) == "--") return true;  // the closing delimiter
    if (body.substr(at, 2) != "\r\n") return false;
    at += 2;
    const std::size_t head_end = body.find("\r\n\r\n", at);
    if (head_end == std::string_view::npos) return false;
    Body::Part part;
    std::string_view head = body.substr(at, head_end - at);
    while (!head.empty()) {
      const std::size_t eol = head.find("\r\n");
      const std::string_view line = head.substr(0, eol);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return false;
      const std::string_view name = trim(line.substr(0, colon)),
                             value = trim(line.substr(colon + 1));
      if (same_name(name, "Content-Disposition")) {
        part.name = parameter(value, "name");
        part.filename = parameter(value, "filename");
      } else if (same_name(name, "Content-Type")) {
        part.content_type = std::string(value);
      }
      if (eol == std::string_view::npos) break;
      head.remove_prefix(eol + 2);
    }
    const std::size_t content = head_end + 4;
    const std::size_t end = body.find(delimiter, content);
    if (end == std::string_view::npos) return false;
    part.content = std::string(body.substr(content, end - content));
    into.size += part.content.size();
    into.parts.push_back(std::move(part));
    at = end + delimiter.size();
  }
}

}  // namespace shower::server
