// The stored model documents: the input is stored under the preference key of each of the six
// progress models, and each model is built and loaded from it as at the start of a run (the
// configuration records are the built-in ones). A document that does not read must be logged and
// replaced by the defaults, never raise. Whatever a model loaded must write a document that
// loads again without an error into a model that writes the same document.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "config/JsonConventions.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "config/RemoteConfigsService.h"
#include "engine/core/Clock.h"
#include "engine/core/MainThread.h"
#include "engine/core/WorkQueue.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/GameSettingsModel.h"
#include "progression/LevelsModel.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/SkinsModel.h"

namespace {

struct Setup {
    fuzz::Session session;
    fuzz::Assets assets{session};
    engine::SimulatedClock clock;
    engine::WorkQueue queue;
    engine::MainThread::Scope mainThread{clock, queue};
    engine::ApplicationUpdatedService updated{"1.0.0"};
    config::RemoteConfigsService configs{updated};
    progression::CoinsModel coins;
    progression::SkinsModel skins{coins, configs};
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

/// Counts the error lines logged while it lives.
class ErrorCount {
public:
    ErrorCount()
        : _id(engine::ConsoleLog::MessageReceived().Subscribe(
              [this](const std::string&, const std::string&, engine::LogType type) {
                  if (type == engine::LogType::Error || type == engine::LogType::Exception) ++_count;
              })) {}
    ~ErrorCount() { engine::ConsoleLog::MessageReceived().Unsubscribe(_id); }
    int Count() const { return _count; }

private:
    engine::ConsoleLog::MessageEvent::SubscriptionId _id;
    int _count = 0;
};

/// Loads a model made by `make` from `document` under its key; returns the document it writes.
template <class Make>
std::string LoadFrom(const std::string& document, Make make) {
    auto model = make();
    TheSetup().session.Store().SetString(model.GetPrefsKey(), document);
    try {
        model.Load();
    } catch (const std::exception& error) {
        fuzz::FailOnUnexpected(error, "loading the model " + model.GetPrefsKey());
    }
    return config::JsonConventions::Serialize(model);
}

/// Loads the model from the input, then from what it writes, which must read back as it was.
template <class Make>
void RoundTrip(const std::string& input, Make make) {
    const std::string written = LoadFrom(input, make);
    ErrorCount errors;
    const std::string rewritten = LoadFrom(written, make);
    const std::string key = make().GetPrefsKey();
    fuzz::Check(errors.Count() == 0, key + ": the written document " + written + " does not load");
    fuzz::Check(rewritten == written, key + ": " + written + " loads and writes as " + rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty document counts as none: the model saves its defaults, which is no parse.
    if (size == 0) return -1;
    Setup& setup = TheSetup();
    const std::string input(fuzz::Text(data, size));
    RoundTrip(input, [] { return progression::CoinsModel(); });
    RoundTrip(input, [] { return progression::GameSettingsModel(); });
    RoundTrip(input, [] { return progression::LevelsModel(); });
    RoundTrip(input, [&] { return progression::SkinsModel(setup.coins, setup.configs); });
    RoundTrip(input, [&] { return progression::ChestsModel(setup.configs, setup.skins, setup.coins); });
    RoundTrip(input, [&] { return progression::PeriodicGiftModel(setup.configs, setup.coins, setup.skins); });
    return 0;
}
