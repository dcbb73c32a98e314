/*
 * Builds the product description from fixed names and two macros, without which compilation stops,
 * and hands it to the engine.
 */
#include "app/Product.h"

#ifndef OVANDREL_VERSION
#error "OVANDREL_VERSION must be defined by the build"
#endif
#ifndef OVANDREL_ASSETS_DIR
#error "OVANDREL_ASSETS_DIR must be defined by the build"
#endif

namespace app {

engine::ProductDescription Product() {
    engine::ProductDescription product;
    product.Name = "Ovandrel";
    product.Version = OVANDREL_VERSION;
    product.DataFolderName = "ovandrel";
    product.DataFolderVariable = "OVANDREL_DATA_DIR";
    // This quoted text names an environment variable; the macro of the same spelling gives the
    // folder below.
    product.AssetsVariable = "OVANDREL_ASSETS_DIR";
    product.AssetsFolder = OVANDREL_ASSETS_DIR;
    return product;
}

void DescribeProduct() { engine::ApplicationInfo::Describe(Product()); }

}  // namespace app
