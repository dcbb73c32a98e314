/*
 * Draws a row of key slots and keeps it in step with the key count of the chests model. Show
 * paints the whole row from the current count and then subscribes; from then on the model's event
 * brings the new count and the difference to OnKeysCountChanged, which touches just the slots that
 * changed. Inject has to run before Show, and Hide ends the subscription.
 */
#include "progression/ThreeKeysTopUI.h"

#include <algorithm>

#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/RectTransform.h"
#include "progression/ChestsModel.h"
#include "util/Errors.h"

namespace progression {

void ThreeKeysTopUI::KeyUI::Init(bool existKey) {
    if (!_enebledKey) throw util::NullReferenceException("ThreeKeysTopUI: a key slot has no _enebledKey");
    _giveKeyTween.Kill();
    _enebledKey->Owner().SetActive(existKey);
}

void ThreeKeysTopUI::KeyUI::PlayGiveKey() {
    if (!_enebledKey) throw util::NullReferenceException("ThreeKeysTopUI: a key slot has no _enebledKey");
    if (!_giveKeyStartPoint) throw util::NullReferenceException("ThreeKeysTopUI: a key slot has no _giveKeyStartPoint");
    _giveKeyTween.Kill();
    _enebledKey->AnchoredPosition = _giveKeyStartPoint->AnchoredPosition;
    _enebledKey->Owner().SetActive(true);
    // The handle is kept so that a later Init or PlayGiveKey can stop this flight. The target (0,
    // 0) is measured from the key's own anchor, so the slot is wherever the scene anchors the key.
    _giveKeyTween = engine::tween::TweenManager::Current()
                        .AnchorMove(*_enebledKey, engine::Vector2(0.0f), GiveKeyDuration)
                        .SetLink(_enebledKey->Owner())
                        .OnComplete([this] { PlayEnablingParticles(); });
}

// Does nothing when the prefab or the position is not set, whereas a missing key raises. The
// lifetime timer animates a dummy value that nothing reads; its callback can hold a plain
// reference to the effect because the link ends the timer if the effect is destroyed sooner.
void ThreeKeysTopUI::KeyUI::PlayEnablingParticles() {
    if (!_enablingParticlesPrefab || !_enablingParticlesPosition) return;
    engine::GameObject& effect =
        engine::SceneLoader(_enablingParticlesPosition->Owner().GetWorld())
            .Instantiate(_enablingParticlesPrefab, &_enablingParticlesPosition->GetTransform());
    effect.GetTransform().SetLocalPosition(engine::Vector3(0.0f));
    if (auto* rect = effect.GetComponent<engine::ui::RectTransform>()) rect->AnchoredPosition = engine::Vector2(0.0f);
    effect.SetActive(true);
    // A timer tied to the effect: it ends quietly when the effect goes first (a scene change).
    engine::tween::TweenManager::Current()
        .Value([] { return 0.0f; }, [](float) {}, 1.0f, EnablingParticlesLifetime)
        .SetLink(effect)
        .OnComplete([&effect] { effect.GetWorld().Destroy(effect); });
}

void ThreeKeysTopUI::KeyUI::Describe(engine::FieldList<KeyUI>& fields) {
    fields.Field("_enablingParticlesPosition", &KeyUI::_enablingParticlesPosition)
        .Field("_enablingParticlesPrefab", &KeyUI::_enablingParticlesPrefab)
        .Field("_enebledKey", &KeyUI::_enebledKey)
        .Field("_giveKeyStartPoint", &KeyUI::_giveKeyStartPoint);
}

void ThreeKeysTopUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _chestsModel = &injectionScope.Locate<ChestsModel>();
}

void ThreeKeysTopUI::Show() {
    if (!_chestsModel) throw util::NullReferenceException("ThreeKeysTopUI: it was not injected");
    // A second Show without a Hide would otherwise leave two subscriptions, and a gained key would
    // start its flight twice.
    if (_keysSubscription) _chestsModel->KeysChangedEvent.Unsubscribe(*_keysSubscription);
    BaseUI::Show();
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        _keys[i].Init(static_cast<std::int64_t>(i) < _chestsModel->KeysCount);
    }
    _keysSubscription = _chestsModel->KeysChangedEvent.Subscribe(
        [this](std::int32_t actualCount, std::int32_t diff) { OnKeysCountChanged(actualCount, diff); });
}

void ThreeKeysTopUI::Hide() {
    if (_keysSubscription && _chestsModel) _chestsModel->KeysChangedEvent.Unsubscribe(*_keysSubscription);
    // Cleared so that a repeated Hide, or the next Show, does not unsubscribe an id that is
    // already gone.
    _keysSubscription.reset();
    BaseUI::Hide();
}

void ThreeKeysTopUI::OnKeysCountChanged(std::int32_t actualCount, std::int32_t diff) {
    // Widened to 64 bits so that the subtraction cannot overflow. With 3 slots, a count of 1 and a
    // diff of -2 give previous 3, and slots 2 and 1 are emptied; a count of 5 and a diff of 3 give
    // previous 2, and only slot 2 is filled.
    const std::int64_t previous = std::int64_t{actualCount} - diff;
    const std::int64_t slots = static_cast<std::int64_t>(_keys.size());
    if (diff < 0) {
        // Slots previous - 1 down to actualCount, those of the row only.
        for (std::int64_t slot = std::min(previous, slots) - 1; slot >= std::max<std::int64_t>(actualCount, 0);
             --slot) {
            _keys[static_cast<std::size_t>(slot)].Init(false);
        }
    } else {
        // Slots previous up to actualCount - 1, those of the row only.
        for (std::int64_t slot = std::max<std::int64_t>(previous, 0); slot < std::min<std::int64_t>(actualCount, slots);
             ++slot) {
            _keys[static_cast<std::size_t>(slot)].PlayGiveKey();
        }
    }
}

void ThreeKeysTopUI::Describe(engine::FieldList<ThreeKeysTopUI>& fields) {
    fields.Field("_keys", &ThreeKeysTopUI::_keys);
}

}  // namespace progression
