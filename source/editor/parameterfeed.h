#pragma once
// Hands a view the values of the controller's parameters it shows, as they
// change: it listens to each parameter object (the SDK's Parameter tells its
// dependents when its value moves), and calls back with the id and the
// normalized value, once for each at the start. For views that show several
// parameters at once (one control shows one).

#include "base/source/fobject.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <functional>
#include <vector>

namespace qz {

class ParameterFeed final : public Steinberg::FObject {
public:
    using Callback = std::function<void(Steinberg::Vst::ParamID, double)>;

    // Ids the controller does not have are left out.
    ParameterFeed(Steinberg::Vst::EditController& controller, const std::vector<Steinberg::Vst::ParamID>& ids,
                  Callback callback);
    ~ParameterFeed() override;
    ParameterFeed(const ParameterFeed&) = delete;
    ParameterFeed& operator=(const ParameterFeed&) = delete;

    void PLUGIN_API update(Steinberg::FUnknown* changedUnknown, Steinberg::int32 message) override;

private:
    std::vector<Steinberg::Vst::Parameter*> parameters_;
    Callback callback_;
};

} // namespace qz
