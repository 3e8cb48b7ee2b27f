// The Linux and the Windows bundle process the same input with the same
// settings alike: qz-raw-process, built for each platform from one source,
// runs the Linux bundle natively and the Windows bundle under Wine. Samples
// agree within 1e-9 relative (the two C libraries round exp and log
// differently), the meter flags exactly, the state records byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// testSignal sizes itself from this rate, and run passes it to both processes.
constexpr double kSampleRate = 44100.0;
constexpr double kRelativeTolerance = 1e-9;
// Below the engine's anti-denormal offset a relative comparison says nothing.
constexpr double kAbsoluteFloor = 1e-18;

// Meter IDs in the records. Those from kOverIn to kAbove are flags compared exactly, and the
// others are compared within tolerance.
enum : uint32_t { kVuIn = 7, kVuOut = 8, kOverIn = 9, kOverOut = 10, kAbove = 11 };

std::vector<char> readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A missing file gives an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<double> readDoubles(const fs::path& path) {
    const auto bytes = readBytes(path);
    // Raw native doubles; trailing bytes short of a full double are dropped.
    std::vector<double> values(bytes.size() / sizeof(double));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

struct MeterRecord {
    int32_t block;
    uint32_t id;
    double value;
};

// Each record is 16 bytes: block at offset 0, ID at 4 and value at 8. Copying field by field keeps
// the struct's padding out of it, and a partial trailing record is ignored.
std::vector<MeterRecord> readMeters(const fs::path& path) {
    const auto bytes = readBytes(path);
    std::vector<MeterRecord> records(bytes.size() / 16);
    for (size_t i = 0; i < records.size(); ++i) {
        std::memcpy(&records[i].block, bytes.data() + 16 * i, 4);
        std::memcpy(&records[i].id, bytes.data() + 16 * i + 4, 4);
        std::memcpy(&records[i].value, bytes.data() + 16 * i + 8, 8);
    }
    return records;
}

// 1.0 and 1.0 + 5e-10 differ by 5e-10, which is under 1e-9 times 1.0, so they count as equal.
// Values closer than the floor always match.
bool close(double a, double b) {
    const double diff = std::fabs(a - b);
    return diff <= kAbsoluteFloor || diff <= kRelativeTolerance * std::max(std::fabs(a), std::fabs(b));
}

// Two seconds of stereo that crosses every meter: quiet tone, loud tone,
// overs, digital silence and noise, the channels different.
std::vector<double> testSignal() {
    // 2 * 44100 = 88200 frames, interleaved left and right, which makes 176400 values.
    const size_t frames = static_cast<size_t>(2 * kSampleRate);
    std::vector<double> x(frames * 2);
    // A local seed makes every call return the same signal, so the size check can call it again.
    uint32_t seed = 12345;
    for (size_t n = 0; n < frames; ++n) {
        const double t = double(n) / kSampleRate;
        double l = 0, r = 0;
        if (t < 0.5) {
            l = 0.05 * std::sin(2 * M_PI * 220 * t);
            r = 0.04 * std::sin(2 * M_PI * 277 * t);
        } else if (t < 1.0) {
            l = 0.9 * std::sin(2 * M_PI * 330 * t);
            r = 0.7 * std::sin(2 * M_PI * 330 * t + 1.0);
        } else if (t < 1.25) {
            // For the first 10 ms of each 50 ms the amplitude exceeds 1.0.
            const bool burst = std::fmod(t, 0.05) < 0.01;
            l = (burst ? 1.4 : 0.2) * std::sin(2 * M_PI * 1000 * t);
            r = (burst ? 1.2 : 0.1) * std::sin(2 * M_PI * 1500 * t);
        } else if (t < 1.5) {
            l = r = 0.0;
        } else {
            // Each step's top 24 bits over 2^24 fall in [0, 1), so each channel lies in [-0.25,
            // 0.25).
            seed = seed * 1664525u + 1013904223u;
            l = 0.5 * (double(seed >> 8) / double(1u << 24) - 0.5);
            seed = seed * 1664525u + 1013904223u;
            r = 0.5 * (double(seed >> 8) / double(1u << 24) - 0.5);
        }
        x[2 * n] = l;
        x[2 * n + 1] = r;
    }
    return x;
}

struct Setting {
    const char* name;
    int bits;
    int block;
    std::string parameters; // ID=VALUE ... (normalized)
};

const Setting kSettings[] = {
    {"defaults", 64, 512, ""},
    {"heavy_soft_knee_look_ahead", 64, 256, "0=0.05 1=0.3 2=0.1 3=0.9 4=0.7 5=1 6=1"},
    {"fast_hard_knee", 64, 1024, "0=0 1=0 2=0.2 3=1 4=0.5 5=0 6=0"},
    {"odd_blocks_32_bit", 32, 97, "0=0.3 1=0.6 2=0.3 3=0.6 4=0.4 5=1 6=0"},
    {"bypass", 64, 512, "2=0.1 3=0.9 12=1"},
};

// Lets gtest print a setting by its name.
void PrintTo(const Setting& s, std::ostream* os) { *os << s.name; }

class Equivalence : public ::testing::TestWithParam<Setting> {
protected:
    void SetUp() override {
        // Each process id gets its own scratch folder, so parallel runs share no files. The input
        // is written once as raw doubles.
        scratch_ = fs::path(QZ_SCRATCH_DIR) / ("equivalence-" + std::to_string(::getpid()));
        fs::create_directories(scratch_);
        input_ = scratch_ / "input.f64";
        const auto signal = testSignal();
        std::ofstream(input_, std::ios::binary)
            .write(reinterpret_cast<const char*>(signal.data()), std::streamsize(signal.size() * sizeof(double)));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }

    // Runs one side; the Windows side under Wine with Z: paths.
    void run(bool windows, const Setting& s, const fs::path& prefix) {
        // Both sides take the same trailing arguments: sample rate, block size, bits, then the
        // parameter assignments.
        const std::string args = " " + std::to_string(int(kSampleRate)) + " " + std::to_string(s.block) + " " +
                                 std::to_string(s.bits) + " " + s.parameters;
        std::string command;
        if (windows) {
            // Wine's debug output is muted and DISPLAY is emptied; Unix paths reach the Windows
            // program through Wine's Z: drive.
            command = std::string("env WINEDEBUG=-all DISPLAY= WINEPREFIX='") + QZ_WINEPREFIX + "' '" + QZ_WINE +
                      "' '" + QZ_WINDOWS_RAW_PROCESS + "' 'Z:" + QZ_WINDOWS_BUNDLE + "' 'Z:" + input_.string() +
                      "' 'Z:" + prefix.string() + "'" + args;
        } else {
            command = std::string("'") + QZ_LINUX_RAW_PROCESS + "' '" + QZ_LINUX_BUNDLE + "' '" + input_.string() +
                      "' '" + prefix.string() + "'" + args;
        }
        // A non-zero exit fails the test and shows the command.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    fs::path scratch_;
    fs::path input_;
};

TEST_P(Equivalence, LinuxAndWindowsBundlesAgree) {
    const Setting& s = GetParam();
    const fs::path linuxPrefix = scratch_ / "linux";
    const fs::path windowsPrefix = scratch_ / "windows";
    run(false, s, linuxPrefix);
    run(true, s, windowsPrefix);
    const bool bypassed = std::string(s.name) == "bypass";

    // Each run leaves .f64 samples, .meters records and .state bytes under its prefix.
    const auto a = readDoubles(linuxPrefix.string() + ".f64");
    const auto b = readDoubles(windowsPrefix.string() + ".f64");
    ASSERT_EQ(a.size(), testSignal().size());
    ASSERT_EQ(a.size(), b.size());
    size_t mismatches = 0;
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Every mismatch is counted, but only the first five are reported.
        if (!close(a[i], b[i]) && mismatches++ < 5)
            ADD_FAILURE() << "sample " << i << ": linux " << a[i] << ", windows " << b[i];
        const double scale = std::max(std::fabs(a[i]), std::fabs(b[i]));
        // The worst relative difference only covers samples above the floor; it is recorded as a
        // property and printed.
        if (scale > kAbsoluteFloor)
            worst = std::max(worst, std::fabs(a[i] - b[i]) / scale);
    }
    EXPECT_EQ(mismatches, 0u);
    RecordProperty("worst_relative_difference", std::to_string(worst));
    std::printf("%s: worst relative sample difference %.3g\n", s.name, worst);
    // The signal must have done something for the comparison to mean much.
    if (!bypassed)
        EXPECT_NE(a, readDoubles(input_)) << "the output equals the input";

    // Bypassed, the processor reports no meters at all.
    const auto ma = readMeters(linuxPrefix.string() + ".meters");
    const auto mb = readMeters(windowsPrefix.string() + ".meters");
    // When bypassed, the Linux side writes no records. Otherwise both sides must give the same
    // records in the same order.
    EXPECT_EQ(ma.empty(), bypassed);
    ASSERT_EQ(ma.size(), mb.size());
    bool sawFlag = false;
    for (size_t i = 0; i < ma.size(); ++i) {
        ASSERT_EQ(ma[i].block, mb[i].block) << "record " << i;
        ASSERT_EQ(ma[i].id, mb[i].id) << "record " << i;
        if (ma[i].id >= kOverIn && ma[i].id <= kAbove) {
            EXPECT_EQ(ma[i].value, mb[i].value) << "flag " << ma[i].id << " in block " << ma[i].block;
            sawFlag = sawFlag || ma[i].value != 0;
        } else {
            EXPECT_TRUE(close(ma[i].value, mb[i].value))
                << "meter " << ma[i].id << " in block " << ma[i].block << ": " << ma[i].value << " vs " << mb[i].value;
        }
    }
    if (!bypassed)
        EXPECT_TRUE(sawFlag) << "no over or above flag was raised: the signal is too tame";

    const auto sa = readBytes(linuxPrefix.string() + ".state");
    const auto sb = readBytes(windowsPrefix.string() + ".state");
    // The state must be 76 bytes long and identical on both sides.
    EXPECT_EQ(sa.size(), 76u) << "the 60-byte record and its 16-byte extension";
    EXPECT_EQ(sa, sb) << "state records differ";
}

INSTANTIATE_TEST_SUITE_P(Settings, Equivalence, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
