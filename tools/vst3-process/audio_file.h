// Reading and writing audio files through libsndfile (WAV, FLAC, AIFF).
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace vst3process {

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int format = 0; // libsndfile major format | subtype
    long long frames = 0;
};

class AudioReader {
public:
    // Empty error() on success.
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const std::string& error() const { return error_; }
    const AudioFormat& format() const { return format_; }
    // Interleaved frames; returns the number read (0 at the end).
    long long read(double* interleaved, long long frames);

private:
    SNDFILE* file_ = nullptr;
    AudioFormat format_;
    std::string error_;
};

class AudioWriter {
public:
    // The container follows the file name's extension; the sample format
    // follows the input's when the container is the same.
    AudioWriter(const std::string& path, const AudioFormat& like);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    const std::string& error() const { return error_; }
    bool write(const double* interleaved, long long frames);
    bool close();

private:
    SNDFILE* file_ = nullptr;
    std::string path_;
    std::string error_;
};

// Major format for a file name (.wav, .flac, .aif, .aiff), 0 when unknown.
int majorFormatFor(const std::string& path);

} // namespace vst3process
