/*
 * Exercises the host-side parameter change containers through their VST 3 interface methods.
 * ParamValueQueue holds the points of one parameter id, up to a fixed capacity, kept ordered by
 * sample offset, with a repeated offset replacing the earlier point. ParameterChanges holds one
 * queue per id, up to its own queue capacity, hands back the existing queue when an id is asked
 * for again, and reuses its queues emptied after clear(). Indexes out of range are answered with
 * kResultFalse or nullptr instead of data.
 */
#include "vst3host/parameter_changes.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::ParameterChanges;
using vst3host::ParamValueQueue;

namespace {

struct Point {
    int32 offset;
    ParamValue value;
};

// Reads a queue only through IParamValueQueue, in index order, as a plug-in would.
std::vector<Point> pointsOf(IParamValueQueue& q)
{
    std::vector<Point> out;
    for (int32 i = 0; i < q.getPointCount(); ++i) {
        Point p {};
        EXPECT_EQ(q.getPoint(i, p.offset, p.value), kResultOk);
        out.push_back(p);
    }
    return out;
}

} // namespace

TEST(ParamValueQueue, KeepsPointsOrderedByOffsetAndReplacesEqualOffsets)
{
    struct Row {
        const char* name;
        std::vector<Point> added;
        std::vector<Point> expected;
    };
    const std::vector<Row> rows = {
        {"in order", {{0, 0.1}, {5, 0.3}, {9, 0.8}}, {{0, 0.1}, {5, 0.3}, {9, 0.8}}},
        {"reversed", {{9, 0.8}, {5, 0.3}, {0, 0.1}}, {{0, 0.1}, {5, 0.3}, {9, 0.8}}},
        {"same offset replaces", {{4, 0.2}, {4, 0.7}}, {{4, 0.7}}},
        {"middle insert", {{0, 0.1}, {9, 0.9}, {3, 0.5}}, {{0, 0.1}, {3, 0.5}, {9, 0.9}}},
    };
    for (const auto& row : rows) {
        ParamValueQueue q(8);
        // reset sets the queue's parameter id, checked below as 3, and starts the row with no
        // points.
        q.reset(3);
        for (const auto& p : row.added) {
            int32 index = -1;
            // index receives the slot the point landed in; only its sign is checked, since later
            // inserts shift earlier indexes.
            EXPECT_EQ(q.addPoint(p.offset, p.value, index), kResultOk) << row.name;
            EXPECT_GE(index, 0) << row.name;
        }
        const auto got = pointsOf(q);
        ASSERT_EQ(got.size(), row.expected.size()) << row.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, row.expected[i].offset) << row.name;
            EXPECT_EQ(got[i].value, row.expected[i].value) << row.name;
        }
        // lastValue is the value at the highest offset, not the last one added: in "reversed" the
        // last point added is 0.1 but lastValue is 0.8.
        EXPECT_EQ(q.lastValue(), row.expected.back().value) << row.name;
        EXPECT_EQ(q.getParameterId(), 3u);
    }
}

TEST(ParamValueQueue, RefusesPointsBeyondCapacityAndBadIndexes)
{
    // With capacity two, a third distinct offset is refused and index is set to -1.
    ParamValueQueue q(2);
    q.reset(1);
    int32 index = 0;
    EXPECT_EQ(q.addPoint(0, 0.1, index), kResultOk);
    EXPECT_EQ(q.addPoint(1, 0.2, index), kResultOk);
    EXPECT_EQ(q.addPoint(2, 0.3, index), kResultFalse);
    EXPECT_EQ(index, -1);
    // Replacing an existing offset still works when full.
    EXPECT_EQ(q.addPoint(1, 0.9, index), kResultOk);
    EXPECT_EQ(q.getPointCount(), 2);

    int32 offset = 0;
    ParamValue value = 0;
    EXPECT_EQ(q.getPoint(-1, offset, value), kResultFalse);
    EXPECT_EQ(q.getPoint(2, offset, value), kResultFalse);
    // An unreadable queue refuses every getPoint while still reporting its count of 2.
    q.setUnreadable(true);
    EXPECT_EQ(q.getPoint(0, offset, value), kResultFalse);
    EXPECT_EQ(q.getPointCount(), 2);
}

TEST(ParameterChanges, AddParameterDataReturnsTheExistingQueueForAnId)
{
    // The first constructor argument caps the number of queues, as the next test shows with 2.
    ParameterChanges changes(4, 4);
    int32 first = -1, second = -1, again = -1;
    auto* a = changes.addParameterData(7, first);
    auto* b = changes.addParameterData(9, second);
    // Asking again for id 7 returns the same queue with index 0, so the count stays at two.
    auto* c = changes.addParameterData(7, again);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a, c);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.getParameterData(1), b);
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    EXPECT_EQ(changes.getParameterData(-1), nullptr);
}

TEST(ParameterChanges, RefusesQueuesBeyondCapacityAndClearReusesStorage)
{
    // Two queues at most: ids 0 and 1 fit and id 2 is refused both by add and by addParameterData.
    ParameterChanges changes(2, 4);
    EXPECT_TRUE(changes.add(0, 0.5));
    EXPECT_TRUE(changes.add(1, 0.25, 10));
    EXPECT_FALSE(changes.add(2, 1.0));
    int32 index = 0;
    EXPECT_EQ(changes.addParameterData(2, index), nullptr);
    EXPECT_EQ(index, -1);

    // add creates the queue and its point in one call; find returns the queue by id.
    auto* before = changes.find(1);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->lastValue(), 0.25);

    // clear empties the list, so id 1 is gone; the queue taken for id 5 holds only the point just
    // added.
    changes.clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    EXPECT_EQ(changes.find(1), nullptr);
    EXPECT_TRUE(changes.add(5, 0.75));
    auto* after = changes.find(5);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getPointCount(), 1) << "a reused queue starts empty";
}

TEST(ParameterChanges, AnswersItsInterfacesOnly)
{
    ParameterChanges changes;
    void* obj = nullptr;
    // queryInterface answers only IParameterChanges, and for any other iid returns kNoInterface
    // and writes nullptr over obj, which still held the pointer from the first call.
    EXPECT_EQ(changes.queryInterface(IParameterChanges::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IParameterChanges*>(&changes));
    EXPECT_EQ(changes.queryInterface(IParamValueQueue::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}
