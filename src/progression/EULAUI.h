#pragma once

#include "engine/core/FieldList.h"
#include "progression/BaseUI.h"

namespace engine::ui {
class Button;
}

namespace progression {

/// The licence-agreement link of the lobby: shown from its start, its button opens the agreement.
class EULAUI : public BaseUI {
public:
    /// Binds the button to the agreement and shows the screen.
    void Start() override;

    /// Scene-file fields: "_eulaButton".
    static void Describe(engine::FieldList<EULAUI>& fields);

private:
    /// Remembers that the agreement was opened and opens it (`EulaHelper::OpenEula`).
    void OpenEULA();

    engine::ui::Button* _eulaButton = nullptr;
};

}  // namespace progression
