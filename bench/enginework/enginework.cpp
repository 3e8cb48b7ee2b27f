// The engine alone over the peer benchmark's test signal, for counting its
// work with an instruction counter instead of a clock (qemu's log under
// emulation, where time means nothing; valgrind natively):
//
//   qz-engine-work PATH SETTING FRAMES [--double]
//   qz-engine-work --paths | --settings     the names, one per line
//
// PATH is a code path by its name (Reference, SSE2, AVX2, AVX-512, NEON,
// NEON pairs; only letters and digits count) or "fastest", SETTING one of the
// benchmark's settings by name (benchsettings.h). It runs FRAMES stereo
// frames in blocks of 256 (the signal, 2 s, round and round), then prints the
// path it ran and a checksum of every output sample's bits, so that two
// paths or two builds can also be compared for identical output. Running it
// twice with different FRAMES and taking the difference of the counts leaves
// the cost per frame, without the start, the signal and the activation.
#include "benchsettings.h"
#include "engine/engine.h"
#include "testsignal.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string simplified(const char* name) {
    std::string s;
    for (const char* p = name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return s;
}

// FNV-1a over the bytes of the samples.
struct Checksum {
    uint64_t value = 1469598103934665603ULL;
    template <typename Sample>
    void add(const Sample* samples, size_t n) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(samples);
        for (size_t i = 0; i < n * sizeof(Sample); ++i)
            value = (value ^ bytes[i]) * 1099511628211ULL;
    }
};


template <typename Sample>
uint64_t run(qz::Engine& engine, const qzbench::TestSignal& signal, long frames) {
    constexpr int32_t kBlock = 256;
    const std::vector<Sample>& l = qzbench::channel<Sample>(signal, 0);
    const std::vector<Sample>& r = qzbench::channel<Sample>(signal, 1);
    std::vector<Sample> outL(kBlock), outR(kBlock);
    Sample* outs[2] = {outL.data(), outR.data()};
    Checksum sum;
    size_t pos = 0;
    for (long done = 0; done < frames; done += kBlock) {
        const int32_t n = static_cast<int32_t>(std::min<long>(kBlock, frames - done));
        if (pos + static_cast<size_t>(n) > l.size())
            pos = 0;
        const Sample* ins[2] = {l.data() + pos, r.data() + pos};
        if constexpr (sizeof(Sample) == 4)
            engine.processBlock32(ins, outs, n);
        else
            engine.processBlock64(ins, outs, n);
        sum.add(outL.data(), static_cast<size_t>(n));
        sum.add(outR.data(), static_cast<size_t>(n));
        pos += static_cast<size_t>(n);
    }
    return sum.value;
}

int usage() {
    std::fprintf(stderr, "usage: qz-engine-work PATH SETTING FRAMES [--double]\n  PATH:");
    for (qz::EngineCodePath p : qz::kBuiltCodePaths)
        std::fprintf(stderr, " %s", qz::Engine::codePathName(p));
    std::fprintf(stderr, " fastest\n  SETTING:");
    for (const qzbench::Setting& s : qzbench::kTestSignalSettings)
        std::fprintf(stderr, " %s", s.name);
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--paths") == 0) {
        for (qz::EngineCodePath p : qz::kBuiltCodePaths)
            std::printf("%s\n", qz::Engine::codePathName(p));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--settings") == 0) {
        for (const qzbench::Setting& s : qzbench::kTestSignalSettings)
            std::printf("%s\n", s.name);
        return 0;
    }
    if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "--double") != 0))
        return usage();
    qz::Engine engine;
    const std::string wanted = simplified(argv[1]);
    if (wanted != "fastest") {
        bool found = false;
        for (qz::EngineCodePath p : qz::kBuiltCodePaths)
            if (simplified(qz::Engine::codePathName(p)) == wanted) {
                if (!engine.useCodePath(p)) {
                    std::fprintf(stderr, "qz-engine-work: this CPU does not run %s\n", argv[1]);
                    return 1;
                }
                found = true;
            }
        if (!found)
            return usage();
    }
    const qzbench::Setting* setting = nullptr;
    for (const qzbench::Setting& s : qzbench::kTestSignalSettings)
        if (simplified(s.name) == simplified(argv[2]))
            setting = &s;
    char* end = nullptr;
    const long frames = std::strtol(argv[3], &end, 10);
    if (!setting || *end != '\0' || frames < 0)
        return usage();

    const qzbench::TestSignal signal = qzbench::makeTestSignal(2.0);
    engine.setSampleRate(signal.sampleRate);
    engine.activate(256, setting->values());
    const bool wide = argc == 5;
    const uint64_t checksum =
        wide ? run<double>(engine, signal, frames) : run<float>(engine, signal, frames);
    std::printf("%s %s %ld frames %d-bit checksum %016llx\n", qz::Engine::codePathName(engine.codePath()),
                setting->name, frames, wide ? 64 : 32, static_cast<unsigned long long>(checksum));
    return 0;
}
