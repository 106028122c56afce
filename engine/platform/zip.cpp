/*
 * Reads ZIP archives through libzip and turns entry names into relative paths. An opened archive
 * owns the libzip handle; its entries are addressed by index, which `find` obtains from a name.
 * `open_entry` hands out a reader that streams from the archive, so the archive must stay alive
 * while reading, and `read_entry` drives such a reader to the end. The archive calls return names
 * as stored; a caller that extracts must pass them through `safe_entry_path`, which works on the
 * text alone.
 */
#include "engine/platform/zip.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace engine::platform {

namespace {
zip_t* za(void* p) {
  return static_cast<zip_t*>(p);
}
zip_file_t* zf(void* p) {
  return static_cast<zip_file_t*>(p);
}

Error zip_error_text(zip_error_t* error) {
  return Error{zip_error_strerror(error)};
}

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast matters: std::toupper is undefined for negative values, which bytes above 0x7F would
  // be where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool is_device_name(std::string_view component) {
  // Windows resolves "NUL.txt" and "nul .txt" to the device too: compare the part before the
  // first dot, trailing blanks removed.
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const std::string name = upper(stem);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kPlain.begin(), kPlain.end(), name) != kPlain.end()) return true;
  if (!name.starts_with("COM") && !name.starts_with("LPT")) return false;
  // "COM1" leaves "1" and matches; "COM10" leaves two digits and is an ordinary name. The
  // superscript digits are two bytes each in UTF-8, so they are compared as strings.
  const std::string_view digit = std::string_view(name).substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}
}  // namespace

// The source is left with null, so its destructor does not close the file a second time.
ZipEntryReader::ZipEntryReader(ZipEntryReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)) {}

ZipEntryReader::~ZipEntryReader() {
  if (file_ != nullptr) zip_fclose(zf(file_));
}

Result<std::size_t> ZipEntryReader::read(std::span<std::uint8_t> out) {
  // The CRC can only be compared once the end is reached, so data from earlier reads is
  // unconfirmed until a read returns 0.
  const zip_int64_t n = zip_fread(zf(file_), out.data(), out.size());
  if (n < 0) {
    zip_error_t* error = zip_file_get_error(zf(file_));
    // The callers show this text; say plainly what a damaged entry means.
    if (zip_error_code_zip(error) == ZIP_ER_CRC) return Error{"Invalid checksum"};
    return zip_error_text(error);
  }
  return static_cast<std::size_t>(n);
}

Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text is copied into the Error before zip_error_fini releases what it may point to.
    Error out = zip_error_text(&error);
    zip_error_fini(&error);
    return out;
  }
  return ZipArchive(archive);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)) {}

ZipArchive::~ZipArchive() {
  // Discarding closes the archive without writing anything back.
  if (archive_ != nullptr) zip_discard(za(archive_));
}

std::size_t ZipArchive::entry_count() const {
  const zip_int64_t n = zip_get_num_entries(za(archive_), 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

Result<ZipEntryInfo> ZipArchive::entry(std::size_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  // Raw encoding returns the name bytes unconverted; `find` uses the same flag, so a name from
  // here can be looked up there.
  if (zip_stat_index(za(archive_), index, ZIP_FL_ENC_RAW, &st) != 0) {
    return zip_error_text(zip_get_error(za(archive_)));
  }
  ZipEntryInfo info;
  info.name = st.name != nullptr ? st.name : "";
  // libzip flags which fields it filled in; an unflagged size or CRC is reported as 0.
  info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  info.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
  info.is_dir = !info.name.empty() && info.name.back() == '/';
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za(archive_), index, 0, &opsys, &attributes) == 0 &&
      opsys == ZIP_OPSYS_UNIX) {
    // Unix archives keep the mode in the upper 16 bits: 0x81A40000 gives 0x81A4, octal 100644, a
    // regular file with rw-r--r--.
    info.unix_mode = attributes >> 16;
  }
  return info;
}

std::optional<std::size_t> ZipArchive::find(std::string_view exact_name) const {
  // libzip expects a NUL-terminated name, which a string_view does not promise.
  const std::string name(exact_name);
  const zip_int64_t index = zip_name_locate(za(archive_), name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  return static_cast<std::size_t>(index);
}

Result<ZipEntryReader> ZipArchive::open_entry(std::size_t index) {
  zip_file_t* file = zip_fopen_index(za(archive_), index, 0);
  if (file == nullptr) return zip_error_text(zip_get_error(za(archive_)));
  return ZipEntryReader(file);
}

Result<std::string> ZipArchive::read_entry(std::size_t index, std::size_t max_bytes) {
  Result<ZipEntryReader> reader = open_entry(index);
  if (!reader) return reader.error();
  std::string out;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    Result<std::size_t> n = reader->read(chunk);
    if (!n) return n.error();
    // Returning only at the end of the entry means the checksum has been compared by then.
    if (*n == 0) return out;
    // Counts the bytes really unpacked, not the size the archive states, and checks before
    // appending, so `out` never exceeds the limit. An entry of exactly `max_bytes` passes.
    if (out.size() + *n > max_bytes) return Error{"Eintrag zu groß"};
    out.append(reinterpret_cast<const char*>(chunk.data()), *n);
  }
}

std::optional<std::string> safe_entry_path(std::string_view name) {
  static constexpr std::size_t kMaxName = 1024;
  static constexpr std::size_t kMaxComponent = 255;
  if (name.empty() || name.size() > kMaxName || name.front() == '/') return std::nullopt;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '\\' || ch == ':') return std::nullopt;
  }
  // Built in place, with no list of components: the install journal checks millions of names.
  std::string out;
  out.reserve(name.size());
  std::size_t start = 0;
  // With "dir/" the last round starts at the name's size and sees an empty component, which is
  // skipped, giving "dir". The next start lies past the size and ends the loop.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    // Advanced before the checks below, since their `continue` would otherwise repeat the same
    // component.
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (out.empty()) return std::nullopt;
      // Removes the last component: "a/b" becomes "a", and "a", having no slash, becomes empty.
      const std::size_t slash = out.rfind('/');
      out.resize(slash == std::string::npos ? 0 : slash);
      continue;
    }
    // "." and ".." must be handled before this point, or the trailing-dot test would refuse them.
    if (component.size() > kMaxComponent || component.back() == '.' || component.back() == ' ' ||
        is_device_name(component)) {
      return std::nullopt;
    }
    if (!out.empty()) out += '/';
    out += component;
  }
  // Reached by names such as "a/..", which would mean the target folder itself.
  if (out.empty()) return std::nullopt;
  return out;
}

bool is_safe_entry_name(std::string_view name) {
  return safe_entry_path(name).has_value();
}

}  // namespace engine::platform
