/*
 * Fixed-capacity host implementations of the parameter-change interfaces passed to a processor.
 * ParameterChanges preallocates a pool of ParamValueQueue objects and treats the first count_ as
 * in use. clear only resets the count, and a queue is emptied when addParameterData hands it to a
 * parameter, so nothing is allocated while processing. Each queue keeps its points sorted by
 * sample offset in a preallocated vector. Both queryInterface methods answer their own interface
 * and FUnknown.
 */
#include "vst3host/parameter_changes.h"

#include <algorithm>

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

// At least one point slot, even for a zero or negative maxPoints.
ParamValueQueue::ParamValueQueue(int32 maxPoints) : points_(static_cast<size_t>(std::max<int32>(maxPoints, 1))) {}

void ParamValueQueue::reset(ParamID id)
{
    id_ = id;
    count_ = 0;
    // reset clears unreadable_, so the queue becomes readable again.
    unreadable_ = false;
}

// Points are sorted by offset, so the last one is the latest in the block; fallback is returned
// when the queue is empty.
ParamValue ParamValueQueue::lastValue(ParamValue fallback) const
{
    return count_ > 0 ? points_[static_cast<size_t>(count_ - 1)].value : fallback;
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (unreadable_ || index < 0 || index >= count_)
        return kResultFalse;
    sampleOffset = points_[static_cast<size_t>(index)].offset;
    value = points_[static_cast<size_t>(index)].value;
    return kResultOk;
}

// Finds the first point at or after sampleOffset. An equal offset replaces that point's value,
// even when the queue is full, so no two points share an offset. Otherwise the point is inserted
// there: with offsets {0, 64}, adding 32 gives pos 1, 64 moves to slot 2 and index is 1. A new
// offset in a full queue yields index -1 and kResultFalse.
tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    int32 pos = 0;
    while (pos < count_ && points_[static_cast<size_t>(pos)].offset < sampleOffset)
        ++pos;
    if (pos < count_ && points_[static_cast<size_t>(pos)].offset == sampleOffset) {
        points_[static_cast<size_t>(pos)].value = value;
        index = pos;
        return kResultOk;
    }
    if (count_ >= capacity()) {
        index = -1;
        return kResultFalse;
    }
    // Shifts the tail up one slot, starting at the end, to open slot pos.
    for (int32 i = count_; i > pos; --i)
        points_[static_cast<size_t>(i)] = points_[static_cast<size_t>(i - 1)];
    points_[static_cast<size_t>(pos)] = {sampleOffset, value};
    ++count_;
    index = pos;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IParamValueQueue::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        // The caller receives a counted reference, as FUnknown requires.
        addRef();
        *obj = static_cast<IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

ParameterChanges::ParameterChanges(int32 maxParameters, int32 maxPointsPerParameter)
{
    // At least one queue. Each queue is built with the per-parameter point capacity, and the
    // vector is never resized afterwards, so pointers from find and queue stay valid.
    queues_.reserve(static_cast<size_t>(std::max<int32>(maxParameters, 1)));
    for (int32 i = 0; i < std::max<int32>(maxParameters, 1); ++i)
        queues_.emplace_back(maxPointsPerParameter);
}

// Queues keep their old points until addParameterData resets them on reuse.
void ParameterChanges::clear()
{
    count_ = 0;
}

// Returns false when either the parameter pool or that parameter's queue is full.
bool ParameterChanges::add(ParamID id, ParamValue value, int32 sampleOffset)
{
    int32 index = 0;
    auto* q = addParameterData(id, index);
    if (!q)
        return false;
    int32 pointIndex = 0;
    return q->addPoint(sampleOffset, value, pointIndex) == kResultOk;
}

// Searches only the queues in use, in a linear scan.
ParamValueQueue* ParameterChanges::find(ParamID id)
{
    for (int32 i = 0; i < count_; ++i) {
        if (queues_[static_cast<size_t>(i)].getParameterId() == id)
            return &queues_[static_cast<size_t>(i)];
    }
    return nullptr;
}

ParamValueQueue* ParameterChanges::queue(int32 index)
{
    if (index < 0 || index >= count_)
        return nullptr;
    return &queues_[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    return queue(index);
}

// An id already present gets its existing queue back, so each id occupies one queue. Otherwise the
// next free queue is claimed and reset, which empties it. When the pool is full, index is -1 and
// null is returned.
IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < count_; ++i) {
        if (queues_[static_cast<size_t>(i)].getParameterId() == id) {
            index = i;
            return &queues_[static_cast<size_t>(i)];
        }
    }
    if (count_ >= capacity()) {
        index = -1;
        return nullptr;
    }
    index = count_;
    auto& q = queues_[static_cast<size_t>(count_++)];
    q.reset(id);
    return &q;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IParameterChanges::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace vst3host
