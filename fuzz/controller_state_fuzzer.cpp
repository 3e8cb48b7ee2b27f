// The controller's state reader on fuzzed bytes: setComponentState answers
// kResultOk exactly for streams of at least 60 bytes; afterwards every
// parameter holds a value in [0, 1] and no value text, neither of the held
// values nor of raw numbers in [0, 1] or not-a-number from the record,
// reads "nan" or "inf".
#include "fuzzsupport.h"

#include "controller/plugcontroller.h"
#include "parameters/parametervalues.h"

#include "base/source/fobject.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

void checkText(IEditController& controller, ParamID id, ParamValue value) {
    String128 text{};
    if (controller.getParamStringByValue(id, value, text) != kResultTrue)
        return;
    qz::fuzz::check(!qz::fuzz::showsNonNumber(qz::fuzz::asciiLower(text, 128)),
                    [&] { return "value text of parameter " + std::to_string(id) + " reads nan or inf"; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto hostContext = owned(new FObject);
    auto controller = owned(new qz::PlugController);
    IEditController& c = *controller;
    qz::fuzz::check(c.initialize(hostContext) == kResultOk, "initialize failed");

    std::vector<ParamValue> before;
    const int32 count = c.getParameterCount();
    for (int32 i = 0; i < count; ++i)
        before.push_back(c.getParamNormalized(static_cast<ParamID>(i)));

    const bool complete = size >= static_cast<size_t>(qz::kStateRecordSize);
    const tresult result = c.setComponentState(qz::fuzz::streamOf(data, size));
    qz::fuzz::check(result == (complete ? kResultOk : kResultFalse), "setComponentState answered wrongly for the size");

    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        qz::fuzz::check(c.getParameterInfo(i, info) == kResultOk, "getParameterInfo failed");
        const ParamValue v = c.getParamNormalized(info.id);
        qz::fuzz::check(v >= 0.0 && v <= 1.0,
                        [&] { return "parameter " + std::to_string(info.id) + " holds a value outside [0, 1]"; });
        if (!complete)
            qz::fuzz::check(v == before[static_cast<size_t>(i)], "a refused state changed a parameter");
        checkText(c, info.id, v);
    }
    // The raw numbers of the record as a host might show them without
    // asking the parameter: not-a-number and values in [0, 1]. (Infinite
    // and huge values show as "inf" by design of the range texts.)
    if (size >= 48)
        for (ParamID id = 0; id < 5; ++id) {
            double raw = 0;
            std::memcpy(&raw, data + 8 + 8 * id, 8);
            if (std::isnan(raw) || (raw >= 0.0 && raw <= 1.0))
                checkText(c, id, raw);
        }
    c.terminate();
    return 0;
}
