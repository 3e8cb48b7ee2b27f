#pragma once
// What the fuzz targets share: streams over fuzzed bytes, the awkward sample
// values every audio path must survive, text checks, and a failure that the
// fuzzer records as a crash with a message.

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

namespace qz::fuzz {

// An invariant broke: print why and abort, which libFuzzer saves as a crash.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The message is a literal, or a callable that makes it: checks run per
// sample and per meter value, and building a message every time they pass
// cost the fuzzers a third of their speed.
inline void check(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

template <typename Describe>
    requires std::is_invocable_r_v<std::string, Describe>
inline void check(bool condition, Describe&& describe) {
    if (!condition)
        fail(describe());
}

// A stream positioned at the start of a copy of the bytes.
inline Steinberg::IPtr<Steinberg::MemoryStream> streamOf(const uint8_t* data, size_t size) {
    auto stream = Steinberg::owned(new Steinberg::MemoryStream);
    Steinberg::int32 written = 0;
    if (size > 0)
        stream->write(const_cast<uint8_t*>(data), static_cast<Steinberg::int32>(size), &written);
    stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    return stream;
}

inline constexpr double kAwkwardValues[] = {
    0.0,
    -0.0,
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min() / 2,
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<float>::max(),
    1e30,
    1.0,
    -1.0,
    0.5,
    1e-18,
};

// Lower-case UTF-8 of an SDK text for the ASCII checks below (anything
// outside ASCII becomes '?').
inline std::string asciiLower(const Steinberg::Vst::TChar* text, size_t max) {
    std::string out;
    for (size_t i = 0; i < max && text[i]; ++i) {
        const auto c = static_cast<char16_t>(text[i]);
        out.push_back(c < 128 ? static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c) : '?');
    }
    return out;
}

// A value text must never show a number that is not one.
inline bool showsNonNumber(const std::string& lower) {
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

} // namespace qz::fuzz
