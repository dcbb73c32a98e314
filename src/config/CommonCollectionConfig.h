#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/JsonFields.h"

namespace config {

/// Race-screen settings.
struct UIConfig {
    /// Seconds between the end of a race and the game-over screen.
    float DelayToShowUI = 0.0f;
    /// Carried in the record; nothing reads it.
    float CounterScaleValue = 0.0f;
    /// Carried in the record; nothing reads it.
    float CounterScaleDuration = 0.0f;
    /// Scale factor of the game-over phrase's pulse.
    float PlaceTextScaleValue = 0.0f;
    /// Seconds of each half of that pulse.
    float PlaceTextScaleDuration = 0.0f;
    /// Game-over phrase when the runner died.
    std::optional<std::string> GameOverDiedPhrase;
    /// Game-over phrase when the time ran out.
    std::optional<std::string> GameOverTimeOutPhrase;
    /// Game-over phrase per finishing place (1 to 5); in JSON the members "1" to "5".
    std::optional<std::map<std::int32_t, std::string>> PlacePhrases;

    /// The JSON fields, in document order.
    static void Describe(Fields<UIConfig>& fields);
};

/// Pre-race countdown settings.
struct CountdownTimerConfig {
    /// Whole seconds counted down before a race.
    std::int32_t CountdownSeconds = 0;
    /// Text shown when the countdown reaches zero.
    std::optional<std::string> LastWord;

    /// The JSON fields, in document order.
    static void Describe(Fields<CountdownTimerConfig>& fields);
};

/// The "Common" document: race-screen and countdown settings and the bots' name tags.
struct CommonCollectionConfig {
    /// Race-screen settings.
    std::optional<config::UIConfig> UIConfig;
    /// Pre-race countdown settings.
    std::optional<config::CountdownTimerConfig> CountdownTimerConfig;
    /// Pool of bot name tags; every bot of a race draws a different one.
    std::optional<std::vector<std::string>> BotTags;

    /// The JSON fields, in document order.
    static void Describe(Fields<CommonCollectionConfig>& fields);
};

}  // namespace config
