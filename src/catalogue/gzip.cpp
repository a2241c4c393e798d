#include "catalogue/gzip.hpp"

#include <zlib.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace shower::catalogue {

namespace {
constexpr std::size_t CHUNK = 64 * 1024;  // bytes read from src, and given out, at a time
// gzip's magic number, the first two bytes of every member (RFC 1952, 2.3.1).
constexpr unsigned char ID1 = 0x1f, ID2 = 0x8b;
// inflate's windowBits: 15 (the largest window, 32 KiB) + 16 for a gzip
// header and trailer rather than zlib's (zlib.h, inflateInit2).
constexpr int GZIP_WINDOW_BITS = 15 + 16;
}  // namespace

struct GzipBuffer::State {
  z_stream zs{};
  bool initialised = false;
  ~State() {
    if (initialised) inflateEnd(&zs);
  }
};

GzipBuffer::GzipBuffer(std::streambuf& src)
    : src_(&src), z_(std::make_unique<State>()), in_(new char[CHUNK]), out_(new char[CHUNK]) {
  setg(out_.get(), out_.get(), out_.get());
}

GzipBuffer::~GzipBuffer() = default;

void GzipBuffer::fail(std::string what) {
  error_ = std::move(what);
  ended_ = true;
  throw std::runtime_error(error_);
}

bool GzipBuffer::refill() {
  const std::streamsize n = src_->sgetn(in_.get(), static_cast<std::streamsize>(CHUNK));
  z_->zs.next_in = reinterpret_cast<Bytef*>(in_.get());
  z_->zs.avail_in = n > 0 ? static_cast<uInt>(n) : 0;
  return n > 0;
}

void GzipBuffer::begin() {
  begun_ = true;
  if (!refill()) {
    ended_ = true;
    return;
  }
  // A stream of one byte has it alone: more is needed to tell.
  if (z_->zs.avail_in == 1) {
    const int second = src_->sbumpc();
    if (second != traits_type::eof()) {
      in_[1] = static_cast<char>(second);
      z_->zs.avail_in = 2;
    }
  }
  gzip_ = z_->zs.avail_in >= 2 && static_cast<unsigned char>(in_[0]) == ID1 &&
          static_cast<unsigned char>(in_[1]) == ID2;
  if (!gzip_) return;
  if (inflateInit2(&z_->zs, GZIP_WINDOW_BITS) != Z_OK) throw std::bad_alloc();
  z_->initialised = true;
  memberOpen_ = true;
}

GzipBuffer::int_type GzipBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!begun_) begin();
  z_stream& zs = z_->zs;
  if (!gzip_) {
    // Not gzip: what was read to tell, then the rest of src, as it is.
    if (zs.avail_in == 0 && (ended_ || !refill())) {
      ended_ = true;
      return traits_type::eof();
    }
    char* from = reinterpret_cast<char*>(zs.next_in);
    std::memcpy(out_.get(), from, zs.avail_in);
    setg(out_.get(), out_.get(), out_.get() + zs.avail_in);
    zs.avail_in = 0;
    return traits_type::to_int_type(*gptr());
  }
  for (;;) {
    if (ended_) return traits_type::eof();
    if (!memberOpen_) {
      // After a member's end: another member, or the end of the stream.
      if (zs.avail_in == 0 && !refill()) {
        ended_ = true;
        return traits_type::eof();
      }
      if (*zs.next_in == 0) {
        // Zero bytes after the last member (a tape's or a copy's padding to
        // a block) end the data, as gzip(1) takes them; anything after the
        // zeros is no padding.
        for (;;) {
          while (zs.avail_in > 0 && *zs.next_in == 0) {
            ++zs.next_in;
            --zs.avail_in;
          }
          if (zs.avail_in > 0) fail("damaged gzip data (bytes other than zeros in the zero padding after the compressed data)");
          if (!refill()) {
            ended_ = true;
            return traits_type::eof();
          }
        }
      }
      inflateReset(&zs);
      memberOpen_ = true;
    }
    if (zs.avail_in == 0 && !refill()) {
      fail(
          "gzip data cut short: the file ends inside its compressed stream (a download not "
          "completed?)");
    }
    zs.next_out = reinterpret_cast<Bytef*>(out_.get());
    zs.avail_out = static_cast<uInt>(CHUNK);
    const int r = inflate(&zs, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      memberOpen_ = false;
    } else if (r == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      // Z_DATA_ERROR (a bad header, block or check value) or Z_NEED_DICT.
      fail(std::string("damaged gzip data (") + (zs.msg != nullptr ? zs.msg : "not gzip data") +
           ")");
    }
    const std::size_t produced = CHUNK - zs.avail_out;
    if (!given_ && produced >= 2 && static_cast<unsigned char>(out_[0]) == ID1 &&
        static_cast<unsigned char>(out_[1]) == ID2) {
      // A file gzipped twice decompresses to gzip data again, which no
      // catalogue format is: said as it is, rather than as a header that
      // is no catalogue's.
      fail("compressed twice: gzip data inside gzip data (decompress it once with gunzip, then read the result)");
    }
    if (produced > 0) {
      given_ = true;
      setg(out_.get(), out_.get(), out_.get() + produced);
      return traits_type::to_int_type(*gptr());
    }
  }
}

std::istream& openMaybeGzip(std::istream& in, GzipInput& holder) {
  if (in.peek() != ID1) return in;
  holder.buffer = std::make_unique<GzipBuffer>(*in.rdbuf());
  holder.stream = std::make_unique<std::istream>(holder.buffer.get());
  return *holder.stream;
}

}  // namespace shower::catalogue
