// setComponentState: the processor's record (and an earlier release's 60
// bytes) reaches the parameters.
#include "controllertesting.h"

#include "parameters/parametervalues.h"

#include "public.sdk/source/common/memorystream.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace qz::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Serializes the record with ParameterValues::writeState into a fresh MemoryStream and copies out
// every byte written, so the tests feed the controller exactly what the processor side would
// store; a failed write is reported but whatever bytes were written are still returned.
std::vector<char> recordBytes(const ParameterValues& values) {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    EXPECT_EQ(values.writeState(stream), kResultOk);
    return std::vector<char>(stream->getData(), stream->getData() + stream->getSize());
}

// Wraps only the first size bytes of the vector, so a size below bytes.size() gives a cut-off
// stream; the stream is built over bytes.data(), so the caller keeps the vector alive while the
// stream is read.
IPtr<MemoryStream> streamOf(std::vector<char>& bytes, size_t size) {
    return owned(new MemoryStream(bytes.data(), static_cast<TSize>(size)));
}

// Every field differs from its default (0.5 for the ranges, 0.0 for toggles and Sidechain, 1.0 for
// Mix), so a field that is skipped or read into the wrong parameter shows up as a wrong value.
ParameterValues exampleRecord() {
    ParameterValues values;
    values.attack = 0.25;
    values.release = 0.75;
    values.threshold = 0.0;
    values.ratio = 1.0;
    values.outputGain = 0.5;
    values.softKnee = 1;
    values.lookAhead = true;
    values.bypass = false;
    values.sidechain = true;
    values.mix = 0.375;
    return values;
}

class ComponentStateTest : public ControllerTest {
protected:
    // Serializes the whole record and hands every byte of it to the controller, returning its
    // result unchanged.
    tresult load(const ParameterValues& values) {
        std::vector<char> bytes = recordBytes(values);
        return controller->setComponentState(streamOf(bytes, bytes.size()));
    }

    // Every parameter away from its default and from the example record,
    // meters included, so a missing or stray change shows.
    void setMarkers() {
        for (ParamID id = 0; id < kParameterCount; ++id)
            ASSERT_EQ(controller->setParamNormalized(id, marker(id)), kResultTrue);
    }
    // Gives id 0 the value 0.1 and id 15 the value 0.85, in steps of 0.05, so no two parameters
    // share a value and none sits at 0 or 1.
    static ParamValue marker(ParamID id) { return 0.1 + 0.05 * id; }
};

TEST_F(ComponentStateTest, ExampleRecordSetsEverySetting) {
    setMarkers();
    ASSERT_EQ(load(exampleRecord()), kResultOk);
    // Soft Knee 1 and Look Ahead true both become 1.0; the index into this array is the parameter
    // id.
    const ParamValue expected[] = {0.25, 0.75, 0.0, 1.0, 0.5, 1.0, 1.0};
    for (ParamID id = 0; id <= 6; ++id)
        EXPECT_EQ(controller->getParamNormalized(id), expected[id]) << id;
    EXPECT_EQ(controller->getParamNormalized(kBypass), 0.0);
    EXPECT_EQ(controller->getParamNormalized(kSidechain), 1.0);
    EXPECT_EQ(controller->getParamNormalized(kMix), 0.375);
    EXPECT_EQ(shown(kSidechain, 1.0), "External");
    EXPECT_EQ(shown(kSidechain, 0.0), "Internal");
    // The record carries no meter values, so loading it leaves the read-only meters at their
    // markers.
    for (ParamID id : {kVuIn, kVuOut, kOverIn, kOverOut, kAbove, kReduction})
        EXPECT_EQ(controller->getParamNormalized(id), marker(id)) << "meter " << id;
    EXPECT_EQ(shown(kSoftKnee, controller->getParamNormalized(kSoftKnee)), "On");
}

// Logs each (id, value) pair it receives before passing it on, so the test can check which
// parameters setComponentState sets and in what order.
class RecordingController : public PlugController {
public:
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override {
        calls.emplace_back(id, value);
        return PlugController::setParamNormalized(id, value);
    }
    std::vector<std::pair<ParamID, ParamValue>> calls;
};

TEST(ComponentStateOrderTest, SetsParametersInRecordOrderThroughTheInterface) {
    // Not a ControllerTest fixture, so the controller is initialized here with its own context and
    // terminated at the end.
    IPtr<RecordingController> recording = owned(new RecordingController);
    IPtr<FObject> context = owned(new FObject);
    ASSERT_EQ(recording->initialize(context), kResultOk);
    ParameterValues values = exampleRecord();
    // Bypass is set to true so that its call carries 1.0 rather than a default-looking 0.0.
    values.bypass = true;
    std::vector<char> bytes = recordBytes(values);
    // Calling through the IEditController pointer goes through the virtual interface, as a host
    // would.
    IEditController* asHostSeesIt = recording;
    ASSERT_EQ(asHostSeesIt->setComponentState(streamOf(bytes, bytes.size())), kResultOk);
    // Ten calls: ids 0–6, then 12, 14 and 15; no meter id and no Reduction (13) appear.
    const std::vector<std::pair<ParamID, ParamValue>> expected = {
        {0, 0.25}, {1, 0.75}, {2, 0.0}, {3, 1.0}, {4, 0.5}, {5, 1.0}, {6, 1.0}, {12, 1.0}, {14, 1.0}, {15, 0.375}};
    EXPECT_EQ(recording->calls, expected);
    recording->terminate();
}

// An integer Soft Knee above 1 reads as On (1.0) and below 0 as Off (0.0).
TEST_F(ComponentStateTest, SoftKneeIsLimitedToOffOrOn) {
    ParameterValues values;
    values.softKnee = 2;
    ASSERT_EQ(load(values), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(kSoftKnee), 1.0);
    values.softKnee = -1;
    ASSERT_EQ(load(values), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(kSoftKnee), 0.0);
}

TEST_F(ComponentStateTest, ValuesOutsideZeroToOneAreLimited) {
    ParameterValues values;
    values.attack = 1.5;
    values.release = -0.5;
    values.threshold = std::numeric_limits<double>::infinity();
    values.ratio = -std::numeric_limits<double>::infinity();
    values.outputGain = 1e300;
    ASSERT_EQ(load(values), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(kAttack), 1.0);
    EXPECT_EQ(controller->getParamNormalized(kRelease), 0.0);
    EXPECT_EQ(controller->getParamNormalized(kThreshold), 1.0);
    EXPECT_EQ(controller->getParamNormalized(kRatio), 0.0);
    EXPECT_EQ(controller->getParamNormalized(kOutputGain), 1.0);
}

// NaN for each of ids 0–4 gives 0.5, their default, and the display text for it contains no "nan".
TEST_F(ComponentStateTest, NotANumberTakesTheDefault) {
    setMarkers();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ParameterValues values;
    values.attack = values.release = values.threshold = values.ratio = values.outputGain = nan;
    ASSERT_EQ(load(values), kResultOk);
    for (ParamID id = 0; id <= kOutputGain; ++id) {
        const ParamValue value = controller->getParamNormalized(id);
        EXPECT_EQ(value, 0.5) << id;
        EXPECT_EQ(shown(id, value).find("nan"), std::string::npos) << id;
    }
}

TEST_F(ComponentStateTest, NotANumberFromTheHostTakesTheDefault) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (ParamID id = 0; id < kParameterCount; ++id) {
        // 0.9 is set first because it differs from every default, so the reset to the default is
        // visible.
        ASSERT_EQ(controller->setParamNormalized(id, 0.9), kResultTrue);
        ASSERT_EQ(controller->setParamNormalized(id, nan), kResultTrue);
        // These defaults match the defaultNormalizedValue column the controller reports: 0.5 for
        // ids 0–4, 0.8 for Reduction, 1.0 for Mix and 0.0 for the rest.
        EXPECT_EQ(controller->getParamNormalized(id),
                  id <= kOutputGain ? 0.5 : id == kReduction ? 0.8 : id == kMix ? 1.0 : 0.0)
            << id;
    }
}

TEST_F(ComponentStateTest, TruncatedStreamChangesNothing) {
    setMarkers();
    std::vector<char> bytes = recordBytes(exampleRecord());
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kStateSize));
    // 59 is one byte short of the 60-byte record, and 48, 8 and 0 are shorter still; each gives
    // kResultFalse with all markers intact, so no part of a short record is applied.
    for (size_t size : {59u, 48u, 8u, 0u}) {
        EXPECT_EQ(controller->setComponentState(streamOf(bytes, size)), kResultFalse) << size;
        for (ParamID id = 0; id < kParameterCount; ++id)
            EXPECT_EQ(controller->getParamNormalized(id), marker(id)) << size << " id " << id;
    }
}

TEST_F(ComponentStateTest, AbsentStreamChangesNothing) {
    setMarkers();
    EXPECT_EQ(controller->setComponentState(nullptr), kResultFalse);
    for (ParamID id = 0; id < kParameterCount; ++id)
        EXPECT_EQ(controller->getParamNormalized(id), marker(id)) << id;
}

// With 60 bytes the record is cut to the shorter layout; with kStateSize it stays whole. In both
// cases four 0x7f bytes follow it.
TEST_F(ComponentStateTest, BytesAfterTheRecordAreLeftUnread) {
    // An earlier release's 60 bytes, and ours, each followed by bytes that
    // are not part of it.
    for (size_t recordSize : {size_t{60}, static_cast<size_t>(kStateSize)}) {
        std::vector<char> bytes = recordBytes(exampleRecord());
        bytes.resize(recordSize);
        bytes.insert(bytes.end(), {'\x7f', '\x7f', '\x7f', '\x7f'});
        IPtr<MemoryStream> stream = streamOf(bytes, bytes.size());
        // Markers are set again on each pass, so values from the first pass cannot hide a missing
        // change in the second.
        setMarkers();
        ASSERT_EQ(controller->setComponentState(stream), kResultOk);
        EXPECT_EQ(controller->getParamNormalized(kAttack), 0.25);
        EXPECT_EQ(controller->getParamNormalized(kLookAhead), 1.0);
        // The earlier record sets the added settings to their defaults.
        EXPECT_EQ(controller->getParamNormalized(kSidechain), recordSize == 60 ? 0.0 : 1.0);
        EXPECT_EQ(controller->getParamNormalized(kMix), recordSize == 60 ? 1.0 : 0.375);
        // Starts at -1 so a tell that leaves position unwritten fails the check.
        int64 position = -1;
        ASSERT_EQ(stream->tell(&position), kResultOk);
        // The stream position equals recordSize, so setComponentState reads exactly one record and
        // leaves the trailing bytes for the next reader.
        EXPECT_EQ(position, static_cast<int64>(recordSize));
    }
}

} // namespace
} // namespace qz::testing
