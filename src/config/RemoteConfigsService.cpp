/*
 * Keeps the configuration records filled from a server answer, which is a JSON object whose
 * entries each carry another JSON document as a string. Text from the preferences, the built-in
 * resource or a download takes the same path: the outer answer is read whole, then its documents
 * are parsed and stored one by one by ident. Start-up logs a broken text and carries on, while a
 * download reports failure through its task. A downloaded answer is saved only after all its
 * documents have been applied.
 */
#include "config/RemoteConfigsService.h"

#include <fmt/format.h>

#include "config/ConfigEndpoints.h"
#include "config/JsonConventions.h"
#include "config/StaticConfigs.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Resources.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/PreferenceStore.h"
#include "tasks/KiwoTaskCompletionSource.h"
#include "util/Errors.h"

namespace config {

namespace {

/// Reads `jsonData` as a `T` into `field`, replacing the record held there; the document `null`
/// leaves no record.
template <class T>
void Store(std::shared_ptr<const T>& field, std::string_view jsonData) {
    // Parsing and reading finish before the pointer is assigned, so a document that fails to read
    // leaves the old record in place. The new record starts from defaults: members missing from
    // the document do not inherit values from the record it replaces.
    const Json document = JsonConventions::Parse(jsonData);
    field = document.is_null() ? nullptr : std::make_shared<const T>(JsonConventions::FromJson<T>(document));
}

std::string ErrorText(const std::exception_ptr& error) { return util::ErrorMessage(error); }

}  // namespace

void RemoteConfigsService::ServerConfig::Describe(Fields<ServerConfig>& fields) {
    fields.Field("ident", &ServerConfig::ident)
        .Field("projectIdent", &ServerConfig::projectIdent)
        .Field("data", &ServerConfig::data);
}

RemoteConfigsService::ServerConfigsAnswer RemoteConfigsService::ServerConfigsAnswer::Read(std::string_view rawJson) {
    const Json answer = JsonConventions::Parse(rawJson);
    if (!answer.is_object()) detail::ThrowExpected("an object", answer);
    ServerConfigsAnswer read;
    const auto data = answer.find("data");
    // A missing or null `data` comes back as absent, which `ParceConfigCollection` rejects; an
    // empty object gives an empty list, which applies nothing and succeeds.
    if (data == answer.end() || data->is_null()) return read;
    if (!data->is_object()) {
        // `ThrowExpected` does not return; `AtPath` only puts ".data" before its message.
        detail::AtPath(".data", [&] { detail::ThrowExpected("an object", *data); });
    }
    auto& entries = read.data.emplace();
    for (const auto& [key, entry] : data->items()) {
        ServerConfig config;
        // A numeric ident under the key "a" is reported at ".data.a.ident". Since every entry is
        // read here before the first is applied, such a fault leaves all records untouched.
        detail::AtPath(".data." + key, [&] { JsonCodec<ServerConfig>::Read(entry, config); });
        entries.emplace_back(key, std::move(config));
    }
    return read;
}

RemoteConfigsService::RemoteConfigsService(const engine::ApplicationUpdatedService& applicationUpdatedService) {
    auto& preferences = engine::PreferenceStore::Current();
    auto& resources = engine::Resources::Current();

    // Must come before the `HasKey` test below, so that a new version starts from the built-in
    // text and not from an answer saved by the previous one.
    if (applicationUpdatedService.VersionUpdated()) {
        preferences.DeleteKey(CONFIG_FROM_PREFS_KEY);
        preferences.Save();
    }
    // The saved answer wins; the built-in text is read only when there is none.
    std::string rawJson;
    if (preferences.HasKey(CONFIG_FROM_PREFS_KEY)) {
        rawJson = preferences.GetString(CONFIG_FROM_PREFS_KEY);
    } else if (resources.HasText(CONFIG_FROM_RESOURCES_PATH)) {
        rawJson = resources.LoadText(CONFIG_FROM_RESOURCES_PATH);
    } else {
        engine::ConsoleLog::Error("The built-in configuration text \"" + std::string(CONFIG_FROM_RESOURCES_PATH) +
                                  "\" is missing from " + resources.Root().string());
    }
    // Reached with a missing resource or an empty text; the records stay null.
    if (rawJson.empty()) return;

    try {
        ParceConfigCollection(rawJson);
    } catch (...) {
        engine::ConsoleLog::Error("Config parcing failed source:" + rawJson +
                                  " error:" + ErrorText(std::current_exception()));
    }
}

std::string RemoteConfigsService::ServerURL() {
    const auto& endpoints = ConfigEndpoints::Current();
    if (engine::ApplicationInfo::IsDevelopmentBuild()) {
        return endpoints.Development + "/getconfig?projectname=" + std::string(StaticConfigs::SERVER_CONFIG_PROJECT_IDENT) +
               "&configName=" + std::string(StaticConfigs::SERVER_MAIN_CONFIG_IDENT);
    }
    return endpoints.Production + "/prodconfig/download/?projectIdent=" +
           std::string(StaticConfigs::SERVER_CONFIG_PROJECT_IDENT);
}

tasks::IKiwoTask<> RemoteConfigsService::UpdateConfigs() {
    tasks::KiwoTaskCompletionSource<> source;
    const auto request = engine::WebRequest::Create(ServerURL(), "GET");
    // The callback holds a plain `this`, which does not keep the service alive. `_lifetime` dies
    // with the service, so the weak pointer must be tested before any member is used.
    request->OnCompleted([this, source, alive = std::weak_ptr<int>(_lifetime)](engine::WebRequest& completed) {
        if (alive.expired()) {
            source.SetError(util::ObjectDisposedException("RemoteConfigsService"));
            return;
        }
        if (completed.Result() != engine::WebRequestResult::Success) {
            const std::string error = completed.ResultError();
            engine::ConsoleLog::Warning(fmt::format("Update configs failed reason:{0} error:{1}",
                                                    engine::WebRequestResultName(completed.Result()), error));
            // The exception carries only the request's error text; the result name goes to the log
            // alone.
            source.SetError(RemoteConfigsException(error));
            return;
        }
        const std::string body = completed.DownloadedText();
        engine::ConsoleLog::Info("Recieved configs:" + body);
        try {
            // A failed save lands in the same handler as a broken document, so the task can be
            // rejected although the new records are already in use.
            ApplyDownloaded(body);
        } catch (...) {
            const std::string message = "Config parcing from request failed error:" + ErrorText(std::current_exception());
            engine::ConsoleLog::Error(message);
            source.SetError(RemoteConfigsException(message));
            return;
        }
        source.Resolve();
    });
    request->Send();
    return source.Task();
}

void RemoteConfigsService::ApplyDownloaded(const std::string& body) {
    // Applying comes first: an answer that fails here is never saved, and the next start still
    // finds the earlier text.
    ParceConfigCollection(body);

    auto& preferences = engine::PreferenceStore::Current();
    const bool hadSaved = preferences.HasKey(CONFIG_FROM_PREFS_KEY);
    // Copied before `SetString` overwrites it, since the rollback below needs it.
    const std::string previous = hadSaved ? preferences.GetString(CONFIG_FROM_PREFS_KEY) : std::string();
    preferences.SetString(CONFIG_FROM_PREFS_KEY, body);
    try {
        preferences.Save();
    } catch (...) {
        // The answer did not reach the disk: keep the text saved before, so that a later save
        // cannot write this one after the download was reported as failed.
        if (hadSaved) {
            preferences.SetString(CONFIG_FROM_PREFS_KEY, previous);
        } else {
            preferences.DeleteKey(CONFIG_FROM_PREFS_KEY);
        }
        throw;
    }
}

void RemoteConfigsService::ParceConfigCollection(std::string_view rawJson) {
    const ServerConfigsAnswer answer = ServerConfigsAnswer::Read(rawJson);
    if (!answer.data) throw JsonReadException("the answer has no data member");
    for (const auto& [key, entry] : *answer.data) {
        // An entry without an ident is skipped even when it carries data.
        if (!entry.ident) continue;
        try {
            // With the key "a", a wrong type in the first level is reported as ".data.a.data:
            // .Levels[0].LevelTime: expected an integer", followed by the type found.
            ParceConfigFromCollection(*entry.ident, entry.data);
        } catch (const JsonReadException& error) {
            // The document is JSON text inside the answer's string: name the string, then the
            // place inside the document.
            throw JsonReadException(".data." + key + ".data: " + error.what());
        }
    }
}

void RemoteConfigsService::ParceConfigFromCollection(std::string_view configIdent,
                                                     const std::optional<std::string>& jsonData) {
    // The check for missing data sits inside the lambda, so it runs only for a known ident; an
    // unknown one without data passes silently. Missing data raises, whereas the JSON text `null`
    // clears the record.
    const auto read = [&](auto& field) {
        if (!jsonData) throw JsonReadException("the document of '" + std::string(configIdent) + "' is missing");
        Store(field, *jsonData);
    };
    // Idents are compared exactly, including case. When two entries share an ident, the later one
    // replaces the record of the earlier.
    if (configIdent == StaticConfigs::SERVER_SKINS_CONFIG_IDENT) {
        read(SkinCollection);
    } else if (configIdent == StaticConfigs::SERVER_CHESTS_CONFIG_IDENT) {
        read(ChestsConfig);
    } else if (configIdent == StaticConfigs::SERVER_PERIODIC_GIFT_CONFIG_IDENT) {
        read(PeriodicGiftConfig);
    } else if (configIdent == "Common") {
        read(CommonCollectionConfig);
    } else if (configIdent == "Levels") {
        read(LevelsCollectionConfig);
    } else if (configIdent == "Stickmans") {
        read(StickmansCollectionConfig);
    } else if (configIdent == "Objects") {
        read(ObjectsCollectionConfig);
    }
}

}  // namespace config
