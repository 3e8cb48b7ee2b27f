// IParameterChanges and IParamValueQueue with fixed capacity: all storage is
// reserved at construction, so neither the plug-in's addParameterData/addPoint
// calls nor clear() allocate on the audio thread. The same classes carry the
// host's input changes and record the output changes the plug-in sends.
//
// Both objects belong to whoever holds them (a member, a local): the plug-in
// only borrows them for one process call, so addRef/release count but never
// delete.
#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <vector>

namespace vst3host {

class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue {
public:
    explicit ParamValueQueue(Steinberg::int32 maxPoints = 64);

    // Empties the queue and gives it a new id.
    void reset(Steinberg::Vst::ParamID id);
    Steinberg::int32 capacity() const { return static_cast<Steinberg::int32>(points_.size()); }

    // Value of the last point, or fallback when there is none.
    Steinberg::Vst::ParamValue lastValue(Steinberg::Vst::ParamValue fallback = 0.0) const;

    // Makes getPoint fail, to try a plug-in on points it cannot read.
    void setUnreadable(bool unreadable) { unreadable_ = unreadable; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return count_; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    // Keeps the points ordered by offset; a point at an offset already held
    // replaces that point's value. Refused (kResultFalse) when full.
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount_; }
    Steinberg::uint32 PLUGIN_API release() override { return refCount_ > 1 ? --refCount_ : 1; }

private:
    struct Point {
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue value = 0.0;
    };
    std::vector<Point> points_;
    Steinberg::int32 count_ = 0;
    Steinberg::Vst::ParamID id_ = 0;
    bool unreadable_ = false;
    Steinberg::uint32 refCount_ = 1;
};

class ParameterChanges final : public Steinberg::Vst::IParameterChanges {
public:
    explicit ParameterChanges(Steinberg::int32 maxParameters = 64, Steinberg::int32 maxPointsPerParameter = 64);

    // Removes every queue; the storage stays.
    void clear();

    // Host side: adds one point for id (the queue is created when missing).
    // False when the container or the queue is full.
    bool add(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 sampleOffset = 0);

    // The queue for id, or null.
    ParamValueQueue* find(Steinberg::Vst::ParamID id);
    ParamValueQueue* queue(Steinberg::int32 index);

    Steinberg::int32 capacity() const { return static_cast<Steinberg::int32>(queues_.size()); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count_; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    // Answers the existing queue when the id already has one, as hosts do.
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount_; }
    Steinberg::uint32 PLUGIN_API release() override { return refCount_ > 1 ? --refCount_ : 1; }

private:
    std::vector<ParamValueQueue> queues_;
    Steinberg::int32 count_ = 0;
    Steinberg::uint32 refCount_ = 1;
};

} // namespace vst3host
