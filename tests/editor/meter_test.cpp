// The level meter's cached pictures: after any value change, repainting
// what the meter marked dirty gives, pixel for pixel, what drawing the whole
// frame gives, with the static layer and without it (the meter then draws
// every segment itself); vertical and horizontal, at whole and fractional
// scales and positions, with segments closer than a pixel, inside a nested
// container. A meter with something live beneath it draws itself, and the
// pictures are drawn once per size, scale and look.
#include "editortesting.h"

#include "ui/lib/cgradientview.h"
#include "ui/lib/controls/cvumeter.h"
#include "ui/offscreen/offscreenrender.h"

using namespace VSTGUI;

namespace qz::testing {
namespace {

// A background that differs from pixel to pixel in both directions, so a
// picture copied one pixel off shows.
const std::string kGradients =
    "<gradients><gradient name=\"back\"><color-stop rgba=\"#203040ff\" start=\"0\"/>"
    "<color-stop rgba=\"#c08060ff\" start=\"1\"/></gradient></gradients>";
const std::string kBackground =
    "<view class=\"CGradientView\" origin=\"0, 0\" size=\"300, 240\" gradient=\"back\" gradient-angle=\"30\"/>";

std::string meter(const std::string& origin, const std::string& size, int leds, bool horizontal = false) {
    return "<view class=\"CVuMeter\" origin=\"" + origin + "\" size=\"" + size + "\" num-led=\"" + std::to_string(leds)
           + "\"" + (horizontal ? " orientation=\"horizontal\"" : "") + "/>";
}

struct MeterCase {
    const char* name;
    std::string views;
    double scale;
};
void PrintTo(const MeterCase& c, std::ostream* os) { *os << c.name; }

class MeterPictures : public ::testing::TestWithParam<MeterCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(buildViews(built, descriptionText(kBackground + GetParam().views, kGradients, "300, 240")));
        frame = built.frame.get();
        frame->setScaleFactor(GetParam().scale);
        collect(frame, meters);
        ASSERT_FALSE(meters.empty());
    }
    RenderedImage render() {
        RenderedImage image;
        EXPECT_TRUE(renderFrame(*frame, image));
        return image;
    }

    BuiltViews built;
    CFrame* frame = nullptr;
    std::vector<CVuMeter*> meters;
};

TEST_P(MeterPictures, RepaintingAChangeGivesTheWholePicture) {
    RenderedImage window = render();
    frame->takeDirtyRects();
    // Whole segments, half segments, the ends, a full swing and back, and
    // values just off the segment edges.
    const std::vector<double> litSegments {10.5, 10, 12.5, 0, 30, 1.5, 28.5, 1.5, 7.25, 29.99, 0.01, 3, 18.6};
    int step = 0;
    for (const double lit : litSegments) {
        SCOPED_TRACE(lit);
        for (CVuMeter* m : meters)
            m->setValue(static_cast<float>(lit / 30));
        ASSERT_TRUE(repaintDirty(*frame, window));
        const RenderedImage full = render();
        ASSERT_EQ(window.argb, full.argb) << "a repaint differs from the whole picture";
        if (++step % 4 == 0) {
            // Drawn without the layer, every segment is filled as it looks.
            frame->setStaticLayerEnabled(false);
            const RenderedImage direct = render();
            frame->setStaticLayerEnabled(true);
            ASSERT_EQ(direct.argb, full.argb) << "the pictures differ from the segments drawn";
        }
    }
    for (CVuMeter* m : meters)
        EXPECT_GT(m->getStripBuilds(), 0) << "the meter lies over the static layer alone and copies its pictures";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeterPictures,
    ::testing::Values(
        MeterCase {"Vertical", meter("38, 20", "18, 184", 30), 1.0},
        MeterCase {"VerticalAtTwice", meter("38, 20", "18, 184", 30), 2.0},
        MeterCase {"VerticalAtOneAndAHalf", meter("38, 20", "18, 184", 30), 1.5},
        MeterCase {"TwoMetersAtFractionalPlaces", meter("20.5, 10.25", "17.5, 180.3", 30) + meter("61, 12", "9, 200", 24),
                   1.25},
        MeterCase {"Horizontal", meter("10, 210", "250, 14", 24, true), 1.0},
        MeterCase {"HorizontalAtOneAndAHalf", meter("10, 210", "250, 14", 24, true), 1.5},
        // 64 segments in 40 pixels: neighbours share rows of pixels.
        MeterCase {"SegmentsCloserThanAPixel", meter("120, 30", "10, 40", 64), 1.0},
        MeterCase {"SegmentsCloserThanAPixelAtTwice", meter("120, 30", "10, 40", 64) + meter("140, 30", "40, 8", 30, true),
                   2.0},
        MeterCase {"InANestedContainer",
                   "<view class=\"CViewContainer\" origin=\"150, 20\" size=\"100, 200\" transparent=\"true\">"
                       + meter("12, 6", "18, 184", 30) + "</view>",
                   2.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeterPictures, AMeterOverSomethingLiveDrawsItself) {
    // The slider is drawn live before the meter and lies beneath it: a
    // picture holding the layer would paint over it.
    BuiltViews built;
    ASSERT_TRUE(buildViews(built, descriptionText(kBackground
                                                      + "<view class=\"CSlider\" origin=\"30, 20\" size=\"40, 184\"/>"
                                                      + meter("38, 20", "18, 184", 30),
                                                  kGradients, "300, 240")));
    CFrame* frame = built.frame.get();
    CVuMeter* m = first<CVuMeter>(frame);
    ASSERT_NE(m, nullptr);
    RenderedImage window;
    ASSERT_TRUE(renderFrame(*frame, window));
    frame->takeDirtyRects();
    for (const float value : {0.4f, 0.9f, 0.15f}) {
        m->setValue(value);
        ASSERT_TRUE(repaintDirty(*frame, window));
        RenderedImage full;
        ASSERT_TRUE(renderFrame(*frame, full));
        EXPECT_EQ(window.argb, full.argb);
    }
    EXPECT_FALSE(m->isOverStaticLayerOnly());
    EXPECT_EQ(m->getStripBuilds(), 0);
}

TEST(MeterPictures, AreDrawnOncePerSizeScaleAndLook) {
    BuiltViews built;
    ASSERT_TRUE(buildViews(built, descriptionText(kBackground + meter("38, 20", "18, 184", 30), kGradients, "300, 240")));
    CFrame* frame = built.frame.get();
    CVuMeter* m = first<CVuMeter>(frame);
    ASSERT_NE(m, nullptr);
    RenderedImage window;
    ASSERT_TRUE(renderFrame(*frame, window));
    EXPECT_EQ(m->getStripBuilds(), 1);
    for (int i = 0; i < 40; ++i) {
        m->setValue((i * 7 % 31) / 30.f);
        ASSERT_TRUE(repaintDirty(*frame, window));
    }
    EXPECT_EQ(m->getStripBuilds(), 1) << "values change, the pictures stay";

    const auto rendersAgain = [&] {
        RenderedImage image;
        EXPECT_TRUE(renderFrame(*frame, image));
        return m->getStripBuilds();
    };
    frame->setScaleFactor(2);
    EXPECT_EQ(rendersAgain(), 2) << "a new scale";
    m->setOffColor(CColor(10, 20, 30));
    EXPECT_EQ(rendersAgain(), 3) << "a new colour";
    m->setViewSize(CRect(40, 20, 58, 200));
    EXPECT_EQ(rendersAgain(), 4) << "a new size";
    // The background changes: the layer beneath is drawn again, and so are
    // the pictures that hold it.
    first<CGradientView>(frame)->setGradientAngle(60);
    EXPECT_EQ(rendersAgain(), 5) << "a new layer beneath";
    EXPECT_EQ(rendersAgain(), 5);
}

} // namespace
} // namespace qz::testing
