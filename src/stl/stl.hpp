#pragma once
// The model folder and its STL files: the folder layout and read-me, one file name per model,
// binary STL as the game writes it, and the import of the user's binary or ASCII files.
// Every file of the import folder may come from anyone, so reading treats it as hostile: sizes
// and counts are checked before anything is allocated, and every failure is a German text.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "designs/assembly.hpp"
#include "designs/catalogue.hpp"
#include "util/vec.hpp"

namespace stl {

// Limits of one import. A binary file of the largest accepted model has 100,000,084 bytes.
inline constexpr std::uint32_t kMaxFileTriangles = 2'000'000;
inline constexpr std::uint64_t kMaxImportTriangles = 4'000'000;
inline constexpr std::uint64_t kMaxFileBytes = 268'435'456;

// data folder / "Modelle", and its "Export" and "Import" folders. Nothing is created.
std::filesystem::path model_folder();
std::filesystem::path export_folder();
std::filesystem::path import_folder();

// The one file name of a model, e.g. "menschen_traeger.stl".
std::string model_file_stem(std::uint8_t faction, std::uint8_t kind);

// The colour of a material slot as three 5-bit channels (red, green, blue).
using Rgb5 = std::array<std::uint8_t, 3>;
Rgb5 slot_colour(std::uint8_t faction, std::uint8_t slot);
// The slot of the faction nearest to a colour; ties go to the lower slot.
std::uint8_t nearest_slot(std::uint8_t faction, Rgb5 colour);

// Creates the export and import folders and writes "LIESMICH.txt" into the model folder.
// Fails with the operating system's text when a folder cannot be made; a read-me that cannot
// be written is no failure.
std::optional<std::string> write_model_readme();
// The read-me's whole text (CRLF line ends, UTF-8).
std::string model_readme_text();

// The header text of an exported model: "Vantorquel {faction} {model name}".
std::string export_header(std::uint8_t faction, std::uint8_t kind);

// One binary STL file: 80-byte header, count, 50 bytes per triangle; file axes have +z up.
std::string encode_binary_stl(std::string_view header, std::uint8_t faction,
                              std::span<const designs::StlTriangle> triangles);

// Vertex 0..2 of the binary record at `record_offset`, in the game's axes. The caller has
// checked that the record lies inside `bytes`.
util::Vec3 read_stl_vertex(std::string_view bytes, std::size_t record_offset, int vertex);

// The triangles of one file with their slots, or the reason it was refused ("Datei zu kurz",
// "zu viele Dreiecke (…)", "Datei unvollständig", "keine Dreiecke gefunden").
struct ParseResult {
  std::vector<designs::StlTriangle> triangles;
  std::string error;  // empty on success
};
ParseResult parse_stl(std::string_view bytes, std::uint8_t faction);

// The entries of `folder` whose extension is "stl" in any letter case, sorted; nothing when
// the folder cannot be listed.
std::optional<std::vector<std::filesystem::path>> list_stl_files(
    const std::filesystem::path& folder);

// Reads every accepted file of the import folder into a table of models and says what was
// imported and what was skipped, and why.
struct ImportResult {
  designs::ModelImports imports;
  std::string status;
};
ImportResult import_stl();
ImportResult import_stl_from(const std::filesystem::path& folder);

}  // namespace stl
