#pragma once
// What the soak run checks after every block: meter values in [0, 1].

#include "vst3host/parameter_changes.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace soak {

// Every point of every queue the processor sent: a meter id with a value in
// [0, 1]. Returns a description of the first problem, or an empty string.
inline std::string checkMeterChanges(vst3host::ParameterChanges& changes) {
    for (Steinberg::int32 i = 0; i < changes.getParameterCount(); ++i) {
        auto* queue = changes.queue(i);
        if (!queue)
            continue;
        const auto id = queue->getParameterId();
        if ((id < 7 || id > 11) && id != 13)
            return "output change for id " + std::to_string(id) + ", which is no meter";
        for (Steinberg::int32 p = 0; p < queue->getPointCount(); ++p) {
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue value = 0;
            queue->getPoint(p, offset, value);
            if (!(value >= 0.0 && value <= 1.0)) {
                std::ostringstream text;
                text << "meter " << id << " sent " << value;
                return text.str();
            }
        }
    }
    return {};
}

} // namespace soak
