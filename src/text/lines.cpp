// Lines of a bounded length: a catalogue of one endless line (/dev/zero, a
// file without line ends) is read in constant memory, its line refused as
// soon as it passes the limit.
#include "text/text.hpp"

namespace shower::text {

namespace {
constexpr std::streamsize CHUNK = 64 * 1024;  // bytes read at a time
}

LineReader::LineReader(std::istream& in, std::size_t limit)
    : in_(&in), limit_(limit), chunk_(static_cast<size_t>(CHUNK)) {}

LineReader::Got LineReader::next(std::string& line) {
  line.clear();
  std::istream& in = *in_;
  // The rest of a line too long: read to its end and dropped.
  while (skipping_) {
    if (stopped()) return Got::End;
    in.getline(chunk_.data(), CHUNK);
    if (in.bad()) return Got::End;
    if (in.fail() && !in.eof()) {
      in.clear();  // the piece was full: the line goes on
      continue;
    }
    skipping_ = false;
    if (in.eof()) return Got::End;
  }
  bool begun = false;  // something of the line was read (a line end, at least)
  for (;;) {
    if (stopped()) return Got::End;
    in.getline(chunk_.data(), CHUNK);
    if (in.bad()) return Got::End;
    const std::streamsize extracted = in.gcount();
    bool ended = true;  // the line is complete: its line end was read, or the input ended
    std::size_t stored = static_cast<std::size_t>(extracted);
    if (in.fail() && !in.eof()) {
      in.clear();  // the piece was full, without a line end
      ended = false;
    } else if (in.eof()) {
      if (extracted == 0 && !begun) return Got::End;
    } else {
      stored -= 1;  // the line end is counted in gcount, not stored
    }
    begun = true;
    // Longer than the limit: limit + 1 bytes are allowed only when the last
    // one is the CR of a CR LF line end.
    const std::size_t total = line.size() + stored;
    const char last = stored > 0 ? chunk_[stored - 1] : (line.empty() ? '\0' : line.back());
    if (total > limit_ + 1 || (ended && total == limit_ + 1 && last != '\r')) {
      line.clear();
      skipping_ = !ended;
      return Got::TooLong;
    }
    line.append(chunk_.data(), stored);
    if (ended) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Got::Line;
    }
  }
}

}  // namespace shower::text
