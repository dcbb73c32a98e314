/*
 * Drives the lobby's screens from their real templates and checks what the player sees against the
 * models and the preference file. A fixture copies the templates into a temporary folder, opens a
 * store, loads the models and injects them into a screen; tests then press buttons, run simulated
 * frames and read labels. Restarts are imitated by opening the store again, which replaces the
 * models. Links are caught by a small script that stands in for the browser, so its recorded
 * arguments can be compared with the expected address.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "composition/Container.h"
#include "composition/ObjectsFactory.h"
#include "engine/app/WebPageOpener.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "progression/CoinsCounterUI.h"
#include "progression/CoinsModel.h"
#include "progression/EulaHelper.h"
#include "progression/GameSettingsModel.h"
#include "progression/LobbyScreenComponents.h"
#include "progression/RewardMultiplyerUI.h"
#include "progression/SettingsUI.h"
#include "services/EulaService.h"
#include "services/ServiceHost.h"
#include "support/ConsoleCapture.h"
#include "support/DescribedProduct.h"
#include "support/EnvironmentGuard.h"
#include "support/TempFolder.h"
#include "GameSpritesSupport.h"

namespace progression {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// The repository's built-in resources folder.
fs::path RepositoryAssets() { return OVANDREL_ASSETS_DIR; }

/// An opener program that saves the arguments of each run into a file of its own folder, one
/// argument a line, so a test sees what the game asked the browser to open.
class RecordingOpener {
public:
    // Writes the script, makes it executable and registers it as the opener. The setting is
    // static, so two recorders alive at once would replace each other.
    explicit RecordingOpener(const fs::path& folder) : _runs(folder / "runs") {
        fs::create_directories(_runs);
        const fs::path script = folder / "record-opener";
        // The script names its file after its process id (`$$`), which keeps runs apart. It writes
        // to a `.part` file and renames it when complete, so a reader does not pick up half the
        // arguments.
        std::ofstream(script) << "#!/bin/sh\nrun=\"" << _runs.string()
                              << "/$$\"\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$run.part\"\n"
                                 "mv \"$run.part\" \"$run\"\n";
        // A file written through a stream is not executable by default, and the opener program has
        // to be.
        fs::permissions(script, fs::perms::owner_all);
        engine::WebPageOpener::SetOpenerProgram(script.string());
    }
    ~RecordingOpener() { engine::WebPageOpener::SetOpenerProgram({}); }

    /// The lines of every finished run (the argument count first), waiting up to ten seconds
    /// for `count` runs.
    std::vector<std::vector<std::string>> Runs(std::size_t count) const {
        // The script is a separate process, so its file may appear after the click has returned;
        // the folder is read again until enough runs are there.
        std::vector<std::vector<std::string>> runs;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (true) {
            runs.clear();
            for (const auto& entry : fs::directory_iterator(_runs)) {
                // Still being written; the rename will bring it back under its final name.
                if (entry.path().extension() == ".part") continue;
                std::ifstream in(entry.path());
                std::vector<std::string> lines;
                for (std::string line; std::getline(in, line);) lines.push_back(line);
                runs.push_back(lines);
            }
            // On timeout the runs found so far are returned without an error, and there can also
            // be more than `count`. Callers therefore assert the size before they index.
            if (runs.size() >= count || std::chrono::steady_clock::now() > deadline) return runs;
            std::this_thread::sleep_for(2ms);
        }
    }

private:
    fs::path _runs;
};

/// One lobby screen template of the game on the real engine loop (simulated clock, 60 frames a
/// game second), with the settings and coins models of a real preference store in a root
/// container, instantiated and injected in a "Lobby" scope as a scene load does.
class LobbyScreensTest : public ::testing::Test {
protected:
    // The component types are registered here, before a test can instantiate a template that names
    // them. The store is opened last, and the models are loaded with it.
    LobbyScreensTest() : _resources(_folder.Path() / "assets"), _resourcesScope(_resources) {
        engine::ui::RegisterUiComponents();
        RegisterLobbyScreenComponents();
        fs::create_directories(_folder.Path() / "assets" / "templates");
        for (const char* name : {"Settings", "CoinsCounter", "RewardMultiplier", "Eula", "ProjectName"}) {
            fs::copy_file(RepositoryAssets() / "templates" / (std::string(name) + ".json"),
                          _folder.Path() / "assets" / "templates" / (std::string(name) + ".json"));
        }
        testing_support::CopyGameSprites(_folder.Path() / "assets");
        OpenStore();
    }

    /// Opens the preference store file (as a start of the game does) and loads the models from it.
    void OpenStore() {
        // The scope refers to the store, so it ends before the store is replaced and is made again
        // afterwards. The models follow, so that they load from the new store. `emplace` destroys
        // the previous models: hide a screen that listens to them before calling this again.
        _storeScope.reset();
        _store.emplace(StoreFile());
        _storeScope.emplace(*_store);
        _settings.emplace();
        _settings->Load();
        _coins.emplace();
        _coins->Load();
    }

    fs::path StoreFile() const { return _folder.Path() / "data" / engine::PreferenceStore::FileName; }

    /// The text stored under `key`, read back from the file by a fresh store.
    std::string Stored(const std::string& key) const {
        // A separate store object sees what has reached the file, not what the game's store merely
        // holds in memory. An absent key gives a marker, which a test can tell from a stored text.
        engine::PreferenceStore store(StoreFile());
        return store.HasKey(key) ? store.GetString(key) : "<missing>";
    }

    /// Instantiates the template `name` and injects its components.
    engine::GameObject& Load(const std::string& name) {
        // On a second call the child scope has to go before the root container it was created
        // from.
        _scope.reset();
        _root = std::make_unique<composition::Container>();
        // The models are exported as existing instances, so the screen works on the same objects
        // the test inspects.
        _root->Configure([this](composition::RegistrationBlock& block) {
            block.ExportInstance<GameSettingsModel>(*_settings).ExportInstance<CoinsModel>(*_coins);
        });
        _scope = _root->CreateChildScope("Lobby");
        // This replaces the pointer but does not destroy an earlier screen; a test that loads
        // twice destroys the first one itself.
        _screen =
            &engine::SceneLoader(_engine.GetWorld()).Instantiate(*_resources.LoadTemplate(name), "templates/" + name);
        // Components are added to the containers in a first pass and injected in a second, so the
        // whole template is registered before the first injection.
        const auto components = _screen->GetComponentsInChildren<engine::Component>();
        for (engine::Component* component : components) {
            composition::ObjectsFactory::AddToContainer(*component, *_root, *_scope);
        }
        composition::ObjectsFactory::InjectByRank(components, *_scope);
        // One frame gives the components their start before the test looks at them.
        _engine.RunFrames(1);
        return *_screen;
    }

    /// The first `T` of the loaded template.
    template <class T>
    T& Get() {
        T* found = _screen->GetComponentInChildren<T>();
        // Throwing ends the test with a message where returning a null reference would be
        // undefined behaviour.
        if (!found) throw std::runtime_error("the template holds no such component");
        return *found;
    }

    /// The object named `name` of the loaded template.
    engine::GameObject& Find(const std::string& name) {
        // The search must reach inactive objects as well, since tests look up `SettingsUI` after
        // it was closed. If a name occurs twice, the first match is returned.
        for (auto* transform : _screen->GetComponentsInChildren<engine::ui::RectTransform>(true)) {
            if (transform->Owner().Name() == name) return transform->Owner();
        }
        throw std::runtime_error("no object " + name);
    }

    /// The text of the label under the object `name`, or of the object itself.
    std::string TextOf(const std::string& name) {
        return Find(name).GetComponentInChildren<engine::ui::Text>()->Content;
    }

    /// Clicks the button of the object `name`.
    void Press(const std::string& name) { Find(name).GetComponent<engine::ui::Button>()->Press(); }

    /// Runs the frames of `seconds` game seconds.
    void RunSeconds(double seconds) { _engine.RunFrames(static_cast<std::int64_t>(seconds * 60.0 + 0.5)); }

    // Members are destroyed in reverse order, so the folder is declared first and outlives the
    // store and resources that use files in it.
    testsupport::TempFolder _folder{"ovandrel-lobby-screens"};
    engine::Resources _resources;
    engine::Resources::Scope _resourcesScope;
    std::optional<engine::PreferenceStore> _store;
    // Declared after the store it refers to, so that it ends first.
    std::optional<engine::PreferenceStore::Scope> _storeScope;
    // The models outlive the scene's screens, as the root container's do in the game.
    std::optional<GameSettingsModel> _settings;
    std::optional<CoinsModel> _coins;
    // Declared after the models, so the world and its screens are gone before the models they use.
    engine::Engine _engine;
    std::unique_ptr<composition::Container> _root;
    std::unique_ptr<composition::Container> _scope;
    // Not owned: the object belongs to the engine's world and is null until a template is loaded.
    engine::GameObject* _screen = nullptr;
    // Member initialisation comes before the constructor's body, so messages logged while the
    // models load are captured too.
    testsupport::ConsoleCapture _log;
};

// -- Settings ------------------------------------------------------------------------------

struct SwitchCase {
    const char* name;
    const char* button;
    // The pointers to members let one test body serve all three switches: this one picks the
    // model's field, `settingButton` the screen's accessor.
    bool GameSettingsModel::*field;
    // The name of the switch in the stored JSON.
    const char* member;
    const SettingsUI::SettingButton& (SettingsUI::*settingButton)() const;
    friend void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsSwitchTest : public LobbyScreensTest, public ::testing::WithParamInterface<SwitchCase> {};

// Follows one click through the label, the button's state, the model, the event and the file, then
// repeats the check after an imitated restart.
TEST_P(SettingsSwitchTest, EachClickFlipsTheSwitchStoresItAndRaisesTheEvent) {
    const SwitchCase& c = GetParam();
    Load("Settings");
    int updates = 0;
    // Subscribed before the screen is shown, so a stray event raised by showing it would also be
    // counted.
    _settings->SettingsUpdatedEvent.Subscribe([&] { ++updates; });
    auto& screen = Get<SettingsUI>();
    screen.Show();
    ASSERT_TRUE(Find("SettingsUI").ActiveSelf());
    EXPECT_EQ(TextOf(c.button), "ON") << "a fresh store has every switch on";

    Press(c.button);
    EXPECT_EQ(TextOf(c.button), "OFF");
    EXPECT_FALSE((screen.*c.settingButton)().State());
    EXPECT_FALSE((*_settings).*c.field);
    EXPECT_EQ(updates, 1);
    const auto stored = nlohmann::json::parse(Stored(GameSettingsModel::PrefsKey));
    EXPECT_EQ(stored.at(c.member), false);
    // The three switches are stored in one object, so saving one must leave the other two as they
    // were.
    for (const char* other : {"SoundEnabled", "MusicEnabled", "VibroEnabled"}) {
        if (std::string(other) != c.member) {
            EXPECT_EQ(stored.at(other), true) << other;
        }
    }

    // The next start reads the switch as it was left, and the screen shows it so.
    screen.Hide();
    // The containers hold references to the models, so they are released before `OpenStore`
    // replaces those models.
    _scope.reset();
    _root.reset();
    OpenStore();
    EXPECT_FALSE((*_settings).*c.field);
    // Otherwise the old hidden screen would stay in the world beside the new one.
    _engine.GetWorld().DestroyImmediate(*_screen);
    Load("Settings");
    Get<SettingsUI>().Show();
    EXPECT_EQ(TextOf(c.button), "OFF");
    // The second click has to turn the switch on again, which shows that a click flips the value
    // rather than setting it to off.
    Press(c.button);
    EXPECT_EQ(TextOf(c.button), "ON");
    EXPECT_EQ(nlohmann::json::parse(Stored(GameSettingsModel::PrefsKey)).at(c.member), true);
    EXPECT_THAT(_log.Of(engine::LogType::Error), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Switches, SettingsSwitchTest,
                         ::testing::Values(SwitchCase{"Sound", "SoundButton", &GameSettingsModel::SoundEnabled,
                                                      "SoundEnabled", &SettingsUI::Sound},
                                           SwitchCase{"Music", "MusicButton", &GameSettingsModel::MusicEnabled,
                                                      "MusicEnabled", &SettingsUI::Music},
                                           SwitchCase{"Vibro", "VibrationButton", &GameSettingsModel::VibroEnabled,
                                                      "VibroEnabled", &SettingsUI::Vibro}),
                         [](const auto& info) { return std::string(info.param.name); });

// Showing an open screen again must not bind the buttons twice. With two bindings one click would
// flip music off and on again, and the model would look untouched.
TEST_F(LobbyScreensTest, SettingsShownTwiceFlipOncePerClickAndCloseUnbindsEverything) {
    Load("Settings");
    auto& screen = Get<SettingsUI>();
    screen.Show();
    screen.Show();
    Press("MusicButton");
    EXPECT_FALSE(_settings->MusicEnabled) << "one click, one flip";
    EXPECT_EQ(TextOf("MusicButton"), "OFF");

    Press("CloseButton");
    EXPECT_FALSE(Find("SettingsUI").ActiveSelf());
    // Closing cancels the token that belongs to this showing, so work tied to it can stop.
    EXPECT_TRUE(screen.ShowToken().IsCancellationRequested());
    const std::string before = Stored(GameSettingsModel::PrefsKey);
    // `Find` still returns the buttons of the closed screen, so a handler left bound would show up
    // as a changed switch or a rewritten text.
    Press("MusicButton");
    Press("SoundButton");
    EXPECT_TRUE(_settings->SoundEnabled);
    // Music is still off from the first click; the press after closing did not flip it back.
    EXPECT_FALSE(_settings->MusicEnabled);
    EXPECT_EQ(Stored(GameSettingsModel::PrefsKey), before) << "a hidden screen changes nothing";
}

// -- Coin counter --------------------------------------------------------------------------

TEST_F(LobbyScreensTest, TheCounterCountsToTheNewBalanceOverItsDuration) {
    // Added before the screen exists, so `Show` starts at 1 200 and the later 300 is the first
    // change to be counted.
    _coins->AddCoins(1200);
    Load("CoinsCounter");
    auto& counter = Get<CoinsCounterUI>();
    counter.Show();
    EXPECT_EQ(TextOf("Amount"), "1 200");

    _coins->AddCoins(300);
    EXPECT_EQ(counter.ShownCoins(), 1200) << "the count starts at the next frame";
    std::vector<std::int32_t> shown;
    // 18 frames at 60 a second are the 0.3 seconds the count lasts.
    for (int frame = 0; frame < 18; ++frame) {
        _engine.RunFrames(1);
        shown.push_back(counter.ShownCoins());
    }
    // Index 8 is the ninth of the 18 frames, 0.15 seconds in, so the value must lie strictly
    // between 1200 and 1500.
    EXPECT_GT(shown[8], 1200);
    EXPECT_LT(shown[8], 1500) << "half-way it is on its way";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "it only counts up";
    EXPECT_EQ(shown.back(), 1500) << "0.3 s later it has arrived";
    EXPECT_EQ(TextOf("Amount"), "1 500");
    // Half a second later the value must still be 1500, so the finished count neither overshoots
    // nor starts again.
    RunSeconds(0.5);
    EXPECT_EQ(counter.ShownCoins(), 1500);
}

TEST_F(LobbyScreensTest, AChangeDuringTheCountContinuesFromTheValueShown) {
    _coins->AddCoins(1200);
    Load("CoinsCounter");
    auto& counter = Get<CoinsCounterUI>();
    counter.Show();
    _coins->AddCoins(300);
    // 0.15 * 60 + 0.5 is 9.5, cut to 9 frames: half of the count.
    RunSeconds(0.15);
    const std::int32_t midway = counter.ShownCoins();
    ASSERT_GT(midway, 1200);
    ASSERT_LT(midway, 1500);

    _coins->SpentCoins(1000);  // the balance is 500
    // Both trackers start from the value on screen, so a single frame above it, or above the frame
    // before, is noticed.
    std::int32_t highest = midway;
    std::int32_t previous = midway;
    bool descending = true;
    for (int frame = 0; frame < 18; ++frame) {
        _engine.RunFrames(1);
        highest = std::max(highest, counter.ShownCoins());
        descending = descending && counter.ShownCoins() <= previous;
        previous = counter.ShownCoins();
    }
    // If the first count kept running beside the second, the number would still climb towards 1
    // 500 and `highest` would exceed `midway`.
    EXPECT_EQ(highest, midway) << "the first count stopped where it was, without jumping to 1 500";
    EXPECT_TRUE(descending);
    EXPECT_EQ(counter.ShownCoins(), 500);
    EXPECT_EQ(TextOf("Amount"), "500");

    // Hidden, the counter no longer follows the balance.
    counter.Hide();
    // The balance becomes 1500 while the counter is hidden, yet it has to stay at 500 until it is
    // shown again.
    _coins->AddCoins(1000);
    RunSeconds(0.5);
    EXPECT_EQ(counter.ShownCoins(), 500);
    counter.Show();
    EXPECT_EQ(TextOf("Amount"), "1 500") << "shown again, it starts from the balance";
}

// -- Reward multiplier ---------------------------------------------------------------------

struct RewardCase {
    std::int32_t reward;
    std::int32_t multiplyer;
    const char* multiplied;
    const char* claim;
    const char* times;
    // The amount passed to the multiplied claim, held within 32 bits: 2 000 000 000 * 2 is 4 000
    // 000 000 and becomes 2 147 483 647.
    std::int32_t multipliedAmount;
};

class RewardMultiplyerTest : public LobbyScreensTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardMultiplyerTest, TheTextsAndTheAmountsEachClaimPasses) {
    const RewardCase& c = GetParam();
    Load("RewardMultiplier");
    std::vector<std::string> claims;
    // The two actions write to one list, with "x " marking the multiplied claim. A swapped pair of
    // callbacks or a wrong order is therefore visible.
    Get<RewardMultiplyerUI>().Show(
        c.reward, c.multiplyer, [&](std::int32_t amount) { claims.push_back("x " + std::to_string(amount)); },
        [&](std::int32_t amount) { claims.push_back(std::to_string(amount)); });
    EXPECT_EQ(Find("MultipliedReward").GetComponent<engine::ui::Text>()->Content, c.multiplied);
    EXPECT_EQ(TextOf("ClaimButton"), c.claim);
    EXPECT_EQ(Find("Multiplier").GetComponent<engine::ui::Text>()->Content, c.times);

    // Both buttons are pressed in the same showing, which works because a claim does not close the
    // window by itself.
    Press("ClaimMultipliedButton");
    Press("ClaimButton");
    EXPECT_THAT(claims, ElementsAre("x " + std::to_string(c.multipliedAmount), std::to_string(c.reward)));
    EXPECT_TRUE(Find("RewardMultiplyerUI").ActiveSelf()) << "the actions decide when the window goes";

    // After hiding, another press must leave the list at two entries.
    Get<RewardMultiplyerUI>().Hide();
    Press("ClaimButton");
    EXPECT_EQ(claims.size(), 2u) << "a hidden window claims nothing";
}

// Thousands are separated by a space, so 1500 * 2 is shown as "+ 3 000" while the action still
// receives the plain number 3000. A reward of 0 is shown and claimed like any other.
INSTANTIATE_TEST_SUITE_P(Rewards, RewardMultiplyerTest,
                         ::testing::Values(RewardCase{250, 3, "+ 750", "Claim 250", "x3", 750},
                                           RewardCase{1500, 2, "+ 3 000", "Claim 1 500", "x2", 3000},
                                           RewardCase{0, 5, "+ 0", "Claim 0", "x5", 0},
                                           // Beyond the coin range the product stops at its bound.
                                           RewardCase{2'000'000'000, 2, "+ 2 147 483 647", "Claim 2 000 000 000", "x2",
                                                      2'147'483'647}));

// -- Licence agreement and product name ----------------------------------------------------

TEST_F(LobbyScreensTest, TheLicenceLinkIsRememberedForLaterStartsAndOpensTheLocalPage) {
    // The agreement page is served by a local host for this test, and both endpoints point to it,
    // so the result does not depend on the kind of build.
    services::ServiceHost host;
    host.Add(std::make_shared<services::EulaService>());
    host.Start();
    EulaEndpoints endpoints;
    endpoints.Development = host.BaseUrl();
    endpoints.Production = host.BaseUrl();
    // The endpoints and the opener have to be in place before the button is pressed, and stay so
    // until the run is recorded.
    const EulaEndpoints::Scope endpointsScope(endpoints);
    const RecordingOpener opener(_folder.Path() / "opener");

    Load("Eula");
    EXPECT_TRUE(Find("EULAUI").ActiveSelf()) << "the link shows from its start";
    EXPECT_FALSE(EulaHelper::IsEulaOpened());
    Press("EulaButton");
    EXPECT_TRUE(EulaHelper::IsEulaOpened());
    // Read through another store on the same file, so a flag kept only in memory would fail here.
    EXPECT_EQ(engine::PreferenceStore(StoreFile()).GetInt(EulaHelper::IsEulaOpenedKey, 0), 1)
        << "written to the file at once";

    const auto runs = opener.Runs(1);
    // `Runs` may return an empty list after its timeout, so the size is asserted before `runs[0]`
    // is read.
    ASSERT_EQ(runs.size(), 1u);
    // The first line is the argument count. An address split in two would give "2" here.
    EXPECT_THAT(runs[0], ElementsAre("1", host.BaseUrl() + "/en/eula/")) << "one argument: the address";

    // The script only records the address, so the test fetches the page itself to show that the
    // path is served.
    httplib::Client client("127.0.0.1", host.Port());
    const auto page = client.Get("/en/eula/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_THAT(page->body, ::testing::HasSubstr(services::EulaService::Title));

    // A later start still knows.
    OpenStore();
    EXPECT_TRUE(EulaHelper::IsEulaOpened());
    host.Stop();
}

// The settings screen has its own licence button, which must set the same flag and open the same
// path. The address is recorded but not fetched, so no server is started.
TEST_F(LobbyScreensTest, TheSettingsLicenceButtonOpensTheAgreementToo) {
    EulaEndpoints endpoints;
    endpoints.Development = "https://licence.example";
    endpoints.Production = "https://licence.example";
    const EulaEndpoints::Scope endpointsScope(endpoints);
    const RecordingOpener opener(_folder.Path() / "opener");
    Load("Settings");
    Get<SettingsUI>().Show();
    Press("EulaButton");
    EXPECT_TRUE(EulaHelper::IsEulaOpened());
    const auto runs = opener.Runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(runs[0], ElementsAre("1", "https://licence.example/en/eula/"));
}

TEST(EulaEndpoints, TheAddressIsASettingOfTheEnvironmentWithTheAgreementsPath) {
    // Created before the variables are touched, since the lines below clear and replace both of
    // them.
    const testsupport::EnvironmentGuard guard({EulaEndpoints::DevelopmentVariable, EulaEndpoints::ProductionVariable});
    testsupport::EnvironmentGuard::Set(EulaEndpoints::DevelopmentVariable, std::nullopt);
    testsupport::EnvironmentGuard::Set(EulaEndpoints::ProductionVariable, std::nullopt);
    const EulaEndpoints defaults = EulaEndpoints::FromEnvironment();
    EXPECT_EQ(defaults.Development, "http://127.0.0.1:8085") << "the local services on their default port";
    EXPECT_TRUE(defaults.Production.starts_with("https://"));

    const testsupport::ConsoleCapture log;
    // The closing slash is dropped on reading. Kept, it would produce a double slash when
    // "/en/eula/" is appended.
    testsupport::EnvironmentGuard::Set(EulaEndpoints::DevelopmentVariable, "http://127.0.0.1:9000/");
    // Not a web address, so it is ignored in favour of the default and logged as a warning.
    testsupport::EnvironmentGuard::Set(EulaEndpoints::ProductionVariable, "file:///etc/passwd");
    const EulaEndpoints set = EulaEndpoints::FromEnvironment();
    EXPECT_EQ(set.Development, "http://127.0.0.1:9000");
    EXPECT_EQ(set.Production, EulaEndpoints::DefaultProduction) << "a value of another form is ignored";
    // One warning for the rejected value and none for the accepted one.
    EXPECT_EQ(log.Of(engine::LogType::Warning).size(), 1u);

    const EulaEndpoints::Scope scope(set);
    // The address follows the build flag, so the expected text is chosen by the same flag and the
    // test holds in both kinds of build.
    const bool development = engine::ApplicationInfo::IsDevelopmentBuild();
    EXPECT_EQ(EulaHelper::EulaUrl(), development ? "http://127.0.0.1:9000/en/eula/"
                                                 : std::string(EulaEndpoints::DefaultProduction) + "/en/eula/");
}

// Instantiates the template directly because `Load` would run a frame. `_screen` is set by hand so
// that `TextOf` can search it.
TEST_F(LobbyScreensTest, TheProjectNameLabelShowsTheProductNameFromItsCreation) {
    // Set up before the template is instantiated, because the label takes the product name at its
    // creation.
    const testsupport::DescribedProduct product;
    // Read before any frame has run: the label is written when the screen is created.
    _screen = &engine::SceneLoader(_engine.GetWorld())
                   .Instantiate(*_resources.LoadTemplate("ProjectName"), "templates/ProjectName");
    EXPECT_EQ(TextOf("Name"), "Testgame");
}

}  // namespace
}  // namespace progression
