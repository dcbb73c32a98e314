/*
 * Shows the periodic gift in one of two states, waiting with a countdown or ready to open, and
 * plays the opening. While the gift is not ready, a coroutine refreshes the timer and switches the
 * state when the time comes. Opening fills a still transparent reward group from the
 * configuration, waits for the skin's picture if there is one, and fades the group in. Collecting
 * takes the gift in the model and returns to the gift button's screen. The coroutines work with
 * the token of the current showing, and injection must come first.
 */
#include "progression/OpenPeriodicGiftUI.h"

#include <memory>
#include <string>

#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/PeriodicGiftUI.h"
#include "progression/StringUtils.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace progression {

void OpenPeriodicGiftUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _periodicGiftModel = &injectionScope.Locate<PeriodicGiftModel>();
    _remoteConfigsService = &injectionScope.Locate<config::RemoteConfigsService>();
    _periodicGiftUI = &injectionScope.Locate<PeriodicGiftUI>();
}

void OpenPeriodicGiftUI::Show() {
    // These four are resolved before the window is shown, so a missing one throws while nothing
    // has changed yet.
    engine::ui::Button& close = Required(_closeButton, "_closeButton");
    engine::ui::Button& open = Required(_openButton, "_openButton");
    engine::ui::Button& collect = Required(_collectButton, "_collectButton");
    engine::ui::CanvasGroup& reward = Required(_rewardGroup, "_rewardGroup");
    BaseUI::Show();
    // One listener each however often the window is shown.
    close.RemoveAllListeners();
    open.RemoveAllListeners();
    collect.RemoveAllListeners();
    close.OnClick().Subscribe([this] {
        Required(_periodicGiftUI, "_periodicGiftUI").Show();
        // Comes last because Hide also drops the listener that is running here.
        Hide();
    });
    // A click handler cannot await, so the coroutine's task is handed to RethrowError instead of
    // being dropped.
    open.OnClick().Subscribe([this] { tasks::KiwoTasksUtilities::RethrowError(OpenGift(), true); });
    collect.OnClick().Subscribe([this] { CollectGift(); });
    // A fade left from an earlier opening would go on changing the group's alpha.
    _fade.Kill();
    reward.Owner().SetActive(false);
    UpdateState();
}

void OpenPeriodicGiftUI::Hide() {
    // Unlike Show, hiding accepts unset buttons.
    if (_closeButton) _closeButton->RemoveAllListeners();
    if (_openButton) _openButton->RemoveAllListeners();
    if (_collectButton) _collectButton->RemoveAllListeners();
    _fade.Kill();
    BaseUI::Hide();
}

void OpenPeriodicGiftUI::UpdateState() {
    const bool ready = Required(_periodicGiftModel, "_periodicGiftModel").GiftReady();
    Required(_readyUI, "_readyUI").SetActive(ready);
    Required(_notReadyUI, "_notReadyUI").SetActive(!ready);
    // Starts a wait that calls this method again when the gift is ready, and so ends in the other
    // state. Each call that finds the gift not ready starts its own wait.
    if (!ready) tasks::KiwoTasksUtilities::RethrowError(WaitGiftReady(ShowToken()), true);
}

// The token is taken by value, so the coroutine keeps its own copy across its suspensions.
tasks::IKiwoTask<> OpenPeriodicGiftUI::WaitGiftReady(tasks::CancellationToken token) {
    PeriodicGiftModel& model = Required(_periodicGiftModel, "_periodicGiftModel");
    engine::ui::Text& timer = Required(_timerText, "_timerText");
    while (true) {
        // Tested at the start of each round, so after a delay neither the model nor the timer is
        // touched once the token is cancelled.
        token.ThrowIfCancellationRequested();
        if (model.GiftReady()) {
            UpdateState();
            co_return;
        }
        timer.Content = model.TimeLeftPretty();
        const tasks::IKiwoTask<> tick = tasks::KiwoTasksUtilities::Delay(10, token);
        co_await tick;
    }
}

tasks::IKiwoTask<> OpenPeriodicGiftUI::OpenGift() {
    // Taken before the first suspension, so the later wait belongs to the showing in which the
    // button was pressed.
    const tasks::CancellationToken token = ShowToken();
    const PeriodicGiftModel& model = Required(_periodicGiftModel, "_periodicGiftModel");
    const config::RemoteConfigsService& configs = Required(_remoteConfigsService, "_remoteConfigsService");
    engine::ui::CanvasGroup& reward = Required(_rewardGroup, "_rewardGroup");
    engine::ui::Text& coins = Required(_coinsReward, "_coinsReward");
    engine::ui::Image& skin = Required(_skinsReward, "_skinsReward");

    Required(_readyUI, "_readyUI").SetActive(false);
    Required(_notReadyUI, "_notReadyUI").SetActive(false);
    _fade.Kill();
    // Active but fully transparent: the contents can be filled in and the picture awaited before
    // the fade at the end reveals them together.
    reward.Alpha = 0.0f;
    reward.Owner().SetActive(true);

    // Held for the whole flow: a configuration refresh replaces the records, not these copies.
    const std::shared_ptr<const config::PeriodicGiftConfig> gifts = configs.PeriodicGiftConfig;
    // A missing configuration, a missing id and an unknown id all end as a null box and share the
    // error below.
    const auto* box = gifts && model.NextGiftBoxId ? gifts->GetById(*model.NextGiftBoxId) : nullptr;
    if (!box) {
        throw util::InvalidOperationException("OpenPeriodicGiftUI: the configuration has no gift box '" +
                                              model.NextGiftBoxId.value_or("") + "'");
    }
    // A gift without coins hides the label, so no earlier amount or zero appears beside a skin.
    coins.Owner().SetActive(box->CoinsCount > 0);
    if (box->CoinsCount > 0) coins.Content = StringUtils::CurrencyFormat(std::to_string(box->CoinsCount));

    // An absent id and an empty one both mean that the gift has no skin.
    const bool hasSkin = box->SkinId && !box->SkinId->empty();
    skin.Owner().SetActive(hasSkin);
    if (hasSkin) {
        const std::shared_ptr<const config::SkinCollectionConfig> skins = configs.SkinCollection;
        const config::SkinConfig* record = skins ? skins->GetByID(*box->SkinId) : nullptr;
        if (!record) {
            throw util::InvalidOperationException("OpenPeriodicGiftUI: the configuration has no skin '" + *box->SkinId +
                                                  "'");
        }
        // No picture of an earlier gift while this one loads or when it has none.
        skin.Sprite = {};
        // Declared outside the try so that it stays null when the icon name is refused; the wait
        // is then skipped and the gift still opens. Other kinds of exception pass through.
        std::shared_ptr<engine::SpriteLoad> load;
        try {
            load = engine::Resources::Current().LoadSpriteAsync(record->IconName.value_or(""));
        } catch (const util::ArgumentException&) {
            // A record without a usable icon name has no picture.
        }
        if (load) {
            // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
            const engine::SpriteLoad* pending = load.get();
            // The lambda may keep a raw pointer because `load` lives in the coroutine's frame
            // until after the await.
            const tasks::IKiwoTask<> loaded =
                tasks::KiwoTasksUtilities::WaitWhile([pending] { return !pending->IsDone(); }, token);
            co_await loaded;
            // A failed load leaves the picture empty and does not stop the reward from appearing.
            if (load->Succeeded()) skin.Sprite = load->Result();
        }
    }

    // The handle is kept so that Show, Hide or another opening can stop the fade.
    _fade = engine::tween::TweenManager::Current().Fade(reward, 1.0f, RewardFadeSeconds);
}

void OpenPeriodicGiftUI::CollectGift() {
    // Collected before the other screen is shown, so anything that screen reads from the model is
    // the state after collection.
    Required(_periodicGiftModel, "_periodicGiftModel").CollectGift();
    Required(_periodicGiftUI, "_periodicGiftUI").Show();
    Hide();
}

void OpenPeriodicGiftUI::Describe(engine::FieldList<OpenPeriodicGiftUI>& fields) {
    // The model, the configuration and _periodicGiftUI are not scene fields; Inject supplies them.
    fields.Field("_notReadyUI", &OpenPeriodicGiftUI::_notReadyUI)
        .Field("_readyUI", &OpenPeriodicGiftUI::_readyUI)
        .Field("_timerText", &OpenPeriodicGiftUI::_timerText)
        .Field("_closeButton", &OpenPeriodicGiftUI::_closeButton)
        .Field("_openButton", &OpenPeriodicGiftUI::_openButton)
        .Field("_collectButton", &OpenPeriodicGiftUI::_collectButton)
        .Field("_rewardGroup", &OpenPeriodicGiftUI::_rewardGroup)
        .Field("_coinsReward", &OpenPeriodicGiftUI::_coinsReward)
        .Field("_skinsReward", &OpenPeriodicGiftUI::_skinsReward);
}

}  // namespace progression
