// The mixer-strip display Ardour shows, driven as Ardour drives it: the
// render callback from extension_data, the redraw request as a host feature.
// The image's size, its curve against the gain computer's rules, the
// reduction bar against the input level, and how often run asks for redraws.
#include "lv2testhost.h"

#include "lv2/bundleplugins.h"
#include "lv2/inlinedisplayext.h"
#include "lv2/lv2uris.h"
#include "lv2/portlayout.h"
#include "lv2/striplayout.h"
#include "engine/gaincurve.h"
#include "parameters/parameterset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qz;
using lv2::StripLayout;
using lv2::StripRect;

constexpr double kRate = 48000.0;
// The least distance between two redraw requests: the meter rate, 30 Hz.
constexpr uint64_t kRedrawInterval = 1600;

// The host's side of the redraw request: when each came, in frames run
// before the block that asked. The list is reserved ahead, so the callback
// allocates nothing.
struct RedrawRequests {
    uint64_t framesRun = 0;
    std::vector<uint64_t> at;
    lv2::InlineDisplayQueueDraw data{this, [](void* handle) {
                                         auto* r = static_cast<RedrawRequests*>(handle);
                                         if (r->at.size() < r->at.capacity())
                                             r->at.push_back(r->framesRun);
                                     }};
    LV2_Feature feature{lv2::kInlineDisplayQueueDrawUri, &data};
    RedrawRequests() { at.reserve(100000); }
    size_t since(uint64_t frame) const {
        size_t n = 0;
        for (uint64_t a : at)
            n += a >= frame ? 1 : 0;
        return n;
    }
};

// A copy of a rendered image, 0xRRGGBB per pixel (it is opaque).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    StripLayout layout;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    static bool near(uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 6)
                return false;
        return true;
    }
    int count(const StripRect& r, uint32_t colour) const {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                n += near(at(x, y), colour) ? 1 : 0;
        return n;
    }
    // The lit length of the bar along its middle row. Lit pixels must form
    // one run from its left end: anything else is a fault of its own.
    int barLit() const {
        const StripRect& b = layout.bar;
        const int y = b.y + b.height / 2;
        int lit = 0;
        while (lit < b.width && near(at(b.x + lit, y), lv2::kBarLit))
            ++lit;
        for (int x = b.x + lit; x < b.x + b.width; ++x)
            EXPECT_FALSE(near(at(x, y), lv2::kBarLit)) << "a lit pixel apart from the run, at x " << x;
        return lit;
    }
    // The row where the curve crosses a column: its brightest pixel.
    int curveRow(int x) const {
        const StripRect& g = layout.graph;
        int best = -1, bestLevel = -1;
        for (int y = g.y; y < g.y + g.height; ++y) {
            const uint32_t p = at(x, y);
            const int level = static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff));
            if (level > bestLevel)
                best = y, bestLevel = level;
        }
        return best;
    }
    size_t colours() const { return std::set<uint32_t>(pixels.begin(), pixels.end()).size(); }
};

// One instance at 48 kHz, every port connected, playing a 1 kHz tone on
// both channels in blocks; the redraw feature offered unless told not to.
struct Strip {
    RedrawRequests requests;
    lv2test::World world;
    const lv2::BundlePlugin& which;
    lv2test::Instance instance;
    const lv2::InlineDisplayInterface* display = nullptr;
    double phase = 0.0;

    static lv2test::InstanceOptions options(RedrawRequests& requests, bool offerRedraw) {
        lv2test::InstanceOptions o;
        o.sampleRate = kRate;
        o.maxBlockLength = 8192;
        if (offerRedraw)
            o.extraFeatures.push_back(requests.feature);
        return o;
    }
    explicit Strip(bool offerRedraw = true, const lv2::BundlePlugin& which = lv2::kBundlePlugins[0])
        : which(which), instance(world, world.plugin(which.uri), options(requests, offerRedraw)) {
        if (!instance.ok())
            return;
        instance.connectAll();
        display = static_cast<const lv2::InlineDisplayInterface*>(
            lilv_instance_get_extension_data(instance.get(), lv2::kInlineDisplayInterfaceUri));
        instance.activate();
    }
    bool ok() const { return instance.ok() && display && display->render; }
    float& control(uint32_t id) { return instance.control(which.ports.parameterPort(id)); }

    void play(double seconds, double amplitude, uint32_t block = 64) {
        const auto total = static_cast<uint64_t>(seconds * kRate);
        for (uint64_t done = 0; done < total; done += block) {
            for (uint32_t i = 0; i < block; ++i) {
                const auto v = static_cast<float>(amplitude * std::sin(phase));
                for (uint32_t c = 0; c < which.ports.channels(); ++c)
                    instance.audio(which.ports.input(c))[i] = v;
                phase += 2.0 * std::numbers::pi * 1000.0 / kRate;
            }
            instance.run(block);
            requests.framesRun += block;
        }
    }
    lv2::InlineDisplayImage* renderRaw(uint32_t maxWidth, uint32_t maxHeight) {
        return display->render(lilv_instance_get_handle(instance.get()), maxWidth, maxHeight);
    }
    Picture render(uint32_t maxWidth, uint32_t maxHeight) {
        Picture p;
        p.layout = lv2::stripLayout(maxWidth, maxHeight);
        const lv2::InlineDisplayImage* image = renderRaw(maxWidth, maxHeight);
        if (!image)
            return p;
        p.width = image->width;
        p.height = image->height;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                uint32_t argb;
                std::memcpy(&argb, image->data + y * image->stride + x * 4, 4);
                EXPECT_EQ(argb >> 24, 0xffu) << "opaque, at " << x << ", " << y;
                p.pixels.push_back(argb & 0xffffff);
            }
        return p;
    }
};

double dbToAmplitude(double dB) { return std::pow(10.0, dB / 20.0); }

TEST(Lv2InlineDisplay, DescribedAsOptionalAndOfferedByBothPlugins) {
    for (const lv2::BundlePlugin& which : lv2::kBundlePlugins) {
        SCOPED_TRACE(which.name);
        lv2test::World world;
        const LilvPlugin* plugin = world.plugin(which.uri);
        ASSERT_NE(plugin, nullptr);
        EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, world.uri(lv2::kInlineDisplayInterfaceUri)));
        EXPECT_TRUE(lilv_plugin_has_feature(plugin, world.uri(lv2::kInlineDisplayQueueDrawUri)));
        LilvNodes* required = lilv_plugin_get_required_features(plugin);
        EXPECT_FALSE(lilv_nodes_contains(required, world.uri(lv2::kInlineDisplayQueueDrawUri)));
        lilv_nodes_free(required);

        Strip strip(true, which);
        ASSERT_TRUE(strip.ok());
    }
}

// The mono plug-in's strip shows what the stereo one's shows for the same
// signal on both channels: the same picture.
TEST(Lv2InlineDisplay, TheMonoPluginsPictureIsTheStereoOnes) {
    Strip stereo(true, lv2::kBundlePlugins[0]);
    Strip mono(true, lv2::kBundlePlugins[1]);
    ASSERT_TRUE(stereo.ok() && mono.ok());
    for (Strip* s : {&stereo, &mono}) {
        s->control(kThreshold) = -30.0f;
        s->play(0.3, 0.5);
    }
    const Picture a = stereo.render(160, 120);
    const Picture b = mono.render(160, 120);
    ASSERT_GT(a.count(a.layout.bar, lv2::kBarLit), 0) << "the bar shows a reduction";
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    EXPECT_TRUE(b.pixels == a.pixels);
}

TEST(Lv2InlineDisplay, ImageFitsTheSpaceOffered) {
    struct Case {
        uint32_t maxWidth, maxHeight;
        int width, height; // 0: no image
    };
    const Case cases[] = {
        {120, 80, 120, 72},      // a narrow strip: 0.6 of its width
        {200, 200, 200, 120},    //
        {300, 40, 300, 40},      // the height granted limits it
        {60, 200, 60, 36},       //
        {9000, 9000, 2048, 1229}, // absurd offers are cut down
        {0, 80, 0, 0},           // no space: nothing to show
        {120, 0, 0, 0},
    };
    Strip strip;
    ASSERT_TRUE(strip.ok());
    strip.play(0.3, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxWidth << " x " << c.maxHeight);
        const lv2::InlineDisplayImage* image = strip.renderRaw(c.maxWidth, c.maxHeight);
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_GE(image->stride, 4 * c.width);
        ASSERT_NE(image->data, nullptr);
        const Picture p = strip.render(c.maxWidth, c.maxHeight);
        // Background, grid, curve, dot and bar at least: a picture, not a fill.
        EXPECT_GE(p.colours(), 5u);
        EXPECT_GT(p.count(p.layout.graph, lv2::kStripCurve), 0);
        EXPECT_GT(p.count(p.layout.bar, lv2::kBarBackground), 0);
    }
}

// The curve is the gain computer's: where it crosses a column, the output
// level the rules give for that input level.
TEST(Lv2InlineDisplay, CurveFollowsTheSettings) {
    struct Case {
        const char* what;
        float thresholdDb, ratio;
        bool softKnee;
        double inputDb, outputDb;
    };
    const Case cases[] = {
        {"above the threshold", -20, 4, false, -2, -20 + 18.0 / 4},
        {"another threshold and ratio", -40, 2, false, -10, -40 + 30.0 / 2},
        {"a steep ratio", -10, 20, false, -2, -10 + 8.0 / 20},
        {"below the threshold: unity", -10, 20, false, -30, -30},
        {"soft knee, under its start", -20, 4, true, -50, -50},
        {"a ratio below 1 expands", -30, 0.8f, false, -10, -30 + 20.0 / 0.8},
    };
    for (uint32_t size : {120u, 200u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at width " << size);
            Strip strip;
            ASSERT_TRUE(strip.ok());
            strip.control(kThreshold) = c.thresholdDb;
            strip.control(kRatio) = c.ratio;
            strip.control(kSoftKnee) = c.softKnee ? 1.0f : 0.0f;
            strip.play(0.01, 0.0); // silence: no dot in the way
            const Picture p = strip.render(size, size);
            const StripRect& g = p.layout.graph;
            const int x = g.x + static_cast<int>((c.inputDb + 60.0) / 60.0 * g.width);
            const double expectedY = g.y + g.height - (std::min(c.outputDb, 0.0) + 60.0) / 60.0 * g.height;
            EXPECT_NEAR(p.curveRow(x), expectedY, 2.0);
            EXPECT_TRUE(Picture::near(p.at(x, p.curveRow(x)), lv2::kStripCurve));
        }
    }
}

// The soft knee as the gain computer has it (its exponent follows the
// spline's slope), computed here by the engine's own function: the display
// must not draw a second formula. Where it departs visibly from the hard
// knee, the rows show it is not the hard knee drawn twice.
TEST(Lv2InlineDisplay, SoftKneeIsTheGainComputers) {
    const double thresholdDb = -24, ratio = 6;
    GainCurve curve;
    prepareGainCurve(curve, thresholdDb, 1.0 / ratio, 1);
    const double theta = std::pow(10.0, thresholdDb / 20.0);
    const auto softDb = [&](double inDb) {
        return inDb + 20.0 * std::log10(referenceGain(std::pow(10.0, inDb / 20.0), theta, 1.0 / theta, curve, true));
    };
    const auto hardDb = [&](double inDb) {
        return inDb > thresholdDb ? thresholdDb + (inDb - thresholdDb) / ratio : inDb;
    };
    Strip strip;
    ASSERT_TRUE(strip.ok());
    strip.control(kThreshold) = static_cast<float>(thresholdDb);
    strip.control(kRatio) = static_cast<float>(ratio);
    strip.control(kSoftKnee) = 1;
    strip.play(0.01, 0.0);
    const Picture p = strip.render(200, 200);
    const StripRect& g = p.layout.graph;
    int departures = 0;
    for (double inDb : {-50.0, -40.0, -32.0, -28.0, -24.0, -18.0, -10.0, -3.0}) {
        SCOPED_TRACE(testing::Message() << "input " << inDb << " dB");
        const double outDb = softDb(inDb);
        const int x = g.x + static_cast<int>((inDb + 60.0) / 60.0 * g.width);
        EXPECT_NEAR(p.curveRow(x), g.y + g.height - (outDb + 60.0) / 60.0 * g.height, 2.0);
        departures += std::fabs(outDb - hardDb(inDb)) > 2.0 ? 1 : 0;
    }
    EXPECT_GE(departures, 2);
}

// The bar's lit length follows the input level: none below the threshold,
// longer as the tone gets louder, shorter again as it falls, none after a
// while of silence. And the dot on the curve shows while there is input.
TEST(Lv2InlineDisplay, BarFollowsTheInputLevel) {
    enum class Bar { None, Longer, Shorter };
    struct Step {
        const char* what;
        double levelDb; // of the tone; below -200: silence
        double seconds;
        Bar bar;
        bool dot;
    };
    const Step steps[] = {
        {"silence", -300, 0.5, Bar::None, false},
        {"a tone below the threshold", -26, 1.0, Bar::None, true},
        {"12 dB below full scale", -12, 1.5, Bar::Longer, true},
        {"6 dB below full scale", -6, 1.5, Bar::Longer, true},
        {"near full scale", -1, 1.5, Bar::Longer, true},
        {"back down to -12 dB", -12, 2.0, Bar::Shorter, true},
        {"silence again", -300, 3.0, Bar::None, false},
    };
    // The same size each time: the image is kept and drawn over.
    for (const auto [width, height] : {std::pair{120u, 80u}, std::pair{200u, 200u}}) {
        Strip strip;
        ASSERT_TRUE(strip.ok());
        int previous = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.what << " at " << width << " x " << height);
            strip.play(step.seconds, step.levelDb < -200 ? 0.0 : dbToAmplitude(step.levelDb));
            const Picture p = strip.render(width, height);
            ASSERT_EQ(p.width, p.layout.width);
            const int lit = p.barLit();
            switch (step.bar) {
            case Bar::None: EXPECT_EQ(lit, 0); break;
            case Bar::Longer: EXPECT_GT(lit, previous + 1); break;
            case Bar::Shorter:
                EXPECT_LT(lit, previous - 1);
                EXPECT_GT(lit, 0);
                break;
            }
            EXPECT_EQ(p.count(p.layout.graph, lv2::kStripDot) > 0, step.dot);
            previous = lit;
        }
    }
}

TEST(Lv2InlineDisplay, NoBarWhereNothingIsReduced) {
    struct Case {
        const char* what;
        float thresholdDb, ratio, enabled;
        bool lit;
    };
    const Case cases[] = {
        {"the defaults compress a -6 dB tone", -20, 4, 1, true},
        {"threshold above the tone", 0, 4, 1, false},
        {"a ratio below 1 expands", -20, 0.8f, 1, false},
        {"bypassed", -20, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strip strip;
        ASSERT_TRUE(strip.ok());
        strip.control(kThreshold) = c.thresholdDb;
        strip.control(kRatio) = c.ratio;
        strip.control(kBypass) = c.enabled; // the enable port: 0 bypasses
        strip.play(1.0, dbToAmplitude(-6));
        const Picture p = strip.render(160, 120);
        EXPECT_EQ(p.barLit() > 0, c.lit);
        if (c.enabled == 0) {
            EXPECT_EQ(p.count(p.layout.graph, lv2::kStripDot), 0) << "no dot while bypassed";
            EXPECT_EQ(p.count(p.layout.graph, lv2::kStripCurve), 0) << "the curve greyed";
            EXPECT_GT(p.count(p.layout.graph, lv2::kStripCurveBypassed), 0);
        }
    }
}

// run asks for a redraw at most at the meter rate, and only when something
// shown changed.
TEST(Lv2InlineDisplay, RedrawRequestsAtMostAtTheMeterRate) {
    struct Case {
        const char* what;
        uint32_t block;
    };
    const Case cases[] = {{"small blocks", 64}, {"blocks of an interval and a bit", 1700}, {"large blocks", 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strip strip;
        ASSERT_TRUE(strip.ok());
        RedrawRequests& r = strip.requests;

        strip.play(1.0, 0.0, c.block);
        EXPECT_EQ(r.at.size(), 0u) << "silence from the start shows nothing new";

        uint64_t start = r.framesRun;
        strip.play(1.0, dbToAmplitude(-3), c.block);
        const size_t loud = r.since(start);
        const uint64_t blocks = (static_cast<uint64_t>(kRate) + c.block - 1) / c.block;
        EXPECT_LE(loud, std::min<uint64_t>(blocks, static_cast<uint64_t>(kRate) / kRedrawInterval + 1));
        EXPECT_GE(loud, 2u) << "the meter rises over more than one interval";
        for (size_t i = 1; i < r.at.size(); ++i)
            EXPECT_GE(r.at[i] - r.at[i - 1], kRedrawInterval) << "requests " << i - 1 << " and " << i;

        strip.play(4.0, 0.0, c.block); // the meter falls to its floor
        start = r.framesRun;
        strip.play(1.0, 0.0, c.block);
        EXPECT_EQ(r.since(start), 0u) << "settled silence shows nothing new";

        // A setting moved in silence: one request, soon.
        strip.control(kThreshold) = -30;
        start = r.framesRun;
        strip.play(1.0, 0.0, c.block);
        ASSERT_EQ(r.since(start), 1u);
        EXPECT_LE(r.at.back() - start, std::max<uint64_t>(kRedrawInterval, c.block));
    }
}

TEST(Lv2InlineDisplay, WorksWithoutTheRedrawFeature) {
    Strip strip(false);
    ASSERT_TRUE(strip.ok());
    strip.play(1.0, dbToAmplitude(-3));
    EXPECT_EQ(strip.requests.at.size(), 0u);
    const Picture p = strip.render(120, 80);
    ASSERT_EQ(p.width, 120);
    EXPECT_GT(p.barLit(), 0);
}

} // namespace
