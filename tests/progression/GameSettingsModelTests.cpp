/*
 * Checks when the on/off settings are saved and how stored text is turned back into switches. One
 * suite starts from a fixed text, makes a single change and inspects the store from inside the
 * event handler, where the new text must already be flushed. The other loads texts with numbers,
 * strings, null and absent members, and expects neither an error nor a write.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "progression/GameSettingsModel.h"
#include "progression/ModelsTestSupport.h"

namespace progression {
namespace {

// One call on the model and the whole text it must leave behind; the text covers all three
// switches because a change saves them together.
struct SwitchChangeCase {
    std::string Name;
    std::function<void(GameSettingsModel&)> Change;
    std::string StoredText;

    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the
    // object's bytes.
    friend void PrintTo(const SwitchChangeCase& c, std::ostream* os) { *os << c.Name; }
};

class SwitchChangeTest : public testing::ModelsTest, public ::testing::WithParamInterface<SwitchChangeCase> {};

constexpr const char* SoundOnMusicOff = R"({"SoundEnabled":true,"MusicEnabled":false,"VibroEnabled":true})";

TEST_P(SwitchChangeTest, SavesBeforeRaisingTheEventEvenWithoutAChange) {
    const auto& param = GetParam();
    StoreText("GameSettingsModel", SoundOnMusicOff);

    Session([&](engine::PreferenceStore& store) {
        GameSettingsModel settings;
        settings.Load();
        // Whatever the change writes must reach the store, even the same text.
        store.DeleteKey("GameSettingsModel");
        // The expectations below sit in a handler, so a handler that never ran would pass
        // unnoticed; the count rules that out.
        int raised = 0;
        settings.SettingsUpdatedEvent.Subscribe([&] {
            ++raised;
            EXPECT_EQ(store.GetString("GameSettingsModel"), param.StoredText);
            EXPECT_FALSE(store.HasUnsavedChanges()) << "flushed before the event";
        });

        param.Change(settings);

        EXPECT_EQ(raised, 1);
    });

    EXPECT_EQ(StoredText("GameSettingsModel"), param.StoredText);
}

// Two cases set the value already held, the others flip a switch. The names become part of the
// test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchChangeTest,
    ::testing::Values(
        SwitchChangeCase{"MusicOffWhileOff", [](GameSettingsModel& settings) { settings.ChangeMusic(false); },
                         SoundOnMusicOff},
        SwitchChangeCase{"MusicOn", [](GameSettingsModel& settings) { settings.ChangeMusic(true); },
                         R"({"SoundEnabled":true,"MusicEnabled":true,"VibroEnabled":true})"},
        SwitchChangeCase{"SoundOff", [](GameSettingsModel& settings) { settings.ChangeSound(false); },
                         R"({"SoundEnabled":false,"MusicEnabled":false,"VibroEnabled":true})"},
        SwitchChangeCase{"VibroOnWhileOn", [](GameSettingsModel& settings) { settings.ChangeVibro(true); },
                         SoundOnMusicOff},
        SwitchChangeCase{"VibroOff", [](GameSettingsModel& settings) { settings.ChangeVibro(false); },
                         R"({"SoundEnabled":true,"MusicEnabled":false,"VibroEnabled":false})"}),
    [](const auto& info) { return info.param.Name; });

struct StoredSwitchesCase {
    std::string Text;
    bool Sound;
    bool Music;
    bool Vibro;

    friend void PrintTo(const StoredSwitchesCase& c, std::ostream* os) { *os << c.Text; }
};

class StoredSwitchesTest : public testing::ModelsTest, public ::testing::WithParamInterface<StoredSwitchesCase> {};

// `true`, 1 and "1" read as on. 0, 2, null, the string "true" and an absent member read as off.
TEST_P(StoredSwitchesTest, ReadLenientlyAndMissingOnesAreOff) {
    const auto& param = GetParam();
    StoreText("GameSettingsModel", param.Text);

    Session([&](engine::PreferenceStore& store) {
        GameSettingsModel settings;
        settings.Load();
        EXPECT_EQ(settings.SoundEnabled, param.Sound);
        EXPECT_EQ(settings.MusicEnabled, param.Music);
        EXPECT_EQ(settings.VibroEnabled, param.Vibro);
        // A text such as `{"SoundEnabled":1}` keeps its form after loading; it is not rewritten as
        // `true`.
        EXPECT_EQ(store.GetString("GameSettingsModel"), param.Text) << "loading writes nothing";
    });
    // A value that is not understood turns the switch off without logging an error.
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Switches, StoredSwitchesTest,
    ::testing::Values(StoredSwitchesCase{R"({"SoundEnabled":1})", true, false, false},
                      StoredSwitchesCase{R"({"SoundEnabled":"1","MusicEnabled":true,"VibroEnabled":0})", true, true,
                                         false},
                      StoredSwitchesCase{R"({"SoundEnabled":"true","MusicEnabled":2,"VibroEnabled":null})", false,
                                         false, false},
                      StoredSwitchesCase{R"({"SoundEnabled":false,"MusicEnabled":false,"VibroEnabled":true})", false,
                                         false, true},
                      StoredSwitchesCase{"{}", false, false, false}));

}  // namespace
}  // namespace progression
