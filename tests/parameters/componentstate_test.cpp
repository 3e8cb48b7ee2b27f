// The 60-byte component state record: exact bytes, short and long streams,
// switch integers, and a stream that refuses writing.
#include "parameters/parametervalues.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Steinberg;
using qz::ParameterValues;

namespace {

std::vector<uint8_t> bytesOf(const ParameterValues& v) {
    MemoryStream stream;
    EXPECT_EQ(v.writeState(&stream), kResultOk);
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
    return {data, data + stream.getSize()};
}

IPtr<MemoryStream> streamOf(const std::vector<uint8_t>& bytes) {
    auto stream = owned(new MemoryStream);
    int32 written = 0;
    stream->write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

const std::vector<uint8_t> kHalf{0, 0, 0, 0, 0, 0, 0xE0, 0x3F};

} // namespace

TEST(ComponentState, DefaultsWriteTheDocumentedSixtyBytes) {
    std::vector<uint8_t> expected(8, 0);
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), kHalf.begin(), kHalf.end());
    expected.insert(expected.end(), 12, 0);
    EXPECT_EQ(bytesOf(ParameterValues{}), expected);
}

TEST(ComponentState, ExampleRecordBytes) {
    ParameterValues v;
    v.attack = 1.0;
    v.threshold = 0.25;
    v.softKnee = 1;
    v.lookAhead = true;
    const auto bytes = bytesOf(v);
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 32),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xD0, 0x3F}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 48, bytes.end()),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ComponentState, RoundTripKeepsEveryFieldBitForBit) {
    ParameterValues v;
    v.attack = 0.123456789012345;
    v.release = -0.5; // out of range values are stored as they are
    v.threshold = 1.75;
    v.ratio = 1e-300;
    v.outputGain = 0.999999999999;
    v.softKnee = 7;
    v.bypass = true;
    ParameterValues back;
    auto stream = streamOf(bytesOf(v));
    ASSERT_EQ(back.readState(stream), kResultOk);
    EXPECT_EQ(back, v);
}

TEST(ComponentState, ShortStreamFailsAndChangesNothing) {
    auto bytes = bytesOf(ParameterValues{});
    bytes.pop_back();
    ParameterValues v;
    v.attack = 0.9;
    const ParameterValues before = v;
    EXPECT_EQ(v.readState(streamOf(bytes)), kResultFalse);
    EXPECT_EQ(v, before);
    EXPECT_EQ(v.readState(nullptr), kResultFalse);
    EXPECT_EQ(v, before);
    EXPECT_EQ(v.readState(streamOf({})), kResultFalse);
}

TEST(ComponentState, LongStreamReadsSixtyBytesAndLeavesTheRest) {
    ParameterValues written;
    written.ratio = 0.75;
    auto bytes = bytesOf(written);
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    auto stream = streamOf(bytes);
    ParameterValues v;
    ASSERT_EQ(v.readState(stream), kResultOk);
    EXPECT_EQ(v, written);
    int64 pos = 0;
    stream->tell(&pos);
    EXPECT_EQ(pos, 60);
}

TEST(ComponentState, ReservedWordIsIgnoredAndSwitchesReadAsGreaterThanZero) {
    struct Case {
        int32_t lookAhead, bypass;
        bool expectLookAhead, expectBypass;
    };
    for (const Case& c : {Case{2, -1, true, false}, Case{-1, 2, false, true}, Case{0, 1, false, true}}) {
        auto bytes = bytesOf(ParameterValues{});
        std::memset(bytes.data(), 0xAB, 8);
        std::memcpy(bytes.data() + 52, &c.lookAhead, 4);
        std::memcpy(bytes.data() + 56, &c.bypass, 4);
        ParameterValues v;
        ASSERT_EQ(v.readState(streamOf(bytes)), kResultOk);
        EXPECT_EQ(v.lookAhead, c.expectLookAhead) << c.lookAhead;
        EXPECT_EQ(v.bypass, c.expectBypass) << c.bypass;
    }
}

namespace {
// A host stream that accepts only a limited number of bytes.
class ShortWriteStream : public MemoryStream {
public:
    explicit ShortWriteStream(int32 capacity) : capacity(capacity) {}
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        const int32 n = std::min(numBytes, capacity);
        capacity -= n;
        return MemoryStream::write(buffer, n, numBytesWritten);
    }

private:
    int32 capacity;
};
} // namespace

TEST(ComponentState, RefusedWriteIsReported) {
    for (int32 capacity : {0, 7, 59}) {
        auto stream = owned(new ShortWriteStream(capacity));
        EXPECT_EQ(ParameterValues{}.writeState(stream), kResultFalse) << capacity;
    }
    EXPECT_EQ(ParameterValues{}.writeState(nullptr), kResultFalse);
}
