/*
 * Writes an archive in one forward pass: each entry's local header and body go straight to the
 * file, while its central directory record collects in memory and follows after the last body,
 * closed by the end record. A running byte offset ties the two together, since each central record
 * has to say where its local header starts. Headers are built in strings through the little-endian
 * helpers, so the host's byte order plays no part. A failed check aborts the whole test process.
 */
#include "support/zip_writer.hpp"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vq_test {

namespace {

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x04034b50 comes out as the bytes 50 4B 03 04.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fatal: zip fixture: %s\n", what);
  std::abort();
}

// Negative window bits give a bare DEFLATE stream without zlib's header and checksum, as ZIP
// entries need it. deflateBound leaves room for the worst case, so a single Z_FINISH call must
// reach the end; the string is then cut to the bytes produced.
std::string raw_deflate(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) fail("deflateInit2");
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) fail("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntrySpec>& entries) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) fail("cannot create the archive");
  std::string central;
  std::uint64_t offset = 0;
  for (const ZipEntrySpec& e : entries) {
    const std::string packed = e.deflate ? raw_deflate(e.data) : std::string();
    const std::string& body = e.deflate ? packed : e.data;
    if (e.data.size() > 0xFFFFFFF0u || offset > 0xFFFFFFF0u) fail("too large for a plain ZIP");
    // The CRC covers the uncompressed data, for deflated entries too.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(e.data.data()), e.data.size()));
    // Both headers get the same altered value, so they still agree with each other and only a
    // check against the data shows the mismatch.
    if (e.bad_crc) crc ^= 0x5A5A5A5Au;
    const std::uint32_t method = e.deflate ? 8 : 0;

    std::string local;
    put32(local, 0x04034b50);
    put16(local, 20);      // version needed
    put16(local, 0x0800);  // names in UTF-8
    put16(local, method);
    put16(local, 0);     // time
    put16(local, 0x21);  // date: 1980-01-01
    put32(local, crc);
    put32(local, static_cast<std::uint32_t>(body.size()));
    put32(local, static_cast<std::uint32_t>(e.data.size()));
    put16(local, static_cast<std::uint32_t>(e.name.size()));
    put16(local, 0);
    local += e.name;
    file.write(local.data(), static_cast<std::streamsize>(local.size()));
    file.write(body.data(), static_cast<std::streamsize>(body.size()));

    put32(central, 0x02014b50);
    put16(central, e.unix_mode != 0 ? (3u << 8) | 20u : 20u);  // made by: Unix or DOS
    put16(central, 20);
    put16(central, 0x0800);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(body.size()));
    put32(central, static_cast<std::uint32_t>(e.data.size()));
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    // The mode belongs in the upper half of the external attributes: 0x81A4 (a regular file,
    // rw-r--r--) becomes 0x81A40000.
    put32(central, e.unix_mode << 16);
    put32(central, static_cast<std::uint32_t>(offset));
    central += e.name;
    // Advanced only after the central record has stored this entry's start. A stored entry "a"
    // with 3 bytes moves it by 30 + 1 + 3 = 34.
    offset += local.size() + body.size();
  }
  // The offset now points just past the last body, where the central directory begins. Without
  // entries this 22-byte record is the whole archive.
  std::string end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint32_t>(entries.size()));
  put16(end, static_cast<std::uint32_t>(entries.size()));
  put32(end, static_cast<std::uint32_t>(central.size()));
  put32(end, static_cast<std::uint32_t>(offset));
  put16(end, 0);
  file.write(central.data(), static_cast<std::streamsize>(central.size()));
  file.write(end.data(), static_cast<std::streamsize>(end.size()));
  // Stream errors stick, so this one check also covers the earlier writes; the destructor would
  // swallow a failed flush.
  if (!file.flush()) fail("cannot write the archive");
}

}  // namespace vq_test
