#pragma once

#include "engine/core/FieldList.h"
#include "progression/BaseUI.h"

namespace engine::ui {
class Text;
}

namespace progression {

/// A label with the application's product name, set as soon as the screen is created.
class ProjectNameUI : public BaseUI {
public:
    /// Writes the product name into the label.
    void Awake() override;

    /// Scene-file fields: "_text".
    static void Describe(engine::FieldList<ProjectNameUI>& fields);

private:
    engine::ui::Text* _text = nullptr;
};

}  // namespace progression
