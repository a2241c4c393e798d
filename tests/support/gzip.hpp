// gzip data made by the tests themselves (zlib's deflate), for the readers
// of compressed catalogues.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace support {

// One gzip member of the bytes that `more` gives, a piece at a time.
template <typename More>
inline std::string gzipPieces(More more) {
  z_stream zs{};
  // windowBits 15 + 16: a gzip header and trailer (zlib.h, deflateInit2).
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
  std::string out;
  char buf[1 << 16];
  std::string piece;
  bool last = false;
  while (!last) {
    last = !more(piece);
    zs.next_in = reinterpret_cast<Bytef*>(piece.data());
    zs.avail_in = static_cast<uInt>(piece.size());
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buf);
      zs.avail_out = sizeof buf;
      deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf, sizeof buf - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  return out;
}

inline std::string gzipOf(const std::string& text) {
  return gzipPieces([&, given = false](std::string& piece) mutable {
    piece = given ? "" : text;
    given = true;
    return false;
  });
}

}  // namespace support
