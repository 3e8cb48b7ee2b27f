// Ids outside the parameter set, for every call that takes an id.
#include "controllertesting.h"

#include <limits>

namespace qz::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// kParameterCount is the first id past the set. 0x7FFFFFFF and 0xFFFFFFFF are the largest signed
// and unsigned 32-bit values.
constexpr ParamID kUnknownIds[] = {kParameterCount, 100, 0x7FFFFFFF, 0xFFFFFFFF};

using UnknownIdTest = ControllerTest;

TEST_F(UnknownIdTest, RefusedOrAnsweredWithTheSdkDefaults) {
    for (ParamID id : kUnknownIds) {
        SCOPED_TRACE(id);
        String128 text{};
        // The 'x' marker shows that a refused call leaves the text buffer unwritten.
        text[0] = 'x';
        EXPECT_EQ(controller->getParamStringByValue(id, 0.5, text), kResultFalse);
        EXPECT_EQ(text[0], 'x');

        ParamValue normalized = 0.125;
        EXPECT_EQ(typed(id, "0.5", normalized), kResultFalse);
        EXPECT_EQ(normalized, 0.125);

        EXPECT_EQ(controller->setParamNormalized(id, 0.5), kResultFalse);
        // A NaN value for an unknown id is refused the same way.
        EXPECT_EQ(controller->setParamNormalized(id, std::numeric_limits<double>::quiet_NaN()), kResultFalse);

        ParameterInfo info{};
        EXPECT_EQ(controller->getParameterInfoByTag(id, info), kResultFalse);

        // Value-returning calls have no result code: the SDK answers 0 and
        // passes conversions through unchanged.
        EXPECT_EQ(controller->getParamNormalized(id), 0.0);
        EXPECT_EQ(controller->normalizedParamToPlain(id, 0.25), 0.25);
        EXPECT_EQ(controller->plainParamToNormalized(id, 12.0), 12.0);
    }
}

// Valid indexes run from 0 to kParameterCount - 1, so -1, the count itself and 1000 are refused.
TEST_F(UnknownIdTest, IndexesOutsideTheSetAreRefused) {
    for (int32 index : {-1, static_cast<int32>(kParameterCount), 1000}) {
        ParameterInfo info{};
        EXPECT_EQ(controller->getParameterInfo(index, info), kResultFalse) << index;
    }
}

// A refused write past the set must leave every parameter at its default: 0.5 up to kOutputGain,
// 0.8 for kReduction, 1.0 for kMix and 0 for the rest.
TEST_F(UnknownIdTest, KnownParametersAreUntouched) {
    ASSERT_EQ(controller->setParamNormalized(kParameterCount, 1.0), kResultFalse);
    for (ParamID id = 0; id < kParameterCount; ++id)
        EXPECT_EQ(controller->getParamNormalized(id),
                  id <= kOutputGain ? 0.5 : id == kReduction ? 0.8 : id == kMix ? 1.0 : 0.0)
            << id;
}

} // namespace
} // namespace qz::testing
