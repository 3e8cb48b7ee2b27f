// The editor's views of what the compressor does, in the plug-in's own
// editor offscreen: the curve follows Threshold, Ratio and the knee as the
// engine's gain rules give them and its dot follows the input meter; the
// history scrolls by ticks, repaints to the same pixels as a full render and
// goes idle on silence; the reduction bar follows the Reduction meter.
#include "plugineditorfixture.h"

#include "editor/levelhistoryview.h"
#include "editor/reductionmeter.h"
#include "editor/transfercurveview.h"
#include "parameters/parameterset.h"
#include "ui/offscreen/offscreenrender.h"

#include <algorithm>
#include <cmath>

using namespace VSTGUI;
using namespace Steinberg;

namespace qz::testing {
namespace {

class CompressionViews : public PluginEditor {
protected:
    template <typename T>
    T* only() {
        std::vector<T*> all;
        collect(frame, all);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? nullptr : all[0];
    }
    void set(Vst::ParamID id, double plainValue) {
        controller->setParamNormalized(id, toNormalized(kParameterSet[id], plainValue));
    }
    // The IN and OUT meters' normalized reading for a level in dB.
    static double meter(double dB) { return 1.0 + dB / 60.0; }
    static std::string differences(const RenderedImage& a, const RenderedImage& b) {
        int l = a.width, t = a.height, r = -1, bt = -1, n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), bt = std::max(bt, y), ++n;
                }
        char values[64] = "";
        if (r >= 0)
            std::snprintf(values, sizeof values, " (%08x against %08x) ", a.pixel(l, t), b.pixel(l, t));
        return std::to_string(n) + values + " pixels differ in " + std::to_string(l) + "," + std::to_string(t) + " - " +
               std::to_string(r) + "," + std::to_string(bt);
    }
    RenderedImage fresh(double scale) {
        RenderedImage image;
        EXPECT_TRUE(renderEditor(*editor, scale, image));
        frame->takeDirtyRects();
        return image;
    }
};

struct CurveCase {
    double thresholdDb, ratio;
    bool soft;
    double inputDb, outputDb; // a point of the static curve
};

// Hard knee: the threshold plus (input - threshold) / ratio above it, the
// input below; the soft knee the same well away from its region (10 dB below
// the threshold to well above it the spline ends on the hard knee's line).
const CurveCase kCurve[] = {
    {-20, 4, false, -10, -17.5}, {-20, 4, false, -40, -40},   {-20, 4, false, 0, -15},
    {-30, 2, false, -10, -20},   {-10, 20, false, 0, -9.5},   {-40, 1, false, -20, -20},
    {-20, 4, true, -50, -50},    {-20, 0.8, false, -10, -7.5},
};

TEST_F(CompressionViews, TheCurveIsTheEnginesStaticCurveForTheSettings) {
    TransferCurveView* curve = only<TransferCurveView>();
    ASSERT_NE(curve, nullptr);
    for (const CurveCase& c : kCurve) {
        set(kThreshold, c.thresholdDb);
        set(kRatio, c.ratio);
        set(kSoftKnee, c.soft ? 1 : 0);
        EXPECT_NEAR(curve->outputDb(c.inputDb), c.outputDb, 1e-6)
            << c.thresholdDb << " dB, " << c.ratio << ":1, soft " << c.soft << ", in " << c.inputDb;
    }
}

TEST_F(CompressionViews, TheCurveRedrawsOnASettingAndOnlyTheDotMovesWithTheInput) {
    TransferCurveView* curve = only<TransferCurveView>();
    ASSERT_NE(curve, nullptr);
    const RenderedImage before = fresh(1.0);
    const int computed = curve->getCurveComputations();
    set(kThreshold, -30);
    EXPECT_EQ(curve->getCurveComputations(), computed + 1);
    std::vector<CRect> dirty = frame->takeDirtyRects();
    EXPECT_NE(std::find(dirty.begin(), dirty.end(), curve->getAbsoluteRect()), dirty.end())
        << "the whole curve, with the threshold's slider and field";
    EXPECT_NE(fresh(1.0).argb, before.argb);
    set(kRatio, 8);
    set(kSoftKnee, 1);
    EXPECT_EQ(curve->getCurveComputations(), computed + 3);
    // A setting that does not change is no work.
    set(kRatio, 8);
    EXPECT_EQ(curve->getCurveComputations(), computed + 3);
    const int pictures = curve->getPictureBuilds();

    // The input meter moves the dot along the curve: its old and new boxes
    // are repainted, nothing else of the curve, nothing computed again.
    frame->takeDirtyRects();
    controller->setParamNormalized(kVuIn, meter(-24));
    const CRect first = curve->dotRect();
    ASSERT_FALSE(first.isEmpty());
    const CPoint at = curve->pointFor(-24, curve->outputDb(-24));
    EXPECT_NEAR(first.getCenter().x, at.x, 1e-9);
    frame->takeDirtyRects();
    RenderedImage window = fresh(2.0);
    controller->setParamNormalized(kVuIn, meter(-6));
    dirty = frame->takeDirtyRects();
    const CRect second = curve->dotRect();
    EXPECT_GT(second.getCenter().x, first.getCenter().x);
    EXPECT_EQ(curve->getCurveComputations(), computed + 3);
    double area = 0;
    for (const CRect& r : dirty)
        if (curve->getAbsoluteRect().rectOverlap(r))
            area += r.getWidth() * r.getHeight();
    EXPECT_LE(area, 2 * first.getWidth() * first.getHeight() + 1e-9);
    // Those repaints give what a full render gives, from the same picture.
    for (const CRect& r : dirty)
        frame->invalidFrameRect(r);
    ASSERT_TRUE(repaintDirty(*frame, window));
    const RenderedImage full = fresh(2.0);
    EXPECT_EQ(window.argb, full.argb) << differences(window, full);
    EXPECT_EQ(curve->getPictureBuilds(), pictures + 1) << "one picture at scale 2, kept while the dot moves";
    // At full scale the dot sits on the view's edge: what it draws stays
    // inside the view and the boxes it repaints.
    window = fresh(1.0);
    controller->setParamNormalized(kVuIn, 1.0);
    ASSERT_TRUE(repaintDirty(*frame, window));
    const RenderedImage atTheEdge = fresh(1.0);
    EXPECT_EQ(window.argb, atTheEdge.argb) << differences(window, atTheEdge);
    // Silence hides the dot.
    controller->setParamNormalized(kVuIn, 0.0);
    EXPECT_TRUE(curve->dotRect().isEmpty());
}

TEST_F(CompressionViews, TheHistoryScrollsByTicksAndRepaintsToTheFullPicture) {
    LevelHistoryView* history = only<LevelHistoryView>();
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->isScrolling()) << "nothing to show yet: no timer";
    const auto tickColumn = [&] {
        for (int i = 0; i < LevelHistoryView::kTicksPerColumn; ++i)
            frame->tick();
    };
    for (const double scale : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(scale);
        RenderedImage window = fresh(scale);
        const int builds = history->getStripBuilds();
        constexpr int kColumns = 40;
        for (int t = 0; t < kColumns; ++t) {
            controller->setParamNormalized(kVuIn, meter(-30 + (t % 10)));
            controller->setParamNormalized(kVuOut, meter(-36 + (t % 7)));
            set(kReduction, -(t % 13));
            EXPECT_TRUE(history->isScrolling());
            const int64_t before = history->getColumnCount();
            tickColumn();
            EXPECT_EQ(history->getColumnCount(), before + 1);
            // A column keeps the loudest readings since the last one: the
            // last column's end and these.
            const int previous = (t + kColumns - 1) % kColumns;
            EXPECT_EQ(history->column(0).inputDb, static_cast<float>(std::max(-30 + (t % 10), t ? -30 + (previous % 10) : -60)));
            EXPECT_EQ(history->column(0).reductionDb, static_cast<float>(std::min(-(t % 13), t ? -(previous % 13) : 0)));
            // What a window repaints each column is the full picture.
            ASSERT_TRUE(repaintDirty(*frame, window));
            if (t % 9 == 0) {
                const RenderedImage full = fresh(scale);
                EXPECT_EQ(window.argb, full.argb) << "column " << t << ": " << differences(window, full);
            }
        }
        EXPECT_EQ(window.argb, fresh(scale).argb);
        // The strip is made again every few columns, not every column.
        EXPECT_LE(history->getStripBuilds() - builds, kColumns / LevelHistoryView::kStripEvery + 3);
        // Between columns nothing is painted.
        frame->takeDirtyRects();
        frame->tick();
        EXPECT_TRUE(frame->takeDirtyRects().empty());
        for (int i = 1; i < LevelHistoryView::kTicksPerColumn; ++i)
            frame->tick();
        controller->setParamNormalized(kVuIn, 0.0);
        controller->setParamNormalized(kVuOut, 0.0);
        set(kReduction, 0);
        tickColumn();
    }
}

// A short peak between two columns is kept: a column holds the loudest
// readings since the last one, not the last reading.
TEST_F(CompressionViews, TheHistoryKeepsPeaksBetweenColumns) {
    LevelHistoryView* history = only<LevelHistoryView>();
    ASSERT_NE(history, nullptr);
    controller->setParamNormalized(kVuIn, meter(-40));
    frame->tick();
    controller->setParamNormalized(kVuIn, meter(-3)); // one tick long
    set(kReduction, -9);
    frame->tick();
    controller->setParamNormalized(kVuIn, meter(-40));
    set(kReduction, 0);
    for (int i = 2; i < LevelHistoryView::kTicksPerColumn; ++i)
        frame->tick();
    EXPECT_EQ(history->column(0).inputDb, -3.f);
    EXPECT_EQ(history->column(0).reductionDb, -9.f);
    for (int i = 0; i < LevelHistoryView::kTicksPerColumn; ++i)
        frame->tick();
    EXPECT_EQ(history->column(0).inputDb, -40.f);
    EXPECT_EQ(history->column(0).reductionDb, 0.f);
}

TEST_F(CompressionViews, TheHistoryGoesIdleOnceOnlySilenceIsOnShow) {
    LevelHistoryView* history = only<LevelHistoryView>();
    ASSERT_NE(history, nullptr);
    controller->setParamNormalized(kVuIn, meter(-20));
    ASSERT_TRUE(history->isScrolling());
    frame->tick();
    controller->setParamNormalized(kVuIn, 0.0);
    controller->setParamNormalized(kVuOut, 0.0);
    set(kReduction, 0);
    int ticks = 0;
    while (history->isScrolling() && ticks < 10000) {
        frame->tick();
        ++ticks;
    }
    EXPECT_FALSE(history->isScrolling());
    EXPECT_LT(ticks, 2000) << "stops once the last sound has scrolled away";
    frame->takeDirtyRects();
    const int64_t columns = history->getColumnCount();
    for (int t = 0; t < 100; ++t)
        frame->tick();
    EXPECT_EQ(history->getColumnCount(), columns) << "idle: no ticks";
    EXPECT_TRUE(frame->takeDirtyRects().empty()) << "idle: nothing repaints";
    // A level wakes it again.
    controller->setParamNormalized(kVuOut, meter(-12));
    EXPECT_TRUE(history->isScrolling());
    // A host that stops sending in the middle of a sound (playback stopped):
    // after half a second without readings the history stands still as it is.
    for (int t = 0; t < 2 * LevelHistoryView::kTicksWithoutReading && history->isScrolling(); ++t)
        frame->tick();
    EXPECT_FALSE(history->isScrolling());
    EXPECT_EQ(history->column(0).outputDb, -12.f);
}

TEST_F(CompressionViews, TheReductionBarFollowsTheMeterDownAndUp) {
    ReductionMeter* bar = only<ReductionMeter>();
    ASSERT_NE(bar, nullptr);
    Vst::ParamID id = 0;
    ASSERT_TRUE(editor->getBoundParameter(bar, id));
    EXPECT_EQ(id, static_cast<Vst::ParamID>(kReduction));
    EXPECT_NEAR(bar->reductionDb(), 0.0, 1e-6) << "at rest";

    const auto pixelAt = [&](const RenderedImage& image, double y) {
        const CRect r = bar->getAbsoluteRect();
        const double dy = r.top - bar->getViewSize().top;
        return image.pixel(static_cast<int>(r.getCenter().x), static_cast<int>(y + dy));
    };
    set(kReduction, -12);
    EXPECT_NEAR(bar->reductionDb(), -12, 1e-4);
    RenderedImage image = fresh(1.0);
    const uint32_t lit = pixelAt(image, (bar->yFor(0) + bar->yFor(-12)) / 2);
    const uint32_t dark = pixelAt(image, bar->yFor(-20));
    EXPECT_NE(lit, dark);
    EXPECT_EQ(pixelAt(image, bar->yFor(-3)), lit);
    EXPECT_EQ(pixelAt(image, bar->yFor(-11)), lit);

    // Less reduction: only the span between the two ends is repainted.
    set(kReduction, -6);
    const std::vector<CRect> dirty = frame->takeDirtyRects();
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_LE(dirty[0].getHeight(), bar->yFor(-12) - bar->yFor(0) + 3);
    frame->invalidFrameRect(dirty[0]);
    EXPECT_TRUE(repaintDirty(*frame, image));
    EXPECT_EQ(pixelAt(image, bar->yFor(-9)), dark);
    EXPECT_EQ(image.argb, fresh(1.0).argb);

    // A lift rises above the 0 dB line, in another colour.
    set(kReduction, 2.5);
    image = fresh(1.0);
    const uint32_t up = pixelAt(image, (bar->yFor(0) + bar->yFor(2.5)) / 2);
    EXPECT_NE(up, dark);
    EXPECT_NE(up, lit);
}

} // namespace
} // namespace qz::testing
