#include "processorcore.h"

#include <algorithm>

namespace qz {

ProcessorCore::ProcessorCore() : shared_(values_) {}

void ProcessorCore::activate(int32_t maxBlockSize) {
    adoptPostedState();
    // Scratch space follows the announced block size; larger blocks are
    // processed in pieces, so an absurd announcement is limited.
    engine_.activate(std::clamp<int32_t>(maxBlockSize, 1, 1 << 16), values_); // on failure: pass-through
    active_ = true;
}

void ProcessorCore::deactivate() {
    active_ = false;
    engine_.deactivate();
}

void ProcessorCore::loadState(const ParameterValues& loaded) {
    shared_.post(loaded);
    // While processing runs the audio thread takes the record at its next
    // block; otherwise nobody else touches the settings and it applies now.
    if (!active_)
        adoptPostedState();
}

void ProcessorCore::reapplyIfInactive() {
    if (!active_)
        if (!adoptPostedState())
            engine_.applyParameters(values_, false);
}

bool ProcessorCore::adoptPostedState() {
    if (!takePostedState())
        return false;
    engine_.applyParameters(values_, false);
    shared_.publish(values_);
    return true;
}

} // namespace qz
