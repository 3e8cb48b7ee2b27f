// The editor runtime as the Windows bundle links it, without a window: the
// about line, the GDI+ drawing context and PNG bitmaps, the static layer and
// partial repaints through GDI+ (and copied in memory, as the window paints),
// and the resources folder of a Windows module path.
#include "controller/plugcontroller.h"
#include "ui/lib/cframe.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/ctextlabel.h"
#include "ui/platform/win32/gdiplusdrawcontext.h"
#include "ui/platform/win32/gdiplusheaders.h"
#include "ui/plugin-bindings/resourcesfolder.h"
#include "ui/plugin-bindings/vst3editor.h"

#include "base/source/fobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace VSTGUI;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace qz::testing {
namespace {

// Opens the editor and checks that the about label is empty until a click on the about button
// fills it. The inner braces end the editor's life before the final check.
TEST(WindowsEditorRuntime, TheAboutLineNamesTheWindowsPlatform) {
    // The editor loads its description and images from this folder, so it is set before
    // createView. It is cleared at the end so later tests do not inherit it.
    setResourcesFolder(QZ_RESOURCE_DIR);
    IPtr<FObject> context = owned(new FObject);
    IPtr<PlugController> controller = owned(new PlugController);
    ASSERT_EQ(controller->initialize(context), kResultOk);
    {
        // createView hands out a plain view and its reference. owned() takes that reference, and
        // the cast gives access to the frame.
        IPtr<VST3Editor> editor = owned(dynamic_cast<VST3Editor*>(controller->createView(ViewType::kEditor)));
        ASSERT_TRUE(editor);
        ASSERT_TRUE(editor->open());
        ASSERT_EQ(controller->getAboutControllers().size(), 1u);
        auto* about = controller->getAboutControllers().front();
        ASSERT_NE(about->getButton(), nullptr);
        ASSERT_NE(about->getLabel(), nullptr);
        EXPECT_EQ(about->getLabel()->getText(), "");
        // A left press at the centre of the button's absolute rectangle, delivered through the
        // frame as a window would deliver it.
        editor->getFrame()->mouseDown(about->getButton()->getAbsoluteRect().getCenter(), kLButton);
        EXPECT_EQ(about->getLabel()->getText(), "2.1.0, VST3 x86_64-win");
    }
    // The editor was destroyed at the closing brace, and the controller must have dropped its
    // about controller along with it.
    EXPECT_TRUE(controller->getAboutControllers().empty());
    controller->terminate();
    setResourcesFolder("");
}

TEST(WindowsEditorRuntime, ResourcesFolderOfAWindowsModulePath) {
    // The Resources folder sits beside the architecture folder: the result keeps the path up to
    // Contents and appends Resources, with forward slashes kept.
    EXPECT_EQ(resourcesFolderForModule("C:/Program Files/Common Files/VST3/QZ_HV2R.vst3/Contents/x86_64-win/QZ_HV2R.vst3"),
              "C:/Program Files/Common Files/VST3/QZ_HV2R.vst3/Contents/Resources");
}

// A GDI+ surface to draw on, read back as 0xAARRGGBB (premultiplied).
class Surface {
public:
    // The session is acquired first, so GDI+ is running before any bitmap exists. The
    // premultiplied bitmap is cleared to opaque black, so untouched pixels read 0xFF000000.
    Surface(int width, int height) : session_(GdiplusSession::acquire()) {
        bitmap_ = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
        graphics_ = std::make_unique<Gdiplus::Graphics>(bitmap_.get());
        graphics_->Clear(Gdiplus::Color(255, 0, 0, 0));
        context_ = std::make_unique<GdiplusDrawContext>(*graphics_);
    }
    // Releases the objects in dependency order: the context uses the Graphics, the Graphics draws
    // into the bitmap, and the session, the last member destroyed, outlives all of them.
    ~Surface() {
        context_.reset();
        graphics_.reset();
        bitmap_.reset();
    }
    GdiplusDrawContext& context() { return *context_; }
    // Limits drawing to area, cleared to black first, as a window's repaint.
    void clipTo(const CRect& area) {
        // GDI+ clips to whole pixels, so the casts truncate fractional edges. Callers pass
        // rectangles already bounded to the surface.
        graphics_->SetClip(Gdiplus::Rect(static_cast<INT>(area.left), static_cast<INT>(area.top),
                                         static_cast<INT>(area.getWidth()), static_cast<INT>(area.getHeight())));
        graphics_->Clear(Gdiplus::Color(255, 0, 0, 0));
    }
    // Flushes pending drawing, locks the width-by-height corner and copies it row by row. Each row
    // starts Stride bytes after the previous one, which may be more than width * 4. An empty
    // vector is returned if the lock fails.
    std::vector<uint32_t> pixels(int width, int height) {
        graphics_->Flush(Gdiplus::FlushIntentionSync);
        std::vector<uint32_t> all;
        const Gdiplus::Rect area(0, 0, width, height);
        Gdiplus::BitmapData data {};
        if (bitmap_->LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
            return all;
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
            all.insert(all.end(), row, row + width);
        }
        bitmap_->UnlockBits(&data);
        return all;
    }
    uint32_t pixel(int x, int y) {
        graphics_->Flush(Gdiplus::FlushIntentionSync);
        Gdiplus::Color c;
        bitmap_->GetPixel(x, y, &c);
        return c.GetValue();
    }

private:
    std::shared_ptr<GdiplusSession> session_;
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
    std::unique_ptr<GdiplusDrawContext> context_;
};

// CColor(10, 200, 30) reads back as 0xFF0AC81E, which is opaque alpha followed by 0x0A, 0xC8 and
// 0x1E. The rectangle from 5 to 10 covers pixels 5 through 9, so pixels 4 and 10 must stay black.
TEST(WindowsDrawContext, FilledRectanglesCoverWholePixelsExactly) {
    Surface surface(20, 20);
    surface.context().setFillColor(CColor(10, 200, 30));
    surface.context().drawRect(CRect(5, 5, 10, 10), kDrawFilled);
    EXPECT_EQ(surface.pixel(5, 5), 0xFF0AC81Eu);
    EXPECT_EQ(surface.pixel(9, 9), 0xFF0AC81Eu);
    EXPECT_EQ(surface.pixel(4, 5), 0xFF000000u) << "no bleeding past the left edge";
    EXPECT_EQ(surface.pixel(10, 9), 0xFF000000u) << "the right edge is outside";
}

TEST(WindowsDrawContext, ScaleClipAndGlobalAlpha) {
    Surface surface(40, 40);
    auto& c = surface.context();
    c.saveGlobalState();
    // At scale 2 the rectangle from 5 to 15 lands on pixels 10 to 30, and the clip from 0 to 10 on
    // pixels 0 to 20. So pixel 12 lies inside both, 21 lies past the clip, and 8 lies before the
    // rectangle.
    c.scale(2);
    c.clipRect(CRect(0, 0, 10, 20));
    c.setGlobalAlpha(0.5);
    c.setFillColor(kWhiteCColor);
    c.drawRect(CRect(5, 5, 15, 15), kDrawFilled);
    c.restoreGlobalState();
    const uint32_t half = surface.pixel(12, 12);
    // Half-alpha white over opaque black gives about 128 in each colour byte. The low byte is
    // blue, and the tolerance of 2 allows for rounding.
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 2) << "half white over black";
    EXPECT_EQ(surface.pixel(21, 12), 0xFF000000u) << "clipped at x = 10 logical";
    EXPECT_EQ(surface.pixel(8, 8), 0xFF000000u) << "scaled: the rectangle starts at 10";
}

TEST(WindowsDrawContext, GradientsPadBeyondTheirStops) {
    Surface surface(60, 60);
    auto& c = surface.context();
    // The gradient runs from x = 20 to x = 40 across a 60-wide band. x = 2 and x = 57 lie outside
    // the stops and must take the end colours.
    c.fillLinearGradient(CRect(0, 0, 60, 20), 0, CGradient::twoColor(CColor(255, 0, 0), CColor(0, 0, 255)),
                         CPoint(20, 0), CPoint(40, 0));
    EXPECT_EQ(surface.pixel(2, 10), 0xFFFF0000u) << "before the start: the first colour";
    EXPECT_EQ(surface.pixel(57, 10), 0xFF0000FFu) << "after the end: the last colour";
    // The ellipse is centred on (20, 40) and its first half is solid green, so the centre is pure
    // green. (50, 40) lies outside the rectangle and is never painted.
    c.fillRadialGradient(CRect(0, 20, 40, 60), CGradient {{{0.0, CColor(0, 255, 0)}, {0.5, CColor(0, 255, 0)},
                                                          {1.0, CColor(0, 0, 0, 0)}}});
    EXPECT_EQ(surface.pixel(20, 40), 0xFF00FF00u) << "the centre";
    EXPECT_EQ(surface.pixel(50, 40), 0xFF000000u) << "outside the ellipse";
}

TEST(WindowsDrawContext, TextIsDrawnAndMeasured) {
    Surface surface(120, 30);
    auto& c = surface.context();
    // A family that does not exist, so measuring and drawing must both fall back to an installed
    // font.
    c.setFont(std::make_shared<CFontDesc>(CFontDesc {"No Such Font Family", 14, kBoldFace}));
    const CCoord wide = c.getStringWidth("WWWWWW");
    const CCoord narrow = c.getStringWidth("iii");
    EXPECT_GT(wide, 30);
    EXPECT_LT(narrow, wide);
    EXPECT_EQ(c.getStringWidth(""), 0);
    c.setFontColor(kWhiteCColor);
    c.drawString("Threshold", CRect(0, 0, 120, 30), kCenterText);
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            lit += (surface.pixel(x, y) & 0xFF) > 128;
    EXPECT_GT(lit, 40) << "a fallback family draws the text";
}

TEST(WindowsDrawContext, PngBitmapsLoadAndDraw) {
    const std::string path = std::string(QZ_RESOURCE_DIR) + "/background.png";
    CBitmapRef bitmap = CBitmap::loadFile(path);
    ASSERT_TRUE(bitmap);
    EXPECT_GT(bitmap->getWidth(), 100);
    EXPECT_GT(bitmap->getHeight(), 100);
    // A file that is not a PNG and a file that does not exist must both give a null bitmap.
    EXPECT_EQ(CBitmap::loadFile(std::string(QZ_RESOURCE_DIR) + "/plug.uidesc"), nullptr) << "not a PNG";
    EXPECT_EQ(CBitmap::loadFile(std::string(QZ_RESOURCE_DIR) + "/missing.png"), nullptr);

    Surface surface(40, 40);
    // Drawn at full opacity into the 40 by 40 surface, where more than 1000 of the 1600 pixels
    // must differ from the black clear.
    surface.context().drawBitmap(*bitmap, CRect(0, 0, 40, 40), CPoint(0, 0), 1.0);
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            lit += surface.pixel(x, y) != 0xFF000000u;
    EXPECT_GT(lit, 1000);
}

// The plug-in's editor, open without a window.
class WindowsEditorPainting : public ::testing::Test {
protected:
    // Each test gets an initialised controller and an open editor. frame is taken from that editor
    // and used only while editor is held.
    void SetUp() override {
        setResourcesFolder(QZ_RESOURCE_DIR);
        ASSERT_EQ(controller->initialize(context), kResultOk);
        editor = owned(dynamic_cast<VST3Editor*>(controller->createView(ViewType::kEditor)));
        ASSERT_TRUE(editor && editor->open());
        frame = editor->getFrame();
    }
    // The editor is released before terminate, so it closes while the controller is still
    // initialised.
    void TearDown() override {
        editor = nullptr;
        controller->terminate();
        setResourcesFolder("");
    }

    IPtr<FObject> context = owned(new FObject);
    IPtr<PlugController> controller = owned(new PlugController);
    IPtr<VST3Editor> editor;
    CFrame* frame = nullptr;
};

TEST_F(WindowsEditorPainting, TheStaticLayerAndPartialRepaintsGiveTheFullPicture) {
    const int width = static_cast<int>(frame->getViewSize().getWidth());
    const int height = static_cast<int>(frame->getViewSize().getHeight());
    const CRect whole(0, 0, width, height);

    Surface window(width, height);
    frame->drawFrame(window.context(), whole);
    // The first full draw builds the static layer once. The later check that the count is still 1
    // shows that parameter changes repaint without rebuilding the layer.
    EXPECT_EQ(frame->getStaticLayerBuilds(), 1);
    // Drops the dirt left so far, so the loop sees only what the three parameter changes mark.
    frame->takeDirtyRects();
    controller->setParamNormalized(7, 0.8);
    controller->setParamNormalized(8, 0.3);
    controller->setParamNormalized(2, 0.25);
    for (const CRect& logical : frame->takeDirtyRects()) {
        // Dirty rectangles are in logical units. They are mapped to window pixels and bounded to
        // the surface, so clipping and drawing stay on the bitmap.
        CRect r = frame->toWindowPixels(logical);
        r.bound(whole);
        window.clipTo(r);
        frame->drawFrame(window.context(), r);
    }
    Surface full(width, height);
    frame->drawFrame(full.context(), whole);
    EXPECT_EQ(window.pixels(width, height), full.pixels(width, height)) << "repainting the changes only";
    EXPECT_EQ(frame->getStaticLayerBuilds(), 1);

    // With the layer off, every view draws directly, and the picture must not change.
    frame->setStaticLayerEnabled(false);
    Surface direct(width, height);
    frame->drawFrame(direct.context(), whole);
    EXPECT_EQ(direct.pixels(width, height), full.pixels(width, height)) << "the layer changes nothing";
}

// Painted as the editor's window paints: GDI+ over memory of our own, each
// repaint cleared to black there and drawn by a context that copies cached
// pictures straight into the memory.
class MemorySurface {
public:
    // The bitmap wraps memory_ with a stride of width * 4 bytes instead of owning its pixels.
    // memory_ is declared before bitmap_, so it is built first, destroyed after it, and starts
    // opaque black.
    MemorySurface(int width, int height)
    : session_(GdiplusSession::acquire()), width_(width), height_(height),
      memory_(static_cast<size_t>(width) * height, 0xFF000000u),
      bitmap_(std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppPARGB,
                                                reinterpret_cast<BYTE*>(memory_.data()))),
      graphics_(std::make_unique<Gdiplus::Graphics>(bitmap_.get())) {}
    ~MemorySurface() {
        graphics_.reset();
        bitmap_.reset();
    }
    // Emulates one window repaint. It clips GDI+ to area and sets area's memory to black directly.
    // It then draws through a context that knows the raw memory, its stride, size and the area, so
    // cached pictures can be copied straight in. area must lie inside the surface, or the fill
    // writes outside its rows.
    void repaint(CFrame& frame, const CRect& area) {
        graphics_->SetClip(Gdiplus::Rect(static_cast<INT>(area.left), static_cast<INT>(area.top),
                                         static_cast<INT>(area.getWidth()), static_cast<INT>(area.getHeight())));
        for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom); ++y)
            std::fill_n(&memory_[static_cast<size_t>(y) * width_ + static_cast<size_t>(area.left)],
                        static_cast<size_t>(area.getWidth()), 0xFF000000u);
        const GdiplusPixels pixels {reinterpret_cast<uint8_t*>(memory_.data()), width_ * 4, width_, height_};
        GdiplusDrawContext context(*graphics_, pixels, area);
        frame.drawFrame(context, area);
        // Clears any world transform the drawing left behind, so the next repaint starts from
        // identity.
        graphics_->ResetTransform();
    }
    std::vector<uint32_t> pixels() {
        // Queued GDI+ drawing must reach memory_ before the copy.
        graphics_->Flush(Gdiplus::FlushIntentionSync);
        return memory_;
    }

private:
    std::shared_ptr<GdiplusSession> session_;
    int width_, height_;
    std::vector<uint32_t> memory_;
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
};

TEST_F(WindowsEditorPainting, MetersCopiedInMemoryGiveThePictureGdiplusDraws) {
    // The same check runs at content scales 1 and 2, and each scale stays set on the editor while
    // its pass runs.
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(editor->setContentScaleFactor(scale), kResultTrue);
        // Window pixels are the logical size times the scale, rounded; for example, a 400-wide
        // view becomes 800 at scale 2.
        const int width = static_cast<int>(std::lround(frame->getViewSize().getWidth() * scale));
        const int height = static_cast<int>(std::lround(frame->getViewSize().getHeight() * scale));
        const CRect whole(0, 0, width, height);
        MemorySurface window(width, height);
        window.repaint(*frame, whole);
        frame->takeDirtyRects();
        // Swings across nearly every segment, and values between.
        for (const auto& [in, out] : {std::pair(0.05, 0.02), std::pair(0.95, 0.9), std::pair(0.37, 0.61),
                                      std::pair(0.5, 0.5), std::pair(1.0, 0.0)}) {
            controller->setParamNormalized(7, in);
            controller->setParamNormalized(8, out);
            for (const CRect& logical : frame->takeDirtyRects()) {
                CRect r = frame->toWindowPixels(logical);
                r.bound(whole);
                window.repaint(*frame, r);
            }
            // The same through GDI+ alone (its own copies), whole.
            Surface full(width, height);
            frame->drawFrame(full.context(), whole);
            // Stops at the first pair whose in-memory picture differs from the GDI+ one and names
            // that pair.
            ASSERT_EQ(window.pixels(), full.pixels(width, height)) << in << " / " << out;
        }
        // Drawn with no cached pictures at all, then the layer is switched back on. The memory
        // picture from the last pair must match this one.
        frame->setStaticLayerEnabled(false);
        Surface direct(width, height);
        frame->drawFrame(direct.context(), whole);
        frame->setStaticLayerEnabled(true);
        EXPECT_EQ(direct.pixels(width, height), window.pixels()) << "every segment drawn, no pictures";
    }
}

} // namespace
} // namespace qz::testing
