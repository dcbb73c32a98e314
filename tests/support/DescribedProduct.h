#pragma once

#include <utility>

#include "engine/core/ApplicationInfo.h"

namespace testsupport {

/// Describes a product to the engine for the life of the object, then puts back the description
/// that was there before.
class DescribedProduct {
public:
    explicit DescribedProduct(engine::ProductDescription product = TestGame())
        : _saved(engine::ApplicationInfo::Description()) {
        engine::ApplicationInfo::Describe(std::move(product));
    }
    ~DescribedProduct() { engine::ApplicationInfo::Describe(std::move(_saved)); }
    DescribedProduct(const DescribedProduct&) = delete;
    DescribedProduct& operator=(const DescribedProduct&) = delete;

    /// A product that is not the game, with every field set.
    static engine::ProductDescription TestGame() {
        engine::ProductDescription product;
        product.Name = "Testgame";
        product.Version = "2.3.4";
        product.DataFolderName = "testgame";
        product.DataFolderVariable = "TESTGAME_DATA_DIR";
        product.AssetsVariable = "TESTGAME_ASSETS_DIR";
        product.AssetsFolder = "/opt/testgame/assets";
        return product;
    }

private:
    engine::ProductDescription _saved;
};

}  // namespace testsupport
