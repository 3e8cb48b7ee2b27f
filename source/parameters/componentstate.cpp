// The component state record: ParameterValues::writeState and readState.
#include "parametervalues.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/funknown.h"

namespace qz {

using namespace Steinberg;

int32_t ParameterValues::writeState(IBStream* stream) const {
    if (!stream)
        return kResultFalse;
    IBStreamer s(stream, kLittleEndian);
    // The reserved word first, then the record in its fixed order.
    bool ok = s.writeInt64(0) && s.writeDouble(attack) && s.writeDouble(release) &&
              s.writeDouble(threshold) && s.writeDouble(ratio) && s.writeDouble(outputGain) &&
              s.writeInt32(softKnee) && s.writeInt32(lookAhead ? 1 : 0) && s.writeInt32(bypass ? 1 : 0);
    // The settings added since, after the record an earlier release reads.
    ok = ok && s.writeInt32u(kStateExtensionTag | kStateExtensionVersion) && s.writeInt32(sidechain ? 1 : 0) &&
         s.writeDouble(mix);
    return ok ? kResultOk : kResultFalse;
}

int32_t ParameterValues::readState(IBStream* stream) {
    if (!stream)
        return kResultFalse;
    IBStreamer s(stream, kLittleEndian);
    int64 reserved = 0;
    double a = 0, r = 0, t = 0, q = 0, g = 0;
    int32 knee = 0, look = 0, byp = 0;
    bool ok = s.readInt64(reserved) && s.readDouble(a) && s.readDouble(r) && s.readDouble(t) &&
              s.readDouble(q) && s.readDouble(g) && s.readInt32(knee) && s.readInt32(look) &&
              s.readInt32(byp);
    if (!ok)
        return kResultFalse;

    // The extension, when the record has one whole; otherwise (a record of
    // an earlier release, or bytes that are not ours) the added settings'
    // defaults, and the stream back where the record ended.
    const ParameterValues defaults;
    bool external = defaults.sidechain;
    double m = defaults.mix;
    const int64 end = s.tell();
    uint32 tag = 0;
    int32 sc = 0;
    double mixRead = 0;
    if (s.readInt32u(tag) && (tag & 0xFFFF0000u) == kStateExtensionTag && (tag & 0xFFFFu) >= 1 && s.readInt32(sc) &&
        s.readDouble(mixRead)) {
        external = sc > 0;
        m = mixRead;
    } else if (end >= 0) {
        s.seek(end, kSeekSet);
    }

    attack = a;
    release = r;
    threshold = t;
    ratio = q;
    outputGain = g;
    softKnee = knee;
    lookAhead = look > 0;
    bypass = byp > 0;
    sidechain = external;
    mix = m;
    return kResultOk;
}

} // namespace qz
