/*
 * Wraps libsndfile to read and write audio files as interleaved doubles, recording each failure as
 * a message in error_ rather than stopping. AudioReader opens the file in its constructor and
 * fills format_. AudioWriter takes that format as `like`: it copies the rate and channels, and it
 * keeps the input's sample encoding when the container is the same. Callers check error() after
 * construction before calling read or write, and the writer's close(), which its destructor also
 * runs, reports whether the file was finished.
 */
#include "audio_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vst3process {

// The extension is lowercased first, so "Mix.WAV" still maps to SF_FORMAT_WAV; no extension or any
// other one gives 0, which AudioWriter rejects.
int majorFormatFor(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".wav")
        return SF_FORMAT_WAV;
    if (ext == ".flac")
        return SF_FORMAT_FLAC;
    if (ext == ".aif" || ext == ".aiff")
        return SF_FORMAT_AIFF;
    return 0;
}

AudioReader::AudioReader(const std::string& path)
{
    std::error_code ec;
    // Passing ec keeps exists() from throwing; a path that can't be examined also reports as
    // missing.
    if (!std::filesystem::exists(path, ec)) {
        error_ = "no such file: " + path;
        return;
    }
    SF_INFO info {};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (!file_) {
        error_ = "cannot read " + path + ": " + sf_strerror(nullptr);
        return;
    }
    format_ = {info.samplerate, info.channels, info.format, static_cast<long long>(info.frames)};
}

AudioReader::~AudioReader()
{
    if (file_)
        sf_close(file_);
}

long long AudioReader::read(double* interleaved, long long frames)
{
    // A reader that failed to open reads 0 frames, so a caller's read loop ends at once.
    return file_ ? sf_readf_double(file_, interleaved, frames) : 0;
}

AudioWriter::AudioWriter(const std::string& path, const AudioFormat& like) : path_(path)
{
    const int major = majorFormatFor(path);
    if (major == 0) {
        error_ = "cannot tell the output format from " + path + " (use .wav, .flac or .aiff)";
        return;
    }
    // For example, a 24-bit WAV written to .wav stays 24-bit, while the same input written to
    // .flac gets 24-bit integer and written to .aiff gets 32-bit float.
    int subtype = like.format & SF_FORMAT_SUBMASK;
    if ((like.format & SF_FORMAT_TYPEMASK) != major)
        subtype = major == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
    SF_INFO info {};
    info.samplerate = like.sampleRate;
    info.channels = like.channels;
    info.format = major | subtype;
    // When the kept subtype doesn't suit the container, the fallback is used without a second
    // check, leaving sf_open to refuse any remaining mismatch.
    if (!sf_format_check(&info)) {
        info.format = major | (major == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
    }
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file_) {
        error_ = "cannot write " + path + ": " + sf_strerror(nullptr);
        return;
    }
    // Integer formats clip instead of wrapping around.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter()
{
    close();
}

bool AudioWriter::write(const double* interleaved, long long frames)
{
    if (!file_)
        return false;
    if (sf_writef_double(file_, interleaved, frames) != frames) {
        error_ = "cannot write " + path_ + ": " + sf_strerror(file_);
        return false;
    }
    return true;
}

bool AudioWriter::close()
{
    if (!file_)
        return error_.empty();
    const int result = sf_close(file_);
    file_ = nullptr;
    // An earlier write error is kept rather than replaced by the close error.
    if (result != 0 && error_.empty())
        error_ = "cannot finish " + path_ + ": " + sf_error_number(result);
    return error_.empty();
}

} // namespace vst3process
