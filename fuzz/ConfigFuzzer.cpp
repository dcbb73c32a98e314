// The configuration: the input is a configuration server's answer, saved under the preference
// key the service starts from, and the configuration service is built on it (as at the start of
// a run after a download). The input is also applied as each of the seven configuration
// documents, wrapped in an answer of one entry. The service must never raise from its
// constructor; every record it applied must find each of its entries by id, the first of equal
// ids.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "config/JsonConventions.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "config/RemoteConfigsService.h"

namespace {

struct Setup {
    fuzz::Session session;
    // The first service of a fresh store sees a new version (and would drop the saved answer);
    // the second sees the same version again, as every later start does.
    engine::ApplicationUpdatedService firstStart{"1.0.0"};
    engine::ApplicationUpdatedService laterStart{"1.0.0"};
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

/// The id as the lookups take it.
std::optional<std::string_view> IdOf(const std::optional<std::string>& id) {
    return id ? std::optional<std::string_view>(*id) : std::nullopt;
}

/// The lookup of every entry's id in `collection` gives the first entry with that id.
template <class Collection, class List, class Lookup>
void CheckLookups(const std::shared_ptr<const Collection>& collection, List Collection::*list, Lookup lookup,
                  std::string_view what) {
    if (!collection || !((*collection).*list)) return;
    const auto& entries = *((*collection).*list);
    for (const auto& entry : entries) {
        const auto* found = lookup(*collection, IdOf(entry.Id));
        fuzz::Check(found != nullptr, std::string(what) + ": an entry is not found by its id");
        fuzz::Check(found->Id == entry.Id, std::string(what) + ": the lookup found another id");
        for (const auto& earlier : entries) {
            if (&earlier == found) break;
            fuzz::Check(earlier.Id != entry.Id, std::string(what) + ": the lookup skipped an earlier equal id");
        }
    }
}

void ApplySaved(const std::string& answer) {
    Setup& setup = TheSetup();
    setup.session.Store().SetString(config::RemoteConfigsService::CONFIG_FROM_PREFS_KEY, answer);
    std::unique_ptr<config::RemoteConfigsService> service;
    try {
        service = std::make_unique<config::RemoteConfigsService>(setup.laterStart);
    } catch (const std::exception& error) {
        fuzz::FailOnUnexpected(error, "the configuration service's constructor");
    }
    const auto byId = [](const auto& collection, std::optional<std::string_view> id) { return collection.GetById(id); };
    CheckLookups(service->StickmansCollectionConfig, &config::StickmansCollectionConfig::Stickmans, byId, "Stickmans");
    CheckLookups(service->LevelsCollectionConfig, &config::LevelsCollectionConfig::Levels, byId, "Levels");
    CheckLookups(service->ObjectsCollectionConfig, &config::ObjectsCollectionConfig::Objects, byId, "Objects");
    CheckLookups(service->PeriodicGiftConfig, &config::PeriodicGiftConfig::GiftBoxs, byId, "periodicGift");
    CheckLookups(
        service->SkinCollection, &config::SkinCollectionConfig::Skins,
        [](const auto& collection, std::optional<std::string_view> id) { return collection.GetByID(id); }, "skins");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::Text(data, size));
    ApplySaved(text);

    static constexpr std::array<const char*, 7> Idents = {"Common", "Stickmans", "Levels", "Objects",
                                                          "skins",  "chests",    "periodicGift"};
    for (const char* ident : Idents) {
        config::Json entry = config::Json::object();
        entry["ident"] = ident;
        entry["projectIdent"] = "Ovandrel";
        entry["data"] = text;
        config::Json answer = config::Json::object();
        answer["data"][ident] = entry;
        ApplySaved(answer.dump(-1, ' ', false, config::Json::error_handler_t::replace));
    }
    return 0;
}
