// Model file names, slot colours, the read-me and the binary files the export writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "settings/test_env.hpp"
#include "stl/stl.hpp"
#include "support/temp_dir.hpp"

namespace {

using designs::StlTriangle;
using util::Vec3;

// Copies the bytes because the 50-byte records put many floats at offsets that are not multiples
// of four, such as 134. The caller must make sure that four bytes are there.
float f32_at(const std::string& bytes, std::size_t at) {
  float v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST(StlNames, FileNamesSpellOutUmlautsAndAreDistinct) {
  // The arguments are faction and kind. Umlauts become two letters and a sharp s becomes "ss", so
  // the names are plain ASCII.
  EXPECT_EQ(stl::model_file_stem(0, 7), "menschen_traeger.stl");
  EXPECT_EQ(stl::model_file_stem(1, 5), "skarrniden_bomber.stl");
  EXPECT_EQ(stl::model_file_stem(2, 13), "guardians_grosswerft.stl");
  EXPECT_EQ(stl::model_file_stem(0, 1), "menschen_aufklaerer.stl");
  EXPECT_EQ(stl::model_file_stem(2, 2), "guardians_abfangjaeger.stl");
  std::set<std::string> names;
  for (std::uint8_t f = 0; f < 3; ++f) {
    for (std::uint8_t k = 0; k < 20; ++k) names.insert(stl::model_file_stem(f, k));
  }
  // Three factions with 20 kinds each make 60 names. A name used twice would shrink the set, and
  // one model's file would then overwrite another's.
  EXPECT_EQ(names.size(), 60u);
}

TEST(StlNames, FoldersLieInTheDataFolderAndAreNotCreated) {
  settings_test::TempAppData appdata;
  EXPECT_EQ(stl::export_folder(), appdata.data_dir() / "Modelle" / "Export");
  EXPECT_EQ(stl::import_folder(), appdata.data_dir() / "Modelle" / "Import");
  // Asking for the paths must leave the disk alone; write_model_readme is what makes the folders.
  EXPECT_FALSE(std::filesystem::exists(appdata.data_dir()));
}

TEST(StlColours, FiveBitFormsAndNearestSlot) {
  struct Row {
    std::uint8_t faction, slot;
    stl::Rgb5 rgb;
  };
  // Each channel has five bits, so it runs from 0 to 31, the range that the colour field of an STL
  // record can hold.
  const Row rows[] = {
      {0, 0, {17, 18, 19}},  {1, 0, {4, 5, 4}},    {2, 0, {19, 17, 15}}, {0, 1, {19, 8, 4}},
      {1, 1, {7, 9, 6}},     {2, 1, {19, 13, 6}},  {1, 2, {2, 2, 2}},    {2, 3, {24, 24, 22}},
      {0, 4, {5, 7, 10}},    {0, 5, {31, 14, 2}},  {1, 5, {5, 31, 14}},  {2, 5, {5, 19, 31}},
      {0, 6, {19, 26, 31}},  {1, 6, {22, 31, 6}},  {2, 6, {19, 30, 31}}, {0, 7, {17, 25, 31}},
      {0, 8, {14, 6, 1}},    {1, 8, {2, 14, 6}},   {2, 8, {2, 9, 14}},   {0, 9, {31, 26, 17}},
      {1, 10, {31, 31, 31}}, {2, 11, {31, 29, 9}}, {0, 12, {31, 3, 3}},  {0, 13, {3, 31, 6}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(stl::slot_colour(r.faction, r.slot), r.rgb) << int{r.faction} << "/" << int{r.slot};
  }
  // No two slots of a faction share a colour, so every slot survives a round trip.
  for (std::uint8_t f = 0; f < 3; ++f) {
    for (std::uint8_t s = 0; s < 14; ++s)
      EXPECT_EQ(stl::nearest_slot(f, stl::slot_colour(f, s)), s);
  }
  // Slot 12 of faction 0 is (31, 3, 3), and the distance is the sum of the squared differences: 0
  // + 9 + 9.
  EXPECT_EQ(stl::nearest_slot(0, {31, 0, 0}), 12);  // distance 18
  // Slot 4 of this faction, (5, 7, 10), is at 25 + 49 + 100 = 174, so slot 2 has to be at least as
  // near to black.
  EXPECT_EQ(stl::nearest_slot(0, {0, 0, 0}), 2);
}

TEST(StlReadme, WrittenWithFoldersExactTextAndCrlf) {
  settings_test::TempAppData appdata;
  // An empty optional means success; on failure it holds the error text.
  ASSERT_EQ(stl::write_model_readme(), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(stl::export_folder()));
  EXPECT_TRUE(std::filesystem::is_directory(stl::import_folder()));
  const std::string text = vq_test::read_text(appdata.data_dir() / "Modelle" / "LIESMICH.txt");
  const std::string expected_head =
      "Vantorquel – eigene Modelle\r\n"
      "\r\n"
      "Export: Einstellungen → IMPORT / EXPORT → MODELLE EXPORTIEREN schreibt alle Modelle nach "
      ".\\Export.\r\n"
      "Import: Bearbeitete oder eigene STL-Dateien nach .\\Import legen und MODELLE IMPORTIEREN "
      "drücken.\r\n"
      "Der Dateiname bestimmt, welches Modell ersetzt wird. Mit \"Eigene Modelle verwenden: "
      "Aus\" gelten wieder die Originale.\r\n"
      "\r\n"
      "Format: STL (binär oder ASCII). 1 Einheit = 1 Spieleinheit, Z zeigt nach oben, der Bug "
      "nach −Y.\r\n"
      "Farben im Attributfeld (VisCAM/SolidView) werden den Materialien zugeordnet, sonst wird "
      "alles Rumpfmaterial.\r\n"
      "Viel zu große oder zu kleine Modelle (z. B. in Millimetern) werden auf die "
      "Originalgröße gebracht.\r\n"
      "Importierte Modelle sind starr: bewegliche Teile und Blinklichter des Originals "
      "entfallen.\r\n"
      "\r\n"
      "Gültige Dateinamen:\r\n"
      "  menschen_bergbauschiff.stl   (Kormoran – Bergbauschiff)\r\n";
  ASSERT_GE(text.size(), expected_head.size());
  EXPECT_EQ(text.substr(0, expected_head.size()), expected_head);
  EXPECT_NE(text.find("  guardians_grosswerft.stl   ("), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      EXPECT_EQ(text[i - 1], '\r');
    }
  }
  // Twelve lines come before the names, blank ones included, and then one line for each of the 60
  // models.
  EXPECT_EQ(lines, 72u);
  EXPECT_EQ(text.back(), '\n');
}

TEST(StlReadme, FolderThatCannotBeMadeFailsWithTheSystemText) {
  settings_test::TempAppData appdata;
  // A plain file takes the folder's name, so making the folder must fail whatever rights the test
  // runs with.
  vq_test::write_text(appdata.data_dir() / "Modelle", "a file where the folder should be");
  const std::optional<std::string> error = stl::write_model_readme();
  ASSERT_TRUE(error.has_value());
  // The wording comes from the system and can differ between machines, so only its presence is
  // checked.
  EXPECT_FALSE(error->empty());
}

TEST(StlEncode, HeaderCountRecordsAxesAndAttribute) {
  const std::vector<StlTriangle> triangles = {
      {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}, 5},
      {{Vec3{2, 3, 4}, Vec3{2, 3, 4}, Vec3{2, 3, 4}}, 0},  // degenerate
  };
  const std::string bytes = stl::encode_binary_stl(stl::export_header(1, 5), 1, triangles);
  // The layout is an 80-byte header, a four-byte count and 50 bytes for each triangle: twelve
  // floats and a two-byte attribute.
  ASSERT_EQ(bytes.size(), 84u + 50u * 2u);
  const std::string header = "Vantorquel Skarrniden Saeurekeim";
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  // The header is filled up with spaces to its full 80 bytes, never with zero bytes.
  EXPECT_EQ(bytes.substr(header.size(), 80 - header.size()), std::string(80 - header.size(), ' '));
  EXPECT_EQ(bytes.substr(0, 80).find('\0'), std::string::npos);
  std::uint32_t count;
  std::memcpy(&count, bytes.data() + 80, 4);
  EXPECT_EQ(count, 2u);

  // Normal of the first triangle: +z in game axes is written as (0, -1, 0).
  EXPECT_EQ(f32_at(bytes, 84 + 0), 0.0f);
  // A game vector (x, y, z) is written as (x, -z, y), for normals and corners alike.
  EXPECT_EQ(f32_at(bytes, 84 + 4), -1.0f);
  EXPECT_EQ(f32_at(bytes, 84 + 8), 0.0f);
  // Second vertex (1, 0, 0) stays; the first record's attribute is faction 1's slot 5.
  EXPECT_EQ(f32_at(bytes, 84 + 24), 1.0f);
  std::uint16_t attribute;
  std::memcpy(&attribute, bytes.data() + 84 + 48, 2);
  // Bit 15 says that a colour is present, followed by five bits each of red, green and blue. Slot
  // 5 of faction 1 is (5, 31, 14), which gives 0x97EE.
  EXPECT_EQ(attribute, 0x8000 | 5 << 10 | 31 << 5 | 14);

  // The degenerate triangle's normal is written 0, -0, 0; its vertex (2, 3, 4) as (2, -4, 3).
  const std::size_t second = 84 + 50;
  EXPECT_FALSE(std::signbit(f32_at(bytes, second)));
  // Negating a zero z gives -0. It compares equal to 0, so only the sign bit can tell the two
  // apart.
  EXPECT_TRUE(std::signbit(f32_at(bytes, second + 4)));
  EXPECT_EQ(f32_at(bytes, second + 4), 0.0f);
  EXPECT_EQ(f32_at(bytes, second + 12), 2.0f);
  EXPECT_EQ(f32_at(bytes, second + 16), -4.0f);
  EXPECT_EQ(f32_at(bytes, second + 20), 3.0f);
  // Takes the offset of the record, not of the corner, and turns the file's axes back into game
  // axes.
  EXPECT_EQ(stl::read_stl_vertex(bytes, second, 1), (Vec3{2, 3, 4}));

  // Without triangles the file is just the header and a count, 84 bytes.
  const std::string aeon = stl::encode_binary_stl(stl::export_header(2, 8), 2, {});
  EXPECT_EQ(aeon.substr(0, 26), "Vantorquel Guardians Aeon ");
  EXPECT_EQ(aeon.size(), 84u);
}

}  // namespace
