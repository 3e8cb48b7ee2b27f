// Offscreen rendering: the panel draws real pixels, changes when a value
// changes, and scales.
#include "editortesting.h"

#include "controller/plugcontroller.h"
#include "ui/offscreen/offscreenrender.h"
#include "ui/plugin-bindings/resourcesfolder.h"
#include "ui/plugin-bindings/vst3editor.h"

#include <set>

using namespace VSTGUI;
using namespace Steinberg;

namespace qz::testing {
namespace {

// Counts positions whose ARGB values differ, over the shorter of the two images, so pixels past
// either image's end are not counted.
size_t differingPixels(const RenderedImage& a, const RenderedImage& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.argb.size() && i < b.argb.size(); ++i)
        n += a.argb[i] != b.argb[i];
    return n;
}

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        setResourcesFolder(QZ_RESOURCE_DIR);
        ASSERT_EQ(controller->initialize(context), kResultOk);
        // The editor is constructed but not opened here; each test renders it through
        // renderEditor.
        editor = owned(new VST3Editor(controller, "view", "plug.uidesc"));
    }
    void TearDown() override {
        editor = nullptr;
        controller->terminate();
        setResourcesFolder("");
    }
    IPtr<FObject> context = owned(new FObject);
    IPtr<PlugController> controller = owned(new PlugController);
    IPtr<VST3Editor> editor;
};

TEST_F(Render, PanelHasVariedPixels) {
    RenderedImage image;
    // At scale 1 the image's size in pixels must equal the editor's logical size.
    ASSERT_TRUE(renderEditor(*editor, 1.0, image));
    ViewRect size;
    editor->getSize(&size);
    EXPECT_EQ(image.width, size.getWidth());
    EXPECT_EQ(image.height, size.getHeight());
    // More than 500 distinct colours shows the panel is drawn rather than filled flat.
    std::set<uint32_t> colours(image.argb.begin(), image.argb.end());
    EXPECT_GT(colours.size(), 500u);
    // The top byte of each ARGB pixel is its alpha, and 0xff is fully opaque.
    for (uint32_t p : image.argb)
        ASSERT_EQ(p >> 24, 0xffu) << "the panel is opaque";
}

TEST_F(Render, ValueChangesChangePixels) {
    RenderedImage before, after;
    ASSERT_TRUE(renderEditor(*editor, 1.0, before));
    controller->setParamNormalized(0, 0.9); // Attack knob and text
    controller->setParamNormalized(7, 0.8); // input meter
    ASSERT_TRUE(renderEditor(*editor, 1.0, after));
    // Changing two controls must alter more than 200 pixels between the two renders.
    EXPECT_GT(differingPixels(before, after), 200u);
}

TEST_F(Render, DoubleScaleDoublesTheImage) {
    RenderedImage one, two;
    ASSERT_TRUE(renderEditor(*editor, 1.0, one));
    // Scale 2 doubles each dimension, giving four times as many pixels.
    ASSERT_TRUE(renderEditor(*editor, 2.0, two));
    EXPECT_EQ(two.width, 2 * one.width);
    EXPECT_EQ(two.height, 2 * one.height);
}

} // namespace
} // namespace qz::testing
