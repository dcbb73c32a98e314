/*
 * Checks how nested scopes install and remove an ambient service: an open scope makes its instance
 * the installed one, and ending it brings back what was there before. Scopes are kept apart by
 * service type. Within one type they must end in the reverse of their opening order; breaking that
 * order aborts the process.
 */
#include <gtest/gtest.h>

#include <optional>

#include "util/Ambient.h"

namespace util {
namespace {

struct Service {
    int id = 0;
};
// A second type, to show that scopes of different services do not affect each other.
struct OtherService {};

TEST(Ambient, TheInnermostOpenScopeWinsAndEachEndPutsBackTheOneBefore) {
    Service outer{1}, inner{2}, again{3};
    EXPECT_EQ(Ambient<Service>::Installed(), nullptr);
    {
        const Ambient<Service>::Scope first(outer);
        EXPECT_EQ(Ambient<Service>::Installed(), &outer);
        {
            const Ambient<Service>::Scope second(inner);
            EXPECT_EQ(Ambient<Service>::Installed(), &inner);
            {
                // The same instance twice, and another service beside it, are separate scopes.
                const Ambient<Service>::Scope third(inner);
                OtherService other;
                const Ambient<OtherService>::Scope unrelated(other);
                EXPECT_EQ(Ambient<Service>::Installed(), &inner);
                EXPECT_EQ(Ambient<OtherService>::Installed(), &other);
            }
            EXPECT_EQ(Ambient<Service>::Installed(), &inner);
            EXPECT_EQ(Ambient<OtherService>::Installed(), nullptr);
        }
        EXPECT_EQ(Ambient<Service>::Installed(), &outer);
        // Takes the place of the ended second scope on top of first. It is destroyed before first
        // when the block closes, which keeps the required order.
        const Ambient<Service>::Scope sibling(again);
        EXPECT_EQ(Ambient<Service>::Installed(), &again);
    }
    EXPECT_EQ(Ambient<Service>::Installed(), nullptr);
}

TEST(AmbientDeathTest, AScopeThatEndsBeforeALaterOneAbortsNamingTheService) {
    // The threadsafe style runs the test binary again for the death test instead of only forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Service first{1};
            Service second{2};
            std::optional<Ambient<Service>::Scope> outer(std::in_place, first);
            const Ambient<Service>::Scope inner(second);
            outer.reset();
        },
        "ambient service util::\\(anonymous namespace\\)::Service ended while a scope opened after it was still open");
    // Ending in order, however the scopes are held, is fine.
    Service first{1}, second{2};
    std::optional<Ambient<Service>::Scope> outer(std::in_place, first);
    std::optional<Ambient<Service>::Scope> inner(std::in_place, second);
    inner.reset();
    EXPECT_EQ(Ambient<Service>::Installed(), &first);
    outer.reset();
    EXPECT_EQ(Ambient<Service>::Installed(), nullptr);
}

}  // namespace
}  // namespace util
