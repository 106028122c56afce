/*
 * Compresses and expands headerless DEFLATE data in memory through zlib. Compression runs in one
 * call into a buffer sized in advance, while expansion goes chunk by chunk so that the output
 * limit holds for hostile sizes too. A stream made with a dictionary needs the same dictionary to
 * expand.
 */
#include "engine/platform/deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace engine::platform {

namespace {
// For failures that no input data explains; bad compressed data is reported as an InflateError
// instead.
[[noreturn]] void zlib_broken(const char* what) {
  std::fprintf(stderr, "fatal: zlib %s failed\n", what);
  std::abort();
}
}  // namespace

Bytes deflate_raw(std::span<const std::uint8_t> input, int level,
                  std::span<const std::uint8_t> dictionary) {
  z_stream z{};
  // Negative window bits: a raw stream without header or checksum.
  if (deflateInit2(&z, std::clamp(level, 0, 9), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    zlib_broken("deflateInit2");
  }
  if (!dictionary.empty() &&
      deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
    zlib_broken("deflateSetDictionary");
  }
  // deflateBound() gives the worst-case size for these settings, so a single Z_FINISH call can
  // reach Z_STREAM_END. It has to come after deflateInit2.
  Bytes out(deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) zlib_broken("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Result<Bytes, InflateError> inflate_raw(std::span<const std::uint8_t> input, std::size_t max_output,
                                        std::span<const std::uint8_t> dictionary) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) zlib_broken("inflateInit2");
  // A raw stream takes its dictionary up front: it has no header to ask for one.
  if (!dictionary.empty() &&
      inflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
    inflateEnd(&z);
    return InflateError{InflateError::Kind::Corrupt, "Wörterbuch ungültig"};
  }
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());

  Bytes out;
  std::uint8_t chunk[16384];
  for (;;) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - z.avail_out;
    // Tested before the insert, so out never grows past max_output; output of exactly that size is
    // accepted.
    if (out.size() + produced > max_output) {
      inflateEnd(&z);
      return InflateError{InflateError::Kind::TooLarge, "Daten zu groß"};
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (rc == Z_STREAM_END) break;
    // Cut-off input ends here: once it is used up, inflate() makes no progress and returns
    // Z_BUF_ERROR with nothing produced, usually without a message of its own.
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced > 0)) {
      std::string text = z.msg != nullptr ? z.msg : "unvollständige Daten";
      inflateEnd(&z);
      return InflateError{InflateError::Kind::Corrupt, std::move(text)};
    }
  }
  inflateEnd(&z);
  return out;
}

}  // namespace engine::platform
