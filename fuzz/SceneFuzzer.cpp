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
