/*
 * Checks how progress values spread: a ProgressTracker passes on each report, while a
 * CompositeProgressTracker subscribes to several of them and publishes their clamped average only
 * when it changes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TaskTestSupport.h"

namespace tasks::testing {
namespace {

using Sources = std::vector<CompositeProgressTracker::Source>;

TEST(CompositeProgressTracker, AveragesItsSourcesAndIsOneWithoutAny) {
    EXPECT_FLOAT_EQ(CompositeProgressTracker(Sources{}).Progress(), 1.0f);

    auto a = std::make_shared<ProgressTracker<float>>(0.5f);
    auto b = std::make_shared<ProgressTracker<float>>(1.0f);
    CompositeProgressTracker composite(Sources{a, b});
    EXPECT_FLOAT_EQ(composite.Progress(), 0.75f);
    a->ReportProgress(0.0f);
    EXPECT_FLOAT_EQ(composite.Progress(), 0.5f);
    // The average is clamped, not the single source: (0 + 7) / 2 = 3.5 becomes 1, whereas clamping
    // 7 first would give 0.5.
    b->ReportProgress(7.0f);
    EXPECT_FLOAT_EQ(composite.Progress(), 1.0f) << "clamped to [0, 1]";
}

TEST(CompositeProgressTracker, RaisesItsEventOnlyOnRealChanges) {
    auto a = std::make_shared<ProgressTracker<float>>(0.2f);
    auto b = std::make_shared<ProgressTracker<float>>(0.4f);
    std::vector<float> seen;
    CompositeProgressTracker composite(Sources{a, b}, [&](float p) { seen.push_back(p); });
    ASSERT_EQ(seen.size(), 1u) << "the callback fires during construction";
    EXPECT_FLOAT_EQ(seen[0], 0.3f);
    // Reporting the value already held leaves the average at 0.3, so the composite stays silent.
    // The next report moves it to (0.6 + 0.4) / 2 = 0.5.
    a->ReportProgress(0.2f);
    EXPECT_EQ(seen.size(), 1u);
    a->ReportProgress(0.6f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[1], 0.5f);
}

TEST(CompositeProgressTracker, LetsGoOfItsSourcesWhenDestroyed) {
    auto source = std::make_shared<ProgressTracker<float>>(0.0f);
    { CompositeProgressTracker composite(Sources{source}); }
    EXPECT_EQ(source->OnProgressChanged().Count(), 0u);
    // The source outlives the composite, so a subscription left behind would call into a destroyed
    // object here.
    source->ReportProgress(1.0f);

    EXPECT_TRUE(Holds<util::ArgumentNullException>(Raised([] { CompositeProgressTracker(Sources{nullptr}); })));
}

TEST(ProgressTracker, ReportsEveryValueToItsSubscribers) {
    std::vector<float> seen;
    ProgressTracker<float> tracker(0.1f, [&](float p) { seen.push_back(p); });
    EXPECT_FLOAT_EQ(tracker.Progress(), 0.1f);
    tracker.ReportProgress(0.3f);
    tracker.ReportProgress(0.3f);
    // Exactly two entries: repeated values are passed on, and the initial 0.1 is not announced,
    // unlike the composite's first value.
    EXPECT_EQ(seen, (std::vector<float>{0.3f, 0.3f}));
    EXPECT_FLOAT_EQ(tracker.Progress(), 0.3f);
}

}  // namespace
}  // namespace tasks::testing
