// The sprites the game ships (assets/sprites, written by tools/sprites/make_sprites.py): an icon
// for every skin of the built-in configuration and the lobby's pictures, each a square PNG the
// resources load.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/JsonConventions.h"
#include "config/SkinConfig.h"
#include "engine/core/Resources.h"

namespace config::testing {
namespace {

constexpr int SpriteSize = 256;

SkinCollectionConfig BuiltInSkins() {
    const std::string file = std::string(OVANDREL_ASSETS_DIR) + "/texts/config.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::ostringstream text;
    text << in.rdbuf();
    const Json answer = JsonConventions::Parse(text.str());
    for (const auto& [key, entry] : answer.at("data").items()) {
        if (entry.at("ident") == "skins") {
            return JsonConventions::Deserialize<SkinCollectionConfig>(entry.at("data").get<std::string>());
        }
    }
    throw std::runtime_error("no skins document in " + file);
}

void ExpectSquareSprite(engine::Resources& resources, const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(resources.HasSprite(name)) << "missing sprites/" << name << ".png";
    const engine::Sprite sprite = resources.LoadSprite(name);
    EXPECT_EQ(sprite.Width, SpriteSize);
    EXPECT_EQ(sprite.Height, SpriteSize);
}

TEST(BuiltInSpritesTest, EverySkinIconAndLobbySpriteLoadsAtItsSize) {
    engine::Resources resources(OVANDREL_ASSETS_DIR);

    const SkinCollectionConfig skins = BuiltInSkins();
    ASSERT_TRUE(skins.Skins.has_value());
    for (const auto& skin : *skins.Skins) ExpectSquareSprite(resources, skin.IconName.value_or(""));

    // The lobby's pictures, as assets/README.md lists them.
    for (const std::string name : {"button", "chest_closed", "chest_open_coins", "chest_open_skin", "coin", "gift_box",
                                   "key", "key_empty", "lock", "skin_closed"}) {
        ExpectSquareSprite(resources, name);
    }
}

}  // namespace
}  // namespace config::testing
