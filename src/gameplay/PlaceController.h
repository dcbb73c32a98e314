#pragma once

#include "gameplay/Place.h"

namespace gameplay {

/// The place counter of one race, shared by all its runners: each runner crossing the finish
/// takes the next place.
class PlaceController {
public:
    /// Moves on to the next place and returns it: `First` for the first caller, `Fifth` for the
    /// fifth (later callers count on past `Fifth`).
    Place NextPlace() noexcept {
        _currentPlace = static_cast<Place>(static_cast<int>(_currentPlace) + 1);
        return _currentPlace;
    }

    /// The last place handed out; `NotFinished` before the first.
    Place CurrentPlace() const noexcept { return _currentPlace; }

private:
    Place _currentPlace = Place::NotFinished;
};

}  // namespace gameplay
