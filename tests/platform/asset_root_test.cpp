/*
 * Checks the search for the asset folder against real folders in a temporary tree. The search
 * takes an optional override, an optional project folder and the executable folder, and tries them
 * in that order. A folder counts when it holds the marker font as a file; if none does, the
 * executable folder itself comes back.
 */
#include "engine/platform/asset_root.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using engine::platform::find_asset_root;
using engine::platform::has_asset_marker;

class AssetRoot : public ::testing::Test {
 protected:
  // Makes a folder that passes the marker check by writing the font file below it.
  fs::path mark(const fs::path& rel) {
    const fs::path dir = root_ / rel;
    vq_test::write_text(dir / "assets" / "fonts" / "DejaVuSans.ttf", "font");
    return dir;
  }
  fs::path dir(const fs::path& rel) {
    fs::create_directories(root_ / rel);
    return root_ / rel;
  }

  vq_test::TempDir temp_;
  // Must stay below temp_: members are initialised in the order of their declaration, and this one
  // reads temp_.
  const fs::path root_ = temp_.path();
};

TEST_F(AssetRoot, OverrideWinsOverProjectFolder) {
  const fs::path a = mark("a");
  const fs::path b = mark("b");
  EXPECT_EQ(find_asset_root({a.string(), b.string(), dir("exe")}), a);
  EXPECT_EQ(find_asset_root({std::nullopt, b.string(), dir("exe")}), b);
}

TEST_F(AssetRoot, VariableWithoutMarkerIsSkipped) {
  const fs::path b = mark("b");
  EXPECT_EQ(find_asset_root({dir("empty").string(), b.string(), dir("exe")}), b);
}

TEST_F(AssetRoot, EmptyVariableIsTheCurrentFolder) {
  const fs::path here = mark("cwd");
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process, so it is put back below for the tests that
  // follow.
  fs::current_path(here);
  EXPECT_EQ(find_asset_root({std::string(), std::nullopt, root_ / "exe"}), fs::path());
  fs::current_path(before);
}

TEST_F(AssetRoot, ExecutableUpToThreeFoldersBelowFindsIt) {
  const fs::path top = mark("top");
  EXPECT_EQ(find_asset_root({std::nullopt, std::nullopt, top}), top);
  EXPECT_EQ(find_asset_root({std::nullopt, std::nullopt, dir("top/1/2/3")}), top);
  const fs::path deep = dir("top/1/2/3/4");
  // From top/1/2/3 three steps up reach top. From top/1/2/3/4 it would take four, so the search
  // gives up and returns its starting folder.
  EXPECT_EQ(find_asset_root({std::nullopt, std::nullopt, deep}), deep);
}

TEST_F(AssetRoot, BundleResourcesBesideTheExecutableFolder) {
  const fs::path resources = mark("App/Contents/Resources");
  EXPECT_EQ(find_asset_root({std::nullopt, std::nullopt, dir("App/Contents/MacOS")}), resources);
}

TEST_F(AssetRoot, FolderNamedLikeTheFontDoesNotCount) {
  fs::create_directories(root_ / "x" / "assets" / "fonts" / "DejaVuSans.ttf");
  EXPECT_FALSE(has_asset_marker(root_ / "x"));
  const fs::path exe = dir("x/bin");
  // The override and the parent of x/bin are the same folder x, so both ways to it must refuse the
  // marker that is a directory.
  EXPECT_EQ(find_asset_root({(root_ / "x").string(), std::nullopt, exe}), exe);
}

TEST_F(AssetRoot, NoMarkerGivesTheExecutableFolder) {
  EXPECT_EQ(find_asset_root({std::nullopt, std::nullopt, fs::path("/")}), fs::path("/"));
  EXPECT_EQ(find_asset_root({std::nullopt, std::nullopt, fs::path(".")}), fs::path("."));
  EXPECT_FALSE(engine::platform::exe_dir().empty());
}

}  // namespace
