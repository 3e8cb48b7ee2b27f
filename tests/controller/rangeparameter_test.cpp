// The range parameter classes on their own.
#include "controller/qzexprangeparameter.h"
#include "controller/qzrangeparameter.h"
#include "controllertesting.h"

#include <cmath>
#include <string>

namespace qz::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Builds a parameter of class P with id 42, flagged kCanAutomate unless flags are given. Title and
// units are copied into locals that live until the constructor returns. Null units reach the
// constructor as nullptr, not as an empty string. owned() hands the new object's first reference
// to the IPtr.
template <class P>
IPtr<P> make(const std::u16string& title, const char16_t* units, double min, double max, double def,
             int32 flags = ParameterInfo::kCanAutomate) {
    std::u16string t = title;
    std::u16string u = units ? std::u16string(units) : std::u16string();
    return owned(new P(sdkText(t), 42, units ? sdkText(u) : nullptr, min, max, def, flags));
}

TEST(RangeParameterTest, ConstructorFillsTheDescriptor) {
    // The flags 0x10001 must come back unchanged. The default 0 in -20..20 maps linearly to (0 +
    // 20) / 40 = 0.5, which is both the descriptor's default and the starting value. Precision
    // starts at 4.
    auto p = make<QZRangeParameter>(u"Output Gain", u"dB", -20, 20, 0, 0x10001);
    const ParameterInfo& info = p->getInfo();
    EXPECT_EQ(info.id, 42u);
    EXPECT_EQ(ascii(info.title), "Output Gain");
    EXPECT_EQ(ascii(info.units), "dB");
    EXPECT_EQ(ascii(info.shortTitle), "");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags, 0x10001);
    EXPECT_EQ(info.defaultNormalizedValue, 0.5);
    EXPECT_EQ(p->getNormalized(), 0.5);
    EXPECT_EQ(p->getPrecision(), 4);
    EXPECT_EQ(p->getMin(), -20.0);
    EXPECT_EQ(p->getMax(), 20.0);
}

TEST(RangeParameterTest, AbsentUnitsLeaveUnitsEmpty) {
    auto p = make<QZExpRangeParameter>(u"Ratio", nullptr, 0.8, 20, 4);
    EXPECT_EQ(ascii(p->getInfo().units), "");
}

// String128 holds 128 UTF-16 units, so a 300-unit title or units string keeps 127 plus the
// terminator. Both classes run through the base pointer, so the cut is checked for each.
TEST(RangeParameterTest, LongTitleAndUnitsAreCutAt127Units) {
    const std::u16string longText(300, u'a');
    for (bool exponential : {false, true}) {
        IPtr<RangeParameter> p;
        if (exponential)
            p = make<QZExpRangeParameter>(longText, longText.c_str(), 1, 10, 1);
        else
            p = make<QZRangeParameter>(longText, longText.c_str(), 0, 1, 0);
        EXPECT_EQ(ascii(p->getInfo().title), std::string(127, 'a'));
        EXPECT_EQ(ascii(p->getInfo().units), std::string(127, 'a'));
    }
}

// The exponential class maps by log(v / min) / log(max / min): 500 in 50..5000 gives log 10 / log
// 100 = 0.5. Defaults outside the range are not limited: 300 in 0..200 gives 1.5, and 5 in
// 50..5000 gives log 0.1 / log 100 = -0.5.
TEST(RangeParameterTest, DefaultIsMappedByTheClassAndNotLimited) {
    EXPECT_EQ(make<QZExpRangeParameter>(u"Release", u"ms", 50, 5000, 500)->getInfo().defaultNormalizedValue, 0.5);
    EXPECT_EQ(make<QZExpRangeParameter>(u"Release", u"ms", 50, 5000, 50)->getInfo().defaultNormalizedValue, 0.0);
    auto above = make<QZRangeParameter>(u"Attack", u"ms", 0, 200, 300);
    EXPECT_EQ(above->getInfo().defaultNormalizedValue, 1.5);
    EXPECT_EQ(above->getNormalized(), 1.5);
    auto below = make<QZExpRangeParameter>(u"Release", u"ms", 50, 5000, 5);
    EXPECT_DOUBLE_EQ(below->getInfo().defaultNormalizedValue, -0.5);
}

// toPlain is min * (max / min)^n, so 0.5 gives 50 * 100^0.5 = 500 and 2.0 gives 50 * 100^2 =
// 500000. toNormalized inverts it, so 0.3 survives a round trip.
TEST(RangeParameterTest, ExponentialMappingBothWays) {
    auto release = make<QZExpRangeParameter>(u"Release", u"ms", 50, 5000, 500);
    EXPECT_EQ(release->toPlain(0.0), 50.0);
    EXPECT_NEAR(release->toPlain(1.0), 5000.0, 1e-9);
    EXPECT_NEAR(release->toPlain(0.5), 500.0, 1e-9);
    EXPECT_EQ(release->toNormalized(50.0), 0.0);
    EXPECT_NEAR(release->toNormalized(5000.0), 1.0, 1e-15);
    EXPECT_NEAR(release->toNormalized(release->toPlain(0.3)), 0.3, 1e-15);
    // Unlimited: the callers limit.
    EXPECT_NEAR(release->toPlain(2.0), 500000.0, 1e-6);
    EXPECT_NEAR(release->toNormalized(5.0), -0.5, 1e-15);
}

// The mappings read min and max at each call, so a range changed after construction takes effect
// at once.
TEST(RangeParameterTest, MappingFollowsARangeChangedLater) {
    auto release = make<QZExpRangeParameter>(u"Release", u"ms", 50, 5000, 500);
    release->setMax(500);
    EXPECT_NEAR(release->toPlain(1.0), 500.0, 1e-9);
    auto attack = make<QZRangeParameter>(u"Attack", u"ms", 0, 200, 100);
    attack->setMin(100);
    EXPECT_EQ(attack->toPlain(0.0), 100.0);
}

TEST(RangeParameterTest, PrecisionZeroPrintsNoPoint) {
    auto p = make<QZRangeParameter>(u"Attack", u"ms", 0, 200, 100);
    p->setPrecision(0);
    String128 text{};
    p->toString(0.5, text);
    EXPECT_EQ(ascii(text), "100");
    p->setPrecision(3);
    p->toString(0.5, text);
    EXPECT_EQ(ascii(text), "100.000");
}

// In -1..1 the plain value is 2n - 1. So 0.49998 gives -0.00004, printed as plain zero, while
// 0.49997 gives -0.00006, printed with its sign and digits. Six decimals would show both, so the
// cut comes from a fixed threshold, not from the precision.
TEST(RangeParameterTest, NearZeroRuleDoesNotDependOnPrecision) {
    auto p = make<QZRangeParameter>(u"Gain", u"dB", -1, 1, 0);
    p->setPrecision(6);
    String128 text{};
    p->toString(0.5 - 0.00002, text); // -0.00004
    EXPECT_EQ(ascii(text), "0.000000");
    p->toString(0.5 - 0.00003, text); // -0.00006
    EXPECT_EQ(ascii(text), "-0.000060");
}

// Unlike the mappings and the default, setNormalized limits its input to [0, 1].
TEST(RangeParameterTest, SetNormalizedLimitsToZeroToOne) {
    auto p = make<QZExpRangeParameter>(u"Ratio", nullptr, 0.8, 20, 4);
    p->setNormalized(7.0);
    EXPECT_EQ(p->getNormalized(), 1.0);
    p->setNormalized(-7.0);
    EXPECT_EQ(p->getNormalized(), 0.0);
}

} // namespace
} // namespace qz::testing
