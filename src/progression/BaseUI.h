#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "tasks/CancellationToken.h"
#include "util/Errors.h"

namespace progression {

/// The base of every screen of the game (the race's and the lobby's). `Show` makes the screen's object visible and
/// gives it a fresh cancellation source; `Hide` cancels that source and hides the object; destroying the component
/// hides it. Flows a screen starts use the token of its source, so hiding or destroying the screen stops them.
class BaseUI : public engine::Component {
public:
    /// Makes the object visible and stores a new cancellation source in `_cancellationToken`
    /// (the previous one, if any, is replaced without being cancelled).
    virtual void Show();
    /// Cancels the current source when it is not cancelled yet, then hides the object.
    virtual void Hide();
    /// Runs the (virtual) `Hide`, so a derived screen's own clean-up runs too.
    void OnDestroy() override;

    /// The token of the current source; a token that is never cancelled before the first `Show`.
    tasks::CancellationToken ShowToken() const;

protected:
    /// The source of the current show: replaced by every `Show`, cancelled by `Hide`; absent until
    /// the first `Show`.
    std::optional<tasks::CancellationTokenSource> _cancellationToken;

    /// `*reference`, or a `util::NullReferenceException` naming the scene field `field` of this
    /// screen when the scene left it empty.
    template <class T>
    T& Required(T* reference, const char* field) const {
        if (!reference) ThrowMissing(field);
        return *reference;
    }

private:
    [[noreturn]] void ThrowMissing(const char* field) const;
};

}  // namespace progression
