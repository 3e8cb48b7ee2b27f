// Typed-in text of every parameter, fuzzed as UTF-16: getParamValueByString
// never crashes, and when it answers kResultTrue the value lies in [0, 1]
// and shows as a number again.
#include "fuzzsupport.h"

#include "controller/plugcontroller.h"

#include "base/source/fobject.h"

#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

IEditController& controller() {
    // Typing text changes nothing in the controller, so one serves all inputs.
    static auto* hostContext = new FObject;
    static auto* instance = [] {
        auto* c = new qz::PlugController;
        static_cast<IEditController*>(c)->initialize(hostContext);
        return c;
    }();
    return *instance;
}

ParamID idFor(uint8_t selector) {
    static constexpr ParamID unknown[] = {14, 0xFFFFFFFFu, 1000};
    const unsigned pick = selector % 17;
    return pick < 14 ? pick : unknown[pick - 14];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const ParamID id = idFor(data[0]);
    std::vector<TChar> text;
    for (size_t i = 1; i + 1 < size; i += 2)
        text.push_back(static_cast<TChar>(data[i] | (data[i + 1] << 8)));
    text.push_back(0);

    IEditController& c = controller();
    ParamValue normalized = -12345.0;
    if (c.getParamValueByString(id, text.data(), normalized) == kResultTrue) {
        qz::fuzz::check(normalized >= 0.0 && normalized <= 1.0,
                        [&] { return "typed text gave a value outside [0, 1] for parameter " + std::to_string(id); });
        String128 shown{};
        if (c.getParamStringByValue(id, normalized, shown) == kResultTrue)
            qz::fuzz::check(!qz::fuzz::showsNonNumber(qz::fuzz::asciiLower(shown, 128)), "typed value shows nan or inf");
    }
    return 0;
}
