// The host's IComponentHandler: records what the controller reports
// (begin/perform/end edit, restart requests) so callers can inspect it.
#pragma once

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <mutex>
#include <vector>

namespace vst3host {

class ComponentHandler final : public Steinberg::Vst::IComponentHandler {
public:
    enum class EditKind { Begin, Perform, End };

    struct Edit {
        EditKind kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value; // only meaningful for Perform
    };

    std::vector<Edit> edits() const;
    std::vector<Steinberg::int32> restartRequests() const;
    void clear();

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // Owned by its holder; the count is kept for plug-ins that check it.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount_; }
    Steinberg::uint32 PLUGIN_API release() override { return refCount_ > 1 ? --refCount_ : 1; }

private:
    mutable std::mutex mutex_;
    std::vector<Edit> edits_;
    std::vector<Steinberg::int32> restarts_;
    Steinberg::uint32 refCount_ = 1;
};

} // namespace vst3host
