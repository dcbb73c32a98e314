// Scene and template files: the input is written as the scene "Fuzz" and the template "Fuzz" of
// a copy of the game's assets. The scene is loaded by the engine's scene manager into a world
// with every component type of the game registered and the application's module installed (as
// the program runs it), a few frames run, then the template is instantiated into the scene and
// a few more frames run. A bad file must raise the loader's or the resources' error and nothing
// else; a crash, a hang or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "app/InitDiConfigurationModule.h"
#include "app/StartupComponents.h"
#include "composition/DIService.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"

namespace {

fuzz::Session& TheSession() {
    static fuzz::Session session;
    return session;
}

fuzz::Assets& TheAssets() {
    static fuzz::Assets assets(TheSession());
    static const bool prepared = [] {
        app::RegisterAllComponents();
        composition::DIService::SetApplicationModule([] { return std::make_shared<app::InitDiConfigurationModule>(); });
        return true;
    }();
    (void)prepared;
    return assets;
}

/// Whether the input holds a particle effect with an emission rate above 10,000 a second: a
/// known fault (the number of particles due is a float cast to an integer without a bound, so a
/// huge rate is undefined behaviour and a large one spawns for seconds), fixed on its own. Such
/// inputs are left out until then; `known/SceneFuzzer/particle-*.json` show it.
bool HasHugeEmissionRate(std::string_view text) {
    const auto document = engine::Json::parse(text, nullptr, false);
    if (document.is_discarded()) return false;
    std::vector<const engine::Json*> pending{&document};
    while (!pending.empty()) {
        const engine::Json& value = *pending.back();
        pending.pop_back();
        if (value.is_object()) {
            const auto type = value.find("type");
            const auto fields = value.find("fields");
            if (type != value.end() && *type == "ParticleEffect" && fields != value.end() && fields->is_object()) {
                const auto rate = fields->find("EmissionRate");
                if (rate != fields->end() && rate->is_number() && rate->get<double>() > 10000.0) return true;
            }
        }
        if (value.is_structured()) {
            for (const auto& item : value) pending.push_back(&item);
        }
    }
    return false;
}

/// Runs `frames` frames; a scene load asked for during them may fail as a load does.
void RunFrames(engine::Engine& engine, int frames) {
    for (int i = 0; i < frames; ++i) {
        try {
            engine.RunFrame();
        } catch (const engine::SceneLoadException&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Assets& assets = TheAssets();
    const auto text = fuzz::Text(data, size);
    if (HasHugeEmissionRate(text)) return -1;
    assets.Write("scenes/Fuzz.json", text);
    assets.Write("templates/Fuzz.json", text);
    assets.Get().ClearCache();

    engine::Engine engine;
    try {
        try {
            engine.Scenes().LoadScene("Fuzz");
        } catch (const engine::SceneLoadException&) {
        }
        RunFrames(engine, 3);

        try {
            const engine::TemplateRef fuzzTemplate{"Fuzz", assets.Get().LoadTemplate("Fuzz")};
            engine::SceneLoader(engine.GetWorld(), assets.Get()).Instantiate(fuzzTemplate);
        } catch (const engine::SceneLoadException&) {
        } catch (const engine::ResourceException&) {
        }
        RunFrames(engine, 2);
    } catch (const std::exception& error) {
        fuzz::FailOnUnexpected(error, "loading the scene");
    }
    return 0;
}
