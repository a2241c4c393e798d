// Catalogues compressed with gzip (MPCORB.DAT.gz is how the Minor Planet
// Center distributes its orbits): a stream whose first two bytes are gzip's
// magic number, 1f 8b (RFC 1952, section 2.3.1), is read through zlib's
// inflate a piece at a time, so that the lines of a file of any size pass
// through two fixed buffers of 64 KiB and zlib's 32 KiB window; a gzip bomb
// is read like any other endless line, bounded by the line limit.
#pragma once

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

namespace shower::catalogue {

// The bytes of src, decompressed when they begin with gzip's magic number
// (every member of the stream in turn: `cat a.gz b.gz` is one stream of
// both), passed through unchanged otherwise. Data that is damaged, or ends
// before the end of its member, makes the reading fail: underflow throws, so
// that the istream over this buffer turns bad (its partial last line is not
// taken), and error() says what went wrong.
class GzipBuffer : public std::streambuf {
 public:
  // src must outlive the buffer, and nothing of it may have been taken.
  explicit GzipBuffer(std::streambuf& src);
  ~GzipBuffer() override;
  GzipBuffer(const GzipBuffer&) = delete;
  GzipBuffer& operator=(const GzipBuffer&) = delete;

  // Empty while the data read well; otherwise what is wrong with it.
  const std::string& error() const { return error_; }

 protected:
  int_type underflow() override;

 private:
  struct State;
  [[noreturn]] void fail(std::string what);
  bool refill();  // more input from src; false at its end
  void begin();   // looks at the first bytes: gzip or not

  std::streambuf* src_;
  std::unique_ptr<State> z_;
  std::unique_ptr<char[]> in_, out_;
  bool begun_ = false;
  bool gzip_ = false;        // the bytes are gzip's (otherwise passed through)
  bool memberOpen_ = false;  // inside a member, its end not met yet
  bool ended_ = false;       // src is read to its end, every member whole
  bool given_ = false;       // some decompressed bytes have been given out
  std::string error_;
};

// The stream to read: in itself, or, when its first byte is gzip's first
// (0x1f, which begins no text), the bytes of in through a GzipBuffer, which
// the holder keeps with its istream. Only that byte is looked at without
// being taken: a std::streambuf can give back no more than one.
struct GzipInput {
  std::unique_ptr<GzipBuffer> buffer;
  std::unique_ptr<std::istream> stream;
};
std::istream& openMaybeGzip(std::istream& in, GzipInput& holder);

}  // namespace shower::catalogue
