/*
 * Composes the text document for a log entry and passes it to the backend with the project, type,
 * uid and version. Package versions are loaded once, in the constructor, and repeated in every
 * entry's header. Raw byte bodies skip the header and go to the backend unchanged. The uid travels
 * beside the document as its own argument, so the header leaves it out.
 */
#include "remotelog/VantixManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "util/Errors.h"

namespace remotelog {

namespace {

std::string JsonString(std::string_view text) {
    // Compact output that keeps non-ASCII characters as they are. The `replace` handler writes
    // U+FFFD for invalid UTF-8, where the default handler would throw and lose the log.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendLine(std::string& header, std::string_view key, std::string_view value) {
    header += JsonString(key);
    header += ": ";
    header += JsonString(value);
    // `BuildBody` relies on each line ending in exactly these two characters when it removes the
    // last comma.
    header += ",\n";
}

bool IsUidKey(std::string_view key) noexcept {
    if (key.size() != 3) return false;
    // Folds ASCII letters only, so the result does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(key[0]) == 'u' && lower(key[1]) == 'i' && lower(key[2]) == 'd';
}

/// Collects (latest property name, value text) for every value token.
class VersionsReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::pair<std::string, std::string>> pairs;

    // A null adds no pair; returning true keeps the parser going.
    bool null() override { return true; }
    bool boolean(bool value) override { return Add(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return Add(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Add(std::to_string(value)); }
    // Takes the number's source text, so a version written as 1.10 does not turn into 1.1.
    bool number_float(number_float_t, const string_t& text) override { return Add(text); }
    bool string(string_t& value) override { return Add(value); }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t& name) override {
        // Stays in force until the next key, through nested arrays and objects: {"a": "1", "b":
        // [2, true]} gives (a, 1), (b, 2) and (b, true).
        _property = name;
        return true;
    }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // The callback gets the error as its base class; throwing the concrete type lets callers
        // catch `parse_error`. The throw also ends the parse.
        if (const auto* parseError = dynamic_cast<const nlohmann::json::parse_error*>(&error)) throw *parseError;
        throw std::runtime_error(error.what());
    }

private:
    bool Add(std::string text) {
        pairs.emplace_back(_property, std::move(text));
        return true;
    }
    std::string _property;
};

}  // namespace

VantixManager::VantixManager(std::shared_ptr<const VantixConfig> config, std::shared_ptr<IVantixBackend> backend)
    : _config(std::move(config)), _backend(std::move(backend)) {
    if (!_config) throw util::ArgumentNullException("config");
    if (!_backend) throw util::ArgumentNullException("backend");
    if (_config->IncludePackageVersions()) {
        engine::Resources& resources = engine::Resources::Current();
        if (resources.HasText(PackagesResource)) {
            const std::string text = resources.LoadText(PackagesResource);
            // Malformed JSON throws from here, so the manager is then not constructed.
            if (!text.empty()) _packagesVersions = GetVersionsFromStream(text);
        }
    }
}

std::string VantixManager::BuildBody(const LogEntry& entry) const {
    std::string body = "{";
    for (const LogParameter& pair : entry) {
        if (!IsUidKey(pair.first)) AppendLine(body, pair.first, pair.second);
    }
    if (_config->Version()) AppendLine(body, "version", *_config->Version());
    if (_packagesVersions) {
        for (const auto& [name, version] : *_packagesVersions) AppendLine(body, name, version);
    }
    // With the single pair a=1 the body is 11 characters long and the comma sits at index 9, just
    // before the line feed. A header without lines is only "{" and is left alone.
    if (body.size() > 2) body.erase(body.size() - 2, 1);  // the "," before the last line feed
    body += "}\n\n";
    body += entry.Body;
    return body;
}

tasks::IKiwoTask<> VantixManager::Send(const LogEntry& entry) {
    std::optional<std::string> uid;
    for (const LogParameter& pair : entry) {
        // No break here: with several uid pairs the last one wins, and with none `uid` stays
        // absent.
        if (IsUidKey(pair.first)) uid = pair.second;
    }
    return _backend->Send(_config->ProjectName(), BuildBody(entry), entry.Type, uid, _config->Version());
}

tasks::IKiwoTask<> VantixManager::Send(const std::vector<std::uint8_t>& logBody,
                                       const std::optional<std::string>& logType,
                                       const std::optional<std::string>& uid) {
    // Checked here too, so the error does not depend on which backend is installed.
    if (logBody.empty()) throw util::ArgumentException("Log body cannot be null or empty", "logBody");
    return _backend->Send(_config->ProjectName(), logBody, logType, uid, _config->Version());
}

std::vector<std::pair<std::string, std::string>> VantixManager::GetVersionsFromStream(std::string_view data) {
    VersionsReader reader;
    nlohmann::json::sax_parse(data, &reader);
    return std::move(reader.pairs);
}

}  // namespace remotelog
