#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>
#include <string>
#include <string_view>

#include "config/ChestsConfig.h"
#include "config/CommonCollectionConfig.h"
#include "config/JsonFields.h"
#include "config/LevelConfig.h"
#include "config/ObjectConfig.h"
#include "config/PeriodicGiftConfig.h"
#include "config/SkinConfig.h"
#include "config/StickmanConfig.h"
#include "tasks/IKiwoTask.h"
#include "util/Arguments.h"

namespace engine {
class ApplicationUpdatedService;
}

namespace config {

/// A configuration download that failed or whose answer did not read; the message is the text
/// that was logged for it.
class RemoteConfigsException : public std::runtime_error {
public:
    explicit RemoteConfigsException(const std::string& message) : std::runtime_error(message) {}
};

/// The game's configuration records for the whole run. At construction it applies the answer
/// saved from the last successful download, or the built-in one when there is none;
/// `UpdateConfigs()` downloads the server's current answer, applies it and saves it for the next
/// start.
///
/// Each record is shared and never changed once applied: a download replaces the pointer, so
/// whoever holds the old record keeps a valid one. A record stays null until a document for it
/// has been applied. Main thread only.
class RemoteConfigsService {
public:
    /// What the container builds it with.
    using ConstructorArguments = util::Arguments<engine::ApplicationUpdatedService>;

    /// The name of the built-in text resource holding a whole server answer.
    static constexpr std::string_view CONFIG_FROM_RESOURCES_PATH = "config";
    /// The preference key of the last downloaded server answer.
    static constexpr std::string_view CONFIG_FROM_PREFS_KEY = "savedconfigs";

    /// One configuration document of a server answer.
    struct ServerConfig {
        /// Which record the document fills ("skins", "Common", ...).
        std::optional<std::string> ident;
        /// The project the document belongs to; read, never compared.
        std::optional<std::string> projectIdent;
        /// The document as JSON text.
        std::optional<std::string> data;

        /// The JSON fields, in document order.
        static void Describe(Fields<ServerConfig>& fields);
    };

    /// A server answer: the documents under keys that are not used, applied in document order.
    struct ServerConfigsAnswer {
        /// The documents with their keys, in the order of the text; absent when the answer has
        /// no `data` member.
        std::optional<std::vector<std::pair<std::string, ServerConfig>>> data;

        /// Reads an answer text; raises `JsonReadException` when it is no JSON object or an
        /// entry does not read.
        static ServerConfigsAnswer Read(std::string_view rawJson);
    };

    /// The "skins" document.
    std::shared_ptr<const SkinCollectionConfig> SkinCollection;
    /// The "chests" document.
    std::shared_ptr<const config::ChestsConfig> ChestsConfig;
    /// The "periodicGift" document.
    std::shared_ptr<const config::PeriodicGiftConfig> PeriodicGiftConfig;
    /// The "Common" document.
    std::shared_ptr<const config::CommonCollectionConfig> CommonCollectionConfig;
    /// The "Levels" document.
    std::shared_ptr<const config::LevelsCollectionConfig> LevelsCollectionConfig;
    /// The "Stickmans" document.
    std::shared_ptr<const config::StickmansCollectionConfig> StickmansCollectionConfig;
    /// The "Objects" document.
    std::shared_ptr<const config::ObjectsCollectionConfig> ObjectsCollectionConfig;

    /// Applies the start-up configuration: on the first run of a new version the saved answer is
    /// dropped; then the saved answer, else the built-in resource "config", is applied. A broken
    /// text is logged as an error and leaves the records read before the fault.
    explicit RemoteConfigsService(const engine::ApplicationUpdatedService& applicationUpdatedService);

    RemoteConfigsService(const RemoteConfigsService&) = delete;
    RemoteConfigsService& operator=(const RemoteConfigsService&) = delete;

    /// The download address: the development endpoint with
    /// "/getconfig?projectname=Ovandrel&configName=DevConfigs" in development builds, the release
    /// endpoint with "/prodconfig/download/?projectIdent=Ovandrel" otherwise (`ConfigEndpoints`).
    static std::string ServerURL();

    /// Downloads the server's answer through the engine's web requests. The task resolves once
    /// the answer has been applied and saved, and is rejected when the download fails or the
    /// answer does not read; records applied before a broken document keep their new values.
    tasks::IKiwoTask<> UpdateConfigs();

private:
    /// Applies every document of a server answer in order; the first failure stops the walk
    /// and raises, leaving the documents before it applied.
    void ParceConfigCollection(std::string_view rawJson);
    /// Reads `jsonData` as the record of `configIdent` and stores it; an unknown ident is ignored.
    void ParceConfigFromCollection(std::string_view configIdent, const std::optional<std::string>& jsonData);
    /// Applies and saves a downloaded answer, or raises the error to report.
    void ApplyDownloaded(const std::string& body);

    /// Lets a download that completes after the service is gone notice it.
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

}  // namespace config
