/*
 * Registers a global environment during static initialisation, before the test run starts, so that
 * its `SetUp` describes the product ahead of the first test. The test then checks the returned
 * description and what the engine reports from it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Product.h"

namespace app {
namespace {

/// The game's tests run as the game does: with the product described before anything starts.
class DescribedGame : public ::testing::Environment {
public:
    void SetUp() override { DescribeProduct(); }
};
[[maybe_unused]] ::testing::Environment* const describedGame = ::testing::AddGlobalTestEnvironment(new DescribedGame);

TEST(Product, TellsTheEngineWhatTheGameIs) {
    const engine::ProductDescription product = Product();
    EXPECT_EQ(product.Name, "Ovandrel");
    EXPECT_EQ(product.DataFolderVariable, "OVANDREL_DATA_DIR");
    EXPECT_EQ(product.DataFolderName, "ovandrel");
    EXPECT_EQ(product.AssetsVariable, "OVANDREL_ASSETS_DIR");
    EXPECT_TRUE(std::filesystem::exists(product.AssetsFolder / "scenes" / "Bootstrap.json")) << product.AssetsFolder;
    unsigned major = 0, minor = 0, patch = 0;
    char end = 0;
    // The trailing %c catches leftovers: 1.2.3 converts 3 items, 1.2.3-beta 4 and 1.2 only 2.
    EXPECT_EQ(std::sscanf(product.Version.c_str(), "%u.%u.%u%c", &major, &minor, &patch, &end), 3) << product.Version;

    EXPECT_EQ(engine::ApplicationInfo::ProductName(), "Ovandrel");
    EXPECT_EQ(engine::ApplicationInfo::Version(), product.Version);
}

}  // namespace
}  // namespace app
