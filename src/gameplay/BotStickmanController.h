#pragma once

#include <string>

#include "gameplay/BaseStickmanController.h"

namespace gameplay {

class StickmanTag;

/// A bot's runner: shows its name tag, and hides it at a death.
class BotStickmanController : public BaseStickmanController {
public:
    /// What a bot is built with: the runner's data and the name its tag shows.
    class ExtraData : public BaseStickmanController::ExtraData {
    public:
        /// Data naming the record `id`, the race's `placeController` and the tag text `tag`.
        ExtraData(std::string id, gameplay::PlaceController* placeController, std::string tag)
            : BaseStickmanController::ExtraData(std::move(id), placeController), StickmanTag(std::move(tag)) {}

        /// The bot's displayed name.
        std::string StickmanTag;
    };

    /// The base injection; then the tag of `extraData` (which must be an `ExtraData`,
    /// `std::bad_cast` otherwise; empty without it) is set on the name tag, which is shown.
    /// Raises `util::InvalidOperationException` when the template has no name tag.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;
    /// The base death, then hides the name tag.
    void Death() override;

    /// The bot's name tag.
    gameplay::StickmanTag* StickmanTag() const noexcept { return _stickmanTag; }

    /// Scene-file fields: those of every runner, then "_stickmanTag".
    static void Describe(engine::FieldList<BotStickmanController>& fields);

private:
    gameplay::StickmanTag* _stickmanTag = nullptr;
};

}  // namespace gameplay
