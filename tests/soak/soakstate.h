#pragma once
// Random component state records for the soak run: mostly sensible settings,
// sometimes damaged ones (values outside [0, 1], not-a-number, odd switch
// integers), sometimes cut short or with bytes after the record; the earlier
// release's 60 bytes, or with the extension that carries Sidechain and Mix.

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace soak {

inline constexpr size_t kRecordSize = 60;  // the earlier release's record
inline constexpr size_t kWrittenSize = 76; // what getState writes: with the extension

struct StateRecord {
    std::vector<uint8_t> bytes;
    bool complete = true; // false: shorter than the record, must be refused
};

inline StateRecord randomStateRecord(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    StateRecord record;
    record.bytes.assign(kRecordSize, 0);
    const bool damaged = rng() % 6 == 0;
    const int64_t reserved = damaged ? static_cast<int64_t>(rng()) : 0;
    std::memcpy(record.bytes.data(), &reserved, 8);
    for (int i = 0; i < 5; ++i) {
        double v = unit(rng);
        if (damaged) {
            static constexpr double odd[] = {-1.0, 2.0, 1e300, -1e-300,
                                             std::numeric_limits<double>::quiet_NaN(),
                                             std::numeric_limits<double>::infinity()};
            if (rng() % 2)
                v = odd[rng() % 6];
        }
        std::memcpy(record.bytes.data() + 8 + 8 * i, &v, 8);
    }
    int32_t switches[3] = {static_cast<int32_t>(rng() % 2), static_cast<int32_t>(rng() % 2),
                           static_cast<int32_t>(rng() % 4 == 0)};
    if (damaged)
        for (auto& s : switches)
            s = static_cast<int32_t>(rng());
    std::memcpy(record.bytes.data() + 48, switches, sizeof switches);

    const auto shape = rng() % 20;
    if (shape == 0) {
        record.bytes.resize(rng() % kRecordSize);
        record.complete = false;
    } else if (shape == 1) {
        record.bytes.resize(kRecordSize + 1 + rng() % 8, 0xAB);
    } else if (shape % 2 == 0) {
        // The extension: tag and version, Sidechain, Mix.
        const uint32_t tag = 0x717A0001u;
        const int32_t sidechain = damaged ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 2);
        double mix = unit(rng);
        if (damaged && rng() % 2)
            mix = rng() % 2 ? std::numeric_limits<double>::quiet_NaN() : -1e300;
        uint8_t extension[16];
        std::memcpy(extension, &tag, 4);
        std::memcpy(extension + 4, &sidechain, 4);
        std::memcpy(extension + 8, &mix, 8);
        record.bytes.insert(record.bytes.end(), extension, extension + 16);
    }
    return record;
}

} // namespace soak
