/*
 * Connects the button to `EulaHelper` in `Start` before showing the screen, so the link does not
 * appear without its click handler.
 */
#include "progression/EULAUI.h"

#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"
#include "progression/EulaHelper.h"

namespace progression {

void EULAUI::Start() {
    Required(_eulaButton, "_eulaButton").OnClick().Subscribe([this] { OpenEULA(); });
    Show();
}

void EULAUI::OpenEULA() { EulaHelper::OpenEula(); }

void EULAUI::Describe(engine::FieldList<EULAUI>& fields) { fields.Field("_eulaButton", &EULAUI::_eulaButton); }

}  // namespace progression
