/*
 * Checks how the font file of the interface is chosen. ChooseUiFontFile is given fontconfig's
 * answer and a fallback path, so its cases run on files in a temporary folder, while
 * FindUiFontFile is run against the machine itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/sdl/GuiFont.h"
#include "support/TempFolder.h"

namespace engine::sdl {
namespace {

TEST(GuiFont, TakesFontconfigsDejaVuElseTheDebianPathElseNamesThePackage) {
    testsupport::TempFolder folder;
    // The contents are no real font, so the choice can rest only on the file name and on a regular
    // file being there.
    const auto fontconfigs = folder.Write("fc/DejaVuSans.ttf", "ttf");
    const auto debians = folder.Write("debian/DejaVuSans.ttf", "ttf");
    const auto other = folder.Write("fc/LiberationSans.ttf", "ttf");
    const auto missing = folder.Path() / "none/DejaVuSans.ttf";

    EXPECT_EQ(ChooseUiFontFile(fontconfigs.string(), debians), fontconfigs);
    EXPECT_EQ(ChooseUiFontFile(other.string(), debians), debians) << "another typeface is not DejaVu Sans";
    EXPECT_EQ(ChooseUiFontFile("", debians), debians) << "no fontconfig";
    EXPECT_EQ(ChooseUiFontFile(missing.string(), debians), debians);
    EXPECT_EQ(ChooseUiFontFile((folder.Path() / "fc").string(), debians), debians) << "a folder is no font";
    try {
        // With neither candidate usable it has to throw, and the message must name the package to
        // install.
        ChooseUiFontFile(other.string(), missing);
        FAIL() << "no font, no error";
    } catch (const FontNotFoundError& error) {
        EXPECT_NE(std::string(error.what()).find("fonts-dejavu-core"), std::string::npos) << error.what();
    }
}

TEST(GuiFont, FindsTheInstalledFont) {
    // The package is a dependency of the project (scripts/install-deps).
    const auto file = FindUiFontFile();
    EXPECT_EQ(file.filename(), "DejaVuSans.ttf");
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

}  // namespace
}  // namespace engine::sdl
