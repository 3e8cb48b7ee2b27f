// The component state record: the first release's 60 bytes exactly, the
// extension after them, short and long streams, records of the earlier
// release, switch integers, and a stream that refuses writing.
#include "parameters/parametervalues.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

using namespace Steinberg;
using qz::ParameterValues;

namespace {

// Serializes v through writeState, expecting success, and returns everything the stream holds
// afterwards. After a failed write, the bytes written so far are still returned.
std::vector<uint8_t> bytesOf(const ParameterValues& v) {
    MemoryStream stream;
    EXPECT_EQ(v.writeState(&stream), kResultOk);
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
    return {data, data + stream.getSize()};
}

// Builds a readable stream from bytes. write leaves the position at the end, so without the seek
// back to 0 readState would find nothing to read. The const_cast only satisfies write's non-const
// buffer parameter.
IPtr<MemoryStream> streamOf(const std::vector<uint8_t>& bytes) {
    auto stream = owned(new MemoryStream);
    int32 written = 0;
    stream->write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

// The eight bytes that each of the five leading double fields writes at its default, low byte
// first.
const std::vector<uint8_t> kHalf{0, 0, 0, 0, 0, 0, 0xE0, 0x3F};

// The extension of a record: tag and version, Sidechain, Mix.
std::vector<uint8_t> extensionBytes(int32_t sidechain, double mix) {
    // Four fixed bytes of tag and version open the extension. A 16-byte tail of zeros, whose tag
    // differs, is refused in the earlier-release test.
    std::vector<uint8_t> bytes{0x01, 0x00, 0x7A, 0x71};
    uint8_t field[8];
    // memcpy copies the host's byte order, so these expected bytes match the writer only where
    // both use the same order.
    std::memcpy(field, &sidechain, 4);
    bytes.insert(bytes.end(), field, field + 4);
    std::memcpy(field, &mix, 8);
    bytes.insert(bytes.end(), field, field + 8);
    return bytes;
}

} // namespace

// The layout, traced: 8 reserved zero bytes; five doubles at offsets 8 to 47; softKnee, lookAhead
// and bypass as int32 at 48, 52 and 56, which makes 60 bytes. Then comes the 16-byte extension: 4
// tag bytes, an int32 sidechain and a double mix. That is 76 bytes in all, which must equal
// kStateSize.
TEST(ComponentState, DefaultsWriteTheDocumentedSixtyBytesThenTheExtension) {
    std::vector<uint8_t> expected(8, 0);
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), kHalf.begin(), kHalf.end());
    expected.insert(expected.end(), 12, 0);
    const auto extension = extensionBytes(0, 1.0);
    expected.insert(expected.end(), extension.begin(), extension.end());
    EXPECT_EQ(bytesOf(ParameterValues{}), expected);
    EXPECT_EQ(expected.size(), static_cast<size_t>(qz::kStateSize));
}

TEST(ComponentState, ExampleRecordBytes) {
    ParameterValues v;
    v.attack = 1.0;
    v.threshold = 0.25;
    v.softKnee = 1;
    v.lookAhead = true;
    v.sidechain = true;
    v.mix = 0.25;
    const auto bytes = bytesOf(v);
    // 60 bytes of base record plus 16 bytes of extension.
    ASSERT_EQ(bytes.size(), 76u);
    // Attack is the first double, at offset 8; threshold is the third, at offset 24.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 32),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xD0, 0x3F}));
    // softKnee 1 at offset 48, lookAhead 1 at 52, bypass 0 at 56.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 48, bytes.begin() + 60),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 60, bytes.end()), extensionBytes(1, 0.25));
}

// What an earlier release saved, and what it reads of ours.
TEST(ComponentState, EarlierReleasesRecordsReadWithTheAddedSettingsAtTheirDefaults) {
    ParameterValues saved;
    saved.attack = 0.2;
    saved.softKnee = 1;
    saved.bypass = true;
    saved.sidechain = true;
    saved.mix = 0.3;
    const auto bytes = bytesOf(saved);

    // A 60-byte record: the settings it has, Internal and 100 % for the rest,
    // whatever the record held before.
    ParameterValues v = saved;
    // v starts as a copy of saved, so its sidechain true and mix 0.3 must be overwritten. A record
    // without an extension resets them instead of keeping the old values.
    ASSERT_EQ(v.readState(streamOf({bytes.begin(), bytes.begin() + 60})), kResultOk);
    ParameterValues expected = saved;
    expected.sidechain = false;
    expected.mix = 1.0;
    EXPECT_EQ(v, expected);

    // An earlier release's reader takes the first 60 bytes of ours and gets
    // the same settings as from its own record: they are its record.
    ParameterValues earlier = saved;
    earlier.sidechain = false;
    earlier.mix = 1.0;
    const auto earlierBytes = bytesOf(earlier);
    // The first 60 bytes do not depend on sidechain or mix, so the extension never changes what an
    // earlier reader sees.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60),
              std::vector<uint8_t>(earlierBytes.begin(), earlierBytes.begin() + 60));

    // Bytes after the 60 that are not a whole extension of ours: defaults,
    // and the stream is left right after the record.
    for (std::vector<uint8_t> tail : {std::vector<uint8_t>{1, 2, 3, 4}, std::vector<uint8_t>(16, 0),
                                      std::vector<uint8_t>(bytes.begin() + 60, bytes.end() - 1)}) {
        // The three tails are a short one, a full-length one with the wrong tag, and this writer's
        // own extension one byte short. Each must be refused without being consumed, so the
        // position stays at 60.
        std::vector<uint8_t> record(bytes.begin(), bytes.begin() + 60);
        record.insert(record.end(), tail.begin(), tail.end());
        auto stream = streamOf(record);
        ParameterValues w = saved;
        ASSERT_EQ(w.readState(stream), kResultOk) << tail.size();
        EXPECT_EQ(w, expected) << tail.size();
        int64 pos = 0;
        stream->tell(&pos);
        EXPECT_EQ(pos, 60) << tail.size();
    }
}

// Hostile extensions: taken as stored, limited where the settings are derived.
TEST(ComponentState, ExtensionValuesOutsideTheirRangeAreKeptAndLimitedOnUse) {
    // sidechain reads as external only above zero: 2 and 1 give true, -1 and 0 give false. mix is
    // stored as given; limited() clamps it to 0..1, turns NaN into the default 1.0 and -infinity
    // into 0.
    for (const auto& [sidechain, mix, expectExternal, expectMix] :
         {std::tuple{2, 7.5, true, 1.0}, std::tuple{-1, -3.0, false, 0.0},
          std::tuple{1, std::numeric_limits<double>::quiet_NaN(), true, 1.0},
          std::tuple{0, -std::numeric_limits<double>::infinity(), false, 0.0}}) {
        auto bytes = bytesOf(ParameterValues{});
        // Cutting the record to 60 bytes and appending a hand-built extension replaces the
        // writer's own extension.
        bytes.resize(60);
        const auto extension = extensionBytes(sidechain, mix);
        bytes.insert(bytes.end(), extension.begin(), extension.end());
        ParameterValues v;
        ASSERT_EQ(v.readState(streamOf(bytes)), kResultOk);
        EXPECT_EQ(v.sidechain, expectExternal) << sidechain;
        EXPECT_EQ(v.limited().mix, expectMix) << mix;
    }
}

// Out-of-range and extreme doubles and a softKnee of 7 must survive a write and a read unchanged,
// so neither direction may clamp.
TEST(ComponentState, RoundTripKeepsEveryFieldBitForBit) {
    ParameterValues v;
    v.attack = 0.123456789012345;
    v.release = -0.5; // out of range values are stored as they are
    v.threshold = 1.75;
    v.ratio = 1e-300;
    v.outputGain = 0.999999999999;
    v.softKnee = 7;
    v.bypass = true;
    v.sidechain = true;
    v.mix = 0.437;
    ParameterValues back;
    auto stream = streamOf(bytesOf(v));
    ASSERT_EQ(back.readState(stream), kResultOk);
    EXPECT_EQ(back, v);
}

TEST(ComponentState, ShortStreamFailsAndChangesNothing) {
    auto bytes = bytesOf(ParameterValues{});
    // One byte short of the 60-byte base record.
    bytes.resize(59);
    ParameterValues v;
    v.attack = 0.9;
    const ParameterValues before = v;
    // A failed read must leave every field as it was, so no field may change before all 60 bytes
    // have arrived.
    EXPECT_EQ(v.readState(streamOf(bytes)), kResultFalse);
    EXPECT_EQ(v, before);
    // A null stream and an empty stream both fail in the same way.
    EXPECT_EQ(v.readState(nullptr), kResultFalse);
    EXPECT_EQ(v, before);
    EXPECT_EQ(v.readState(streamOf({})), kResultFalse);
}

TEST(ComponentState, LongStreamReadsTheRecordAndLeavesTheRest) {
    ParameterValues written;
    written.ratio = 0.75;
    written.mix = 0.5;
    auto bytes = bytesOf(written);
    // Four extra bytes follow a complete 76-byte record; they must stay unread, with the position
    // ending at kStateSize.
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    auto stream = streamOf(bytes);
    ParameterValues v;
    ASSERT_EQ(v.readState(stream), kResultOk);
    EXPECT_EQ(v, written);
    int64 pos = 0;
    stream->tell(&pos);
    EXPECT_EQ(pos, qz::kStateSize);
}

TEST(ComponentState, ReservedWordIsIgnoredAndSwitchesReadAsGreaterThanZero) {
    struct Case {
        int32_t lookAhead, bypass;
        bool expectLookAhead, expectBypass;
    };
    for (const Case& c : {Case{2, -1, true, false}, Case{-1, 2, false, true}, Case{0, 1, false, true}}) {
        auto bytes = bytesOf(ParameterValues{});
        // The reserved word, the first eight bytes, is filled with 0xAB; the values read must not
        // depend on it.
        std::memset(bytes.data(), 0xAB, 8);
        // The lookAhead integer goes at offset 52 and bypass at 56; each reads as true only when
        // greater than zero.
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
    // Writes at most the remaining capacity and reports the shortened count through
    // numBytesWritten. Once capacity reaches 0, every later write stores nothing.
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
    // Every capacity is below the 76 bytes a record needs. A capacity of 60 holds the base record
    // exactly, so it fails only on the extension.
    for (int32 capacity : {0, 7, 59, 60, 75}) {
        auto stream = owned(new ShortWriteStream(capacity));
        EXPECT_EQ(ParameterValues{}.writeState(stream), kResultFalse) << capacity;
    }
    EXPECT_EQ(ParameterValues{}.writeState(nullptr), kResultFalse);
}
