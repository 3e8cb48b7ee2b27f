// What a change repaints, and that repainting only that gives the same
// picture as drawing everything: the dirty list, the static layer, the
// meters' segments, and the bipolar slider's bar.
#include "plugineditorfixture.h"

#include "editor/transfercurveview.h"

#include "ui/lib/cdirtyregion.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/cslider.h"
#include "ui/lib/controls/ctextlabel.h"
#include "ui/lib/controls/cvumeter.h"
#include "ui/offscreen/offscreenrender.h"
#include "ui/platform/cairo/cairodrawcontext.h"
#include "ui/plugin-bindings/vst3editor.h"

#include <algorithm>
#include <map>

using namespace VSTGUI;
using namespace Steinberg;

namespace qz::testing {
namespace {

// Parameter ids the tests below refer to by meaning; other ids appear as literals where they are
// used.
constexpr Vst::ParamID kThreshold = 2, kOutputGain = 4, kVuIn = 7, kVuOut = 8, kBypass = 12;

// Rectangles added to a dirty region in order, and the set it must end with.
struct RegionCase {
    const char* name;
    std::vector<CRect> added;
    std::vector<CRect> expected; // in any order
};

class DirtyRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(DirtyRegion, MergesOnlyWhatOverlapsOrNearlyTouches) {
    CDirtyRegion region;
    for (const CRect& r : GetParam().added)
        region.add(r);
    auto got = region.rects();
    auto expected = GetParam().expected;
    // Sorting both sides by left edge, then top, makes the comparison ignore the order rects()
    // returns them in.
    const auto byCorner = [](const CRect& a, const CRect& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    };
    std::sort(got.begin(), got.end(), byCorner);
    std::sort(expected.begin(), expected.end(), byCorner);
    EXPECT_EQ(got, expected);
}

// Rectangles merge when they overlap, touch or leave a gap of two pixels or less; a gap of three
// keeps them apart. A rectangle inside another is absorbed, and an empty one (zero width) is
// dropped. In Cascade the third rectangle bridges the first two, so all three become (0, 0, 40,
// 10).
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRegion,
    ::testing::Values(
        RegionCase {"Apart", {{0, 0, 10, 10}, {100, 0, 110, 10}}, {{0, 0, 10, 10}, {100, 0, 110, 10}}},
        RegionCase {"Overlapping", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
        RegionCase {"Touching", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        RegionCase {"TwoPixelsApart", {{0, 0, 10, 10}, {12, 0, 20, 10}}, {{0, 0, 20, 10}}},
        RegionCase {"ThreePixelsApart", {{0, 0, 10, 10}, {13, 0, 20, 10}}, {{0, 0, 10, 10}, {13, 0, 20, 10}}},
        RegionCase {"ContainedAndEmpty", {{0, 0, 10, 10}, {2, 2, 4, 4}, {50, 50, 50, 60}}, {{0, 0, 10, 10}}},
        // A merge that reaches a third rectangle takes it in too.
        RegionCase {"Cascade", {{0, 0, 10, 10}, {30, 0, 40, 10}, {9, 0, 31, 5}}, {{0, 0, 40, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

// kMaxRects + 1 rectangles, each 5 wide and 10 apart so no two lie within merging distance;
// passing the limit collapses them into their bounding box, from x 0 to kMaxRects * 10 + 5.
TEST(DirtyRegion, PastAHandfulOfAreasItBecomesOne) {
    CDirtyRegion region;
    for (size_t i = 0; i <= CDirtyRegion::kMaxRects; ++i)
        region.add(CRect(i * 10.0, 0, i * 10.0 + 5, 5));
    ASSERT_EQ(region.rects().size(), 1u);
    EXPECT_EQ(region.rects()[0], CRect(0, 0, CDirtyRegion::kMaxRects * 10.0 + 5, 5));
    // take returns the rectangles and empties the region.
    EXPECT_EQ(region.take().size(), 1u);
    EXPECT_TRUE(region.isEmpty());
}

// The plug-in's own editor, offscreen.
class Repaint : public PluginEditor {
protected:
    // Renders the whole editor, then clears the dirty list, so what a later change marks dirty can
    // be seen on its own.
    RenderedImage fresh(double scale) {
        RenderedImage image;
        EXPECT_TRUE(renderEditor(*editor, scale, image));
        frame->takeDirtyRects();
        return image;
    }
    // The input meter also moves the dot on the curve: the rectangles that
    // lie outside the curve's view.
    std::vector<CRect> outsideTheCurve(const std::vector<CRect>& rects) {
        std::vector<qz::TransferCurveView*> curves;
        collect(frame, curves);
        std::vector<CRect> kept;
        for (const CRect& r : rects)
            if (curves.empty() || !isInside(r, curves[0]->getAbsoluteRect()))
                kept.push_back(r);
        return kept;
    }
    // Containment with shared edges allowed.
    static bool isInside(const CRect& r, const CRect& box) {
        return r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom;
    }
};

TEST_F(Repaint, AMeterChangeRepaintsThatMeterAndNothingElse) {
    CVuMeter* in = bound<CVuMeter>(kVuIn);
    CVuMeter* out = bound<CVuMeter>(kVuOut);
    ASSERT_TRUE(in && out);
    // Clears what building and earlier changes left, so only the two meter changes remain.
    frame->takeDirtyRects();
    controller->setParamNormalized(kVuIn, 0.6);
    controller->setParamNormalized(kVuOut, 0.5);
    const std::vector<CRect> dirty = outsideTheCurve(frame->takeDirtyRects());
    // The meters lie far enough apart that their rectangles are not merged into one.
    ASSERT_EQ(dirty.size(), 2u) << "the two meters lie far apart";
    for (const CRect& r : dirty) {
        CRect inRect = in->getAbsoluteRect(), outRect = out->getAbsoluteRect();
        // Each remaining rectangle must lie entirely within one of the two meters.
        const bool inside = (r.left >= inRect.left && r.right <= inRect.right && r.top >= inRect.top &&
                             r.bottom <= inRect.bottom) ||
                            (r.left >= outRect.left && r.right <= outRect.right && r.top >= outRect.top &&
                             r.bottom <= outRect.bottom);
        EXPECT_TRUE(inside) << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
    }
}

TEST_F(Repaint, AMeterRepaintsOnlyTheSegmentsThatChanged) {
    CVuMeter* in = bound<CVuMeter>(kVuIn);
    ASSERT_TRUE(in);
    // Values are given as segments lit out of n, so the test does not depend on the meter's
    // segment count.
    const int32_t n = in->getNumLed();
    controller->setParamNormalized(kVuIn, 10.5 / n); // ten segments and a half lit
    frame->takeDirtyRects();
    controller->setParamNormalized(kVuIn, 12.5 / n); // two more
    // From 10.5 to 12.5 lit, segment 10 goes from half to fully lit, 11 from dark to lit and 12
    // from dark to half lit, so the one dirty rectangle spans segments 10 to 12.
    const std::vector<CRect> dirty = outsideTheCurve(frame->takeDirtyRects());
    ASSERT_EQ(dirty.size(), 1u);
    CRect expected = in->segmentRect(10);
    expected.unite(in->segmentRect(12));
    // segmentRect is in the same coordinates as getViewSize, the parent's; shifting by the
    // difference between the absolute rect and the view size moves it into the frame's
    // coordinates, in which takeDirtyRects reports.
    expected.offset(in->getAbsoluteRect().left - in->getViewSize().left,
                    in->getAbsoluteRect().top - in->getViewSize().top);
    EXPECT_EQ(dirty[0], expected);
    // Nothing to repaint for a value that lights the same.
    controller->setParamNormalized(kVuIn, 12.5 / n);
    EXPECT_TRUE(frame->takeDirtyRects().empty());
}

TEST_F(Repaint, RepaintingTheDirtyRectanglesGivesTheFullPicture) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // fresh also clears the dirty list, so only this pass's changes are repainted into window.
        RenderedImage window = fresh(scale);
        // The changes a session brings: meters, lamps, a slider, a switch,
        // the about line (a label in the static layer), the focus ring.
        controller->setParamNormalized(kVuIn, 0.83);
        controller->setParamNormalized(kVuOut, 0.41);
        controller->setParamNormalized(9, 1.0);
        controller->setParamNormalized(kThreshold, 0.2);
        controller->setParamNormalized(kBypass, 1.0);
        COnOffButton* about = nullptr;
        std::vector<COnOffButton*> buttons;
        collect(frame, buttons);
        // The about button is taken to be the on/off button whose tag is negative; if several
        // match, the last one found wins.
        for (COnOffButton* b : buttons)
            if (b->getTag() < 0)
                about = b;
        ASSERT_NE(about, nullptr);
        frame->mouseDown(centreOf(about), kLButton);
        frame->setFocusView(bound<CSlider>(kThreshold));
        int repainted = 0;
        // More than one repaint is expected, since the changes lie in several places.
        ASSERT_TRUE(repaintDirty(*frame, window, &repainted));
        EXPECT_GT(repainted, 1);
        const RenderedImage full = fresh(scale);
        EXPECT_EQ(window.argb, full.argb);

        // And the static layer changes nothing in the picture.
        frame->setStaticLayerEnabled(false);
        const RenderedImage direct = fresh(scale);
        frame->setStaticLayerEnabled(true);
        EXPECT_EQ(direct.argb, full.argb);

        frame->mouseDown(centreOf(about), kLButton); // about line off again
        // Focus is cleared too, so the pass at scale 2 starts with the same views as this one.
        frame->setFocusView(nullptr);
    }
}

TEST_F(Repaint, TheStaticLayerIsDrawnOncePerSizeAndScale) {
    fresh(1.0);
    // Counted after a first render, so later comparisons measure only the rebuilds caused by what
    // follows.
    const int builds = frame->getStaticLayerBuilds();
    RenderedImage window = fresh(1.0);
    for (int i = 0; i < 50; ++i) {
        controller->setParamNormalized(kVuIn, (i % 10) / 10.0);
        controller->setParamNormalized(kThreshold, (i % 7) / 7.0);
        ASSERT_TRUE(repaintDirty(*frame, window));
    }
    EXPECT_EQ(frame->getStaticLayerBuilds(), builds) << "values change, the layer stays";
    fresh(2.0);
    EXPECT_EQ(frame->getStaticLayerBuilds(), builds + 1) << "a new scale draws it again";
    // A cached label that changes its text makes the layer stale.
    std::vector<CTextLabel*> labels;
    collect(frame, labels);
    ASSERT_FALSE(labels.empty());
    // The label chosen must be one the layer holds, or changing it would not make the layer stale.
    ASSERT_TRUE(labels.back()->isInStaticLayer());
    labels.back()->setText("changed");
    fresh(2.0);
    EXPECT_EQ(frame->getStaticLayerBuilds(), builds + 2);
}

TEST_F(Repaint, ControlsAreDrawnLiveAndDecorationsFromTheLayer) {
    fresh(1.0);
    std::vector<CControl*> controls;
    collect(frame, controls);
    // Every control except labels is drawn live, and every label comes from the static layer, so
    // the layer holds no moving part.
    for (CControl* control : controls) {
        if (!dynamic_cast<CTextLabel*>(control)) {
            EXPECT_FALSE(control->isInStaticLayer());
        }
    }
    std::vector<CTextLabel*> labels;
    collect(frame, labels);
    const auto cached = std::count_if(labels.begin(), labels.end(), [](CTextLabel* l) { return l->isInStaticLayer(); });
    EXPECT_EQ(static_cast<size_t>(cached), labels.size()) << "no label lies over a control";
}

// A setting's change repaints the controls bound to it, and the curve for the
// settings it shows; nothing repaints on the timer's ticks afterwards.
struct SettingRepaintCase {
    const char* name;
    Vst::ParamID id;
    double normalized;
    bool movesTheCurve;
};

// Combines the Repaint fixture with a parameter, so each case runs against a freshly built editor.
class SettingRepaint : public Repaint, public ::testing::WithParamInterface<SettingRepaintCase> {};

TEST_P(SettingRepaint, RepaintsItsOwnControlsOnceAndOnlyThem) {
    const SettingRepaintCase& c = GetParam();
    RenderedImage window = fresh(1.0);
    std::vector<CRect> allowed;
    std::vector<CControl*> controls;
    collect(frame, controls);
    // Allowed areas are the absolute rectangles of every control bound to the setting, plus the
    // curve when the setting moves it.
    for (CControl* control : controls) {
        Vst::ParamID id = 0;
        if (editor->getBoundParameter(control, id) && id == c.id)
            allowed.push_back(control->getAbsoluteRect());
    }
    ASSERT_FALSE(allowed.empty());
    if (c.movesTheCurve) {
        std::vector<qz::TransferCurveView*> curves;
        collect(frame, curves);
        ASSERT_EQ(curves.size(), 1u);
        allowed.push_back(curves[0]->getAbsoluteRect());
    }
    controller->setParamNormalized(c.id, c.normalized);
    const std::vector<CRect> dirty = frame->takeDirtyRects();
    ASSERT_FALSE(dirty.empty());
    for (const CRect& r : dirty) {
        // Merged neighbours may be united: each dirty rectangle lies within
        // the union of the allowed ones it touches.
        CRect united;
        // For example, two bound controls side by side may be merged into one dirty rectangle
        // covering both; that rectangle then lies within the union of the two.
        bool any = false;
        for (const CRect& a : allowed)
            if (a.rectOverlap(r)) {
                if (!any)
                    united = a;
                else
                    united.unite(a);
                any = true;
            }
        EXPECT_TRUE(any && isInside(r, united)) << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
    }
    // Repainting just those gives the whole new picture.
    for (const CRect& r : dirty)
        frame->invalidFrameRect(r);
    ASSERT_TRUE(repaintDirty(*frame, window));
    EXPECT_EQ(window.argb, fresh(1.0).argb);
    // Thirty timer ticks after the change must mark nothing, so no bound control keeps redrawing
    // once its value is set.
    for (int i = 0; i < 30; ++i)
        frame->tick();
    EXPECT_TRUE(frame->takeDirtyRects().empty()) << "a setting at rest repaints nothing";
}

// Ratio and SoftKnee also move the curve, so its rectangle is allowed for them; Mix, Sidechain,
// Attack and LookAhead may touch only their own controls.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingRepaint,
    ::testing::Values(SettingRepaintCase {"Mix", 15, 0.4, false}, SettingRepaintCase {"Sidechain", 14, 1.0, false},
                      SettingRepaintCase {"Attack", 0, 0.2, false}, SettingRepaintCase {"LookAhead", 6, 1.0, false},
                      SettingRepaintCase {"Ratio", 3, 0.8, true}, SettingRepaintCase {"SoftKnee", 5, 1.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Passes drawing on to a cairo context and counts what was asked of it.
class CountingContext final : public CDrawContext {
public:
    // Holds a reference to the wrapped context, which must outlive this one. Every call is
    // forwarded unchanged; only drawing calls are tallied, by kind, while state calls such as
    // clipping, colours and transforms pass through uncounted.
    explicit CountingContext(CDrawContext& inner) : inner_(inner) {}
    // Number of calls per kind; kinds never called have no entry.
    std::map<std::string, int> calls;

    void saveGlobalState() override { inner_.saveGlobalState(); }
    void restoreGlobalState() override { inner_.restoreGlobalState(); }
    void clipRect(const CRect& r) override { inner_.clipRect(r); }
    void translate(CPoint o) override { inner_.translate(o); }
    void scale(double f) override { inner_.scale(f); }
    void setGlobalAlpha(double a) override { inner_.setGlobalAlpha(a); }
    void setFrameColor(CColor c) override { inner_.setFrameColor(c); }
    void setFillColor(CColor c) override { inner_.setFillColor(c); }
    void setLineWidth(CCoord w) override { inner_.setLineWidth(w); }
    void setFont(const CFontRef& f) override { inner_.setFont(f); }
    void setFontColor(CColor c) override { inner_.setFontColor(c); }
    // The comma operator counts first and then forwards, and in getStringWidth it still returns
    // the wrapped context's result.
    void drawLine(CPoint a, CPoint b) override { count("line"), inner_.drawLine(a, b); }
    void drawRect(const CRect& r, CDrawStyle s) override { count("rect"), inner_.drawRect(r, s); }
    void drawRoundRect(const CRect& r, CCoord radius, CDrawStyle s) override {
        count("round rect"), inner_.drawRoundRect(r, radius, s);
    }
    void drawEllipse(const CRect& r, CDrawStyle s) override { count("ellipse"), inner_.drawEllipse(r, s); }
    void drawArc(const CRect& r, double a, double b, CDrawStyle s) override { count("arc"), inner_.drawArc(r, a, b, s); }
    void fillLinearGradient(const CRect& r, CCoord radius, const CGradient& g, CPoint a, CPoint b) override {
        count("gradient"), inner_.fillLinearGradient(r, radius, g, a, b);
    }
    // Both gradient kinds share one tally, as drawString and getStringWidth share the text one.
    void fillRadialGradient(const CRect& r, const CGradient& g) override { count("gradient"), inner_.fillRadialGradient(r, g); }
    void drawString(const std::string& t, const CRect& r, CHoriTxtAlign a) override { count("text"), inner_.drawString(t, r, a); }
    CCoord getStringWidth(const std::string& t) override { return count("text"), inner_.getStringWidth(t); }
    void drawBitmap(const CBitmap& b, const CRect& r, CPoint o, double a) override { count("bitmap"), inner_.drawBitmap(b, r, o, a); }
    void copyPixels(const CBitmap& b, const CRect& r, CPoint to) override { count("copy"), inner_.copyPixels(b, r, to); }
    std::unique_ptr<COffscreenContext> createOffscreenContext(int w, int h) override {
        return count("offscreen"), inner_.createOffscreenContext(w, h);
    }

private:
    // operator[] starts an unseen kind at zero, so its first call records 1.
    int count(const char* what) { return ++calls[what]; }
    CDrawContext& inner_;
};

TEST_F(Repaint, AMeterUpdateIsACopyOfItsPicturesAndAtMostOneSegmentDrawn) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // Both meters are set to the middle before the fresh render, so each scale starts from the
        // same values.
        controller->setParamNormalized(kVuIn, 0.5);
        controller->setParamNormalized(kVuOut, 0.5);
        RenderedImage window = fresh(scale);
        // Both meters swing across nearly all their segments and back.
        for (const auto& [in, out] : {std::pair(0.05, 0.02), std::pair(0.95, 0.9), std::pair(0.05, 0.02)}) {
            controller->setParamNormalized(kVuIn, in);
            controller->setParamNormalized(kVuOut, out);
            const std::vector<CRect> dirty = frame->takeDirtyRects();
            const std::vector<CRect> meters = outsideTheCurve(dirty);
            ASSERT_EQ(meters.size(), 2u);
            // The window's pixels are wrapped, not copied, as an ARGB32 cairo surface with 4 bytes
            // per pixel in each row, so drawing lands directly in window.
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(window.argb.data()), CAIRO_FORMAT_ARGB32, window.width, window.height,
                window.width * 4);
            cairo_t* cr = cairo_create(surface);
            for (const CRect& logical : dirty) {
                // Dirty rectangles are in logical units; toWindowPixels scales them to the image,
                // and bounding keeps the clip inside it.
                CRect r = frame->toWindowPixels(logical);
                r.bound(CRect(0, 0, window.width, window.height));
                cairo_save(cr);
                cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
                cairo_clip(cr);
                CairoDrawContext cairo(cr);
                CountingContext counting(cairo);
                // The clip limits painting to this rectangle, while the counting context records
                // what the frame asked for to fill it.
                frame->platformDrawRect(counting, r);
                cairo_restore(cr);
                // Only rectangles outside the curve are meters; the others are drawn but not
                // checked.
                if (std::find(meters.begin(), meters.end(), logical) == meters.end())
                    continue; // the curve's dot
                // The layer beneath, the lit and the dark picture; the one
                // partly lit segment.
                EXPECT_LE(counting.calls["copy"], 3);
                EXPECT_LE(counting.calls["round rect"], 1);
                counting.calls.erase("copy");
                counting.calls.erase("round rect");
                // Any kind left in the map fails the test, since entries exist only for kinds that
                // were called.
                for (const auto& [what, n] : counting.calls)
                    EXPECT_EQ(n, 0) << what << " drawn for a meter";
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            // The partial repaints must still equal a full render at this scale.
            EXPECT_EQ(window.argb, fresh(scale).argb);
        }
    }
}

// A pixel of the slider's groove at a height, in the slider's coordinates.
uint32_t groovePixel(const RenderedImage& image, const CSlider* slider, double y) {
    const CRect r = slider->getAbsoluteRect();
    return image.pixel(static_cast<int>(r.getCenter().x), static_cast<int>(r.top + y));
}

TEST_F(Repaint, OutputGainFillsFromTheMiddleTowardsTheHandle) {
    CSlider* gain = bound<CSlider>(kOutputGain);
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(gain->getDrawValueFromCenter());
    const CRect r = gain->getViewSize();
    // Normalized 0.5 is zero gain and sits at half the slider's height; the probes are 25 units to
    // either side of it.
    const double middle = r.getHeight() / 2;
    // Above the middle (more gain) and below it, clear of the handle.
    const double above = middle - 25, below = middle + 25;

    controller->setParamNormalized(kOutputGain, 0.5);
    const RenderedImage zero = fresh(1.0);
    controller->setParamNormalized(kOutputGain, 0.85);
    const RenderedImage up = fresh(1.0);
    controller->setParamNormalized(kOutputGain, 0.15);
    const RenderedImage down = fresh(1.0);

    // A bar drawn from the centre changes pixels only between the middle and the handle, so the
    // opposite side must match the zero-gain image.
    EXPECT_NE(groovePixel(up, gain, above), groovePixel(zero, gain, above)) << "+ gain fills above the middle";
    EXPECT_EQ(groovePixel(up, gain, below), groovePixel(zero, gain, below)) << "and nothing below";
    EXPECT_NE(groovePixel(down, gain, below), groovePixel(zero, gain, below)) << "- gain fills below the middle";
    EXPECT_EQ(groovePixel(down, gain, above), groovePixel(zero, gain, above)) << "and nothing above";

    // Threshold keeps filling from the bottom.
    CSlider* threshold = bound<CSlider>(kThreshold);
    ASSERT_FALSE(threshold->getDrawValueFromCenter());
}

} // namespace
} // namespace qz::testing
