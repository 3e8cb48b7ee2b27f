// Storing incoming parameter points and the limited copy the engine uses.
#include "parameters/parameterset.h"
#include "parameters/parametervalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qz;

// Continuous values are stored as given. softKnee becomes 1 only at 1.0; 0.999 and 0.75 leave the
// default 0. lookAhead and bypass switch on only above 0.5. kVuIn, kAbove and the unknown id 4711
// leave the record at its defaults.
TEST(ParameterValuesStore, FollowsTheStoringRules) {
    struct Case {
        uint32_t id;
        double value;
        ParameterValues expected;
    };
    // Returns a default record with one change applied, which is the expected result of one store
    // call.
    auto with = [](auto change) {
        ParameterValues v;
        change(v);
        return v;
    };
    const Case cases[] = {
        {kAttack, 0.1, with([](auto& v) { v.attack = 0.1; })},
        {kRelease, 0.2, with([](auto& v) { v.release = 0.2; })},
        {kThreshold, 0.9, with([](auto& v) { v.threshold = 0.9; })},
        {kRatio, 1.0, with([](auto& v) { v.ratio = 1.0; })},
        {kOutputGain, 0.0, with([](auto& v) { v.outputGain = 0.0; })},
        {kSoftKnee, 1.0, with([](auto& v) { v.softKnee = 1; })},
        {kSoftKnee, 0.999, ParameterValues{}},
        {kSoftKnee, 0.75, ParameterValues{}},
        {kLookAhead, 0.5, ParameterValues{}},
        {kLookAhead, 0.51, with([](auto& v) { v.lookAhead = true; })},
        {kBypass, 0.75, with([](auto& v) { v.bypass = true; })},
        {kBypass, 0.5, ParameterValues{}},
        {kVuIn, 0.7, ParameterValues{}},
        {kAbove, 1.0, ParameterValues{}},
        {4711, 1.0, ParameterValues{}},
    };
    for (const Case& c : cases) {
        ParameterValues v;
        v.store(c.id, c.value);
        EXPECT_EQ(v, c.expected) << "id " << c.id << " value " << c.value;
    }
}

// NaN must give 0. For plus and minus 1e300 the test fixes only the sign of the result, so any
// conversion that saturates passes.
TEST(ParameterValuesStore, SoftKneeFromAbsurdValuesIsDefined) {
    ParameterValues v;
    v.store(kSoftKnee, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(v.softKnee, 0);
    v.store(kSoftKnee, 1e300);
    EXPECT_GT(v.softKnee, 1);
    v.store(kSoftKnee, -1e300);
    EXPECT_LT(v.softKnee, 0);
}

TEST(ParameterValuesLimited, LimitsToRangeAndReplacesNaNByDefault) {
    ParameterValues v;
    v.attack = -0.5;
    v.release = 1.5;
    v.threshold = std::numeric_limits<double>::quiet_NaN();
    v.ratio = std::numeric_limits<double>::infinity();
    v.outputGain = 0.3;
    v.softKnee = 2;
    // limited() returns a copy with these changes: below range becomes 0, above range becomes 1,
    // NaN becomes the default 0.5 and +infinity becomes 1. softKnee is left as it is.
    const ParameterValues l = v.limited();
    EXPECT_EQ(l.attack, 0.0);
    EXPECT_EQ(l.release, 1.0);
    EXPECT_EQ(l.threshold, 0.5);
    EXPECT_EQ(l.ratio, 1.0);
    EXPECT_EQ(l.outputGain, 0.3);
    EXPECT_EQ(l.softKnee, 2) << "only 1 selects the soft knee";
    EXPECT_TRUE(std::isnan(v.threshold)) << "the record itself keeps what it holds";
}

TEST(ParameterSet, DefaultsLieAtHalfAndMappingsMatchTheirInverse) {
    for (const ParameterDefinition& p : kParameterSet) {
        // Toggles and read-only parameters are skipped, so only continuous settings have their
        // defaults and mappings checked.
        if (p.kind == ParamKind::Toggle || p.flags & ParamFlags::kIsReadOnly)
            continue;
        // The first release's five settings rest at half; Mix at 100 %.
        EXPECT_NEAR(defaultNormalized(p), p.id == kMix ? 1.0 : 0.5, 1e-15) << p.id;
        // toNormalized must undo toPlain within 1e-14 at five points across 0..1.
        for (double n : {0.0, 0.25, 0.5, 0.75, 1.0})
            EXPECT_NEAR(toNormalized(p, toPlain(p, n)), n, 1e-14) << p.id;
    }
    EXPECT_NEAR(toPlain(kParameterSet[kRelease], 0.5), 500.0, 1e-9);
    EXPECT_NEAR(toPlain(kParameterSet[kRatio], 0.5), 4.0, 1e-12);
    // Each definition's id must equal its index, which is what lets kParameterSet[kRelease] and
    // kParameterSet[id] index by id.
    for (size_t i = 0; i < kParameterSet.size(); ++i)
        EXPECT_EQ(kParameterSet[i].id, i);
}
