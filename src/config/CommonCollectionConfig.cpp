/*
 * Binds JSON member names to the fields of the race-screen and countdown records and of the record
 * that contains both. Each record describes only its own level. The quoted names are the
 * document's format and stay fixed when a C++ member is renamed.
 */
#include "config/CommonCollectionConfig.h"

#include "config/JsonConventions.h"

namespace config {

void UIConfig::Describe(Fields<UIConfig>& fields) {
    fields.Field("DelayToShowUI", &UIConfig::DelayToShowUI)
        .Field("CounterScaleValue", &UIConfig::CounterScaleValue)
        .Field("CounterScaleDuration", &UIConfig::CounterScaleDuration)
        .Field("PlaceTextScaleValue", &UIConfig::PlaceTextScaleValue)
        .Field("PlaceTextScaleDuration", &UIConfig::PlaceTextScaleDuration)
        .Field("GameOverDiedPhrase", &UIConfig::GameOverDiedPhrase)
        .Field("GameOverTimeOutPhrase", &UIConfig::GameOverTimeOutPhrase)
        .Field("PlacePhrases", &UIConfig::PlacePhrases);
}

void CountdownTimerConfig::Describe(Fields<CountdownTimerConfig>& fields) {
    fields.Field("CountdownSeconds", &CountdownTimerConfig::CountdownSeconds)
        .Field("LastWord", &CountdownTimerConfig::LastWord);
}

void CommonCollectionConfig::Describe(Fields<CommonCollectionConfig>& fields) {
    // `UIConfig` here is the data member, which hides the type of the same name inside this
    // struct.
    fields.Field("UIConfig", &CommonCollectionConfig::UIConfig)
        .Field("CountdownTimerConfig", &CommonCollectionConfig::CountdownTimerConfig)
        .Field("BotTags", &CommonCollectionConfig::BotTags);
}

}  // namespace config
