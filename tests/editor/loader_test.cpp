// Reading UI descriptions: what is built from good input, and that bad or
// hostile input fails cleanly or leaves out only the broken pieces.
#include "editortesting.h"

#include "ui/lib/controls/cknob.h"
#include "ui/lib/controls/cslider.h"
#include "ui/lib/controls/ctextlabel.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace VSTGUI;

namespace qz::testing {
namespace {

// Builds depth containers, each 10 by 10 at 0, 0, every one opened inside the previous and then
// all closed; nested(2) gives two opening tags followed by two closing ones. It is only the view
// part, which descriptionText wraps.
std::string nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<view class=\"CViewContainer\" origin=\"0, 0\" size=\"10, 10\">";
        close += "</view>";
    }
    return open + close;
}

// One malformed or hostile input and what reading it must give: whether parseText accepts it and,
// separately, whether a template named "view" then yields a view.
struct BadInput {
    const char* name;
    std::string text;
    bool parses;     // the description is read
    bool buildsView; // the template yields a view
};

class LoaderBadInput : public ::testing::TestWithParam<BadInput> {};

// createView is called even when parsing failed, so a failed parse must also leave nothing that
// builds; the view, if any, is destroyed so the case leaks nothing.
TEST_P(LoaderBadInput, FailsOrBuildsWithoutCrashing) {
    const BadInput& c = GetParam();
    UIDescription description;
    ASSERT_EQ(description.parseText(c.text, "."), c.parses);
    CView* view = description.createView("view", nullptr);
    EXPECT_EQ(view != nullptr, c.buildsView);
    CView::destroy(view);
}

// Parsing fails for text that is not a complete description (empty, not XML, unclosed, wrong
// root), for nesting past the depth limit and for entity expansion. It succeeds but builds nothing
// when the template is absent, named with another case, or sized too large, zero or unreadable.
// Unknown tags, classes, attributes and sections, missing or outside bitmaps and extreme view
// coordinates are read and still give a view. Depth 200 is refused while 20 passes, so the limit
// lies between them.
INSTANTIATE_TEST_SUITE_P(
    Hostile, LoaderBadInput,
    ::testing::Values(
        BadInput {"empty", "", false, false},
        BadInput {"notXml", "this is not xml", false, false},
        BadInput {"unclosed", "<vstgui-ui-description version=\"1\"><template name=\"view\" size=\"10, 10\">", false, false},
        BadInput {"wrongRoot", "<ui><template name=\"view\" size=\"10, 10\"/></ui>", false, false},
        BadInput {"noTemplate", "<vstgui-ui-description version=\"1\"/>", true, false},
        BadInput {"otherTemplateName", "<vstgui-ui-description version=\"1\"><template name=\"View\" size=\"10, 10\"/></vstgui-ui-description>", true, false},
        BadInput {"hugeTemplate", descriptionText("", "", "100000, 100000"), true, false},
        BadInput {"zeroTemplate", descriptionText("", "", "0, 0"), true, false},
        BadInput {"garbageSize", descriptionText("", "", "wide, tall"), true, false},
        BadInput {"tooDeep", descriptionText(nested(200)), false, false},
        BadInput {"deepButAllowed", descriptionText(nested(20)), true, true},
        BadInput {"entityBomb",
                  "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                  "<vstgui-ui-description version=\"1\"><template name=\"view\" size=\"10, 10\" title=\"&b;\"/></vstgui-ui-description>",
                  false, false},
        BadInput {"unknownTagsAndClasses",
                  descriptionText("<blink/><view class=\"CNoSuchView\" origin=\"0, 0\" size=\"5, 5\"><view class=\"CKnob\"/></view>"
                                  "<view class=\"CKnob\" origin=\"0, 0\" size=\"30, 30\" no-such-attribute=\"1\"/>",
                                  "<no-such-section><x name=\"y\"/></no-such-section>"),
                  true, true},
        BadInput {"missingBitmap",
                  descriptionText("<view class=\"CSlider\" origin=\"0, 0\" size=\"20, 100\" handle-bitmap=\"nothing\" bitmap=\"gone\"/>",
                                  "<bitmaps><bitmap name=\"gone\" path=\"does-not-exist.png\"/>"
                                  "<bitmap name=\"escape\" path=\"../../etc/passwd\"/></bitmaps>"),
                  true, true},
        BadInput {"hugeViewSizes",
                  descriptionText("<view class=\"CTextLabel\" origin=\"-1e300, 1e300\" size=\"1e308, 1e308\" title=\"x\"/>"
                                  "<view class=\"CKnob\" origin=\"nan, inf\" size=\"-5, -5\"/>"),
                  true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Loader, BuildsNestedViewsWithTheirAttributes) {
    BuiltViews built;
    ASSERT_TRUE(buildViews(built, descriptionText(
        "<view class=\"CViewContainer\" origin=\"10, 20\" size=\"200, 150\">"
        "  <view class=\"CTextLabel\" origin=\"5, 6\" size=\"50, 20\" title=\"Hello\" font-color=\"#ff0000ff\" text-alignment=\"left\"/>"
        "  <view class=\"CKnob\" origin=\"60, 0\" size=\"40, 40\" control-tag=\"Attack\" angle-range=\"300\"/>"
        "</view>")));
    auto* label = first<CTextLabel>(built.frame.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), "Hello");
    EXPECT_EQ(label->getFontColor(), CColor(255, 0, 0));
    EXPECT_EQ(label->getHoriAlign(), kLeftText);
    EXPECT_EQ(label->getViewSize(), CRect(5, 6, 55, 26));
    // getViewSize is relative to the container, so origin (5, 6) with size 50 by 20 gives (5, 6,
    // 55, 26); the container's origin (10, 20) shifts it to (15, 26, 65, 46) in the frame.
    EXPECT_EQ(label->getAbsoluteRect(), CRect(15, 26, 65, 46));
    auto* knob = first<CKnob>(built.frame.get());
    ASSERT_NE(knob, nullptr);
    // The name Attack in control-tag is expected to resolve to tag 0, whereas an unknown name
    // gives -1, as the test below shows.
    EXPECT_EQ(knob->getTag(), 0);
    EXPECT_EQ(knob->getRangeAngle(), 300);
}

// A template that states only its size gets minimum and maximum sizes equal to it, here 640 by 320
// for all three.
TEST(Loader, TemplateSizesDefaultToTheSize) {
    UIDescription description;
    ASSERT_TRUE(description.parseText(descriptionText("", "", "640, 320"), "."));
    UIDescription::TemplateSizes sizes;
    ASSERT_TRUE(description.getTemplateSizes("view", sizes));
    EXPECT_EQ(sizes.size, CPoint(640, 320));
    EXPECT_EQ(sizes.minSize, CPoint(640, 320));
    EXPECT_EQ(sizes.maxSize, CPoint(640, 320));
}

TEST(Loader, UnknownControlTagNameGivesNoTag) {
    BuiltViews built;
    ASSERT_TRUE(buildViews(built, descriptionText("<view class=\"CKnob\" origin=\"0, 0\" size=\"40, 40\" control-tag=\"Nope\"/>")));
    // An unresolved control-tag name leaves the knob at tag -1 rather than failing the whole
    // description.
    EXPECT_EQ(first<CKnob>(built.frame.get())->getTag(), -1);
}

TEST(Loader, HugeOrFakeBitmapsAreLeftOut) {
    const std::string folder = "/tmp";
    // The process id in the file name keeps concurrent test runs from writing the same file.
    const std::string name = "qz-editor-test-huge-" + std::to_string(::getpid()) + ".png";
    {
        // A PNG header claiming 100000 x 100000 pixels, and nothing after it.
        const unsigned char header[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                          0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0};
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the description reads the file.
        std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    }
    UIDescription description;
    // Bitmap paths are resolved against the folder given to parseText, so both names look inside
    // it; the description still parses although neither bitmap loads.
    ASSERT_TRUE(description.parseText(
        descriptionText("", "<bitmaps><bitmap name=\"huge\" path=\"" + name + "\"/>"
                            "<bitmap name=\"text\" path=\"plug.uidesc\"/></bitmaps>"),
        folder));
    EXPECT_EQ(description.getBitmap("huge"), nullptr);
    // A path that does not hold an image is also left out rather than failing the whole
    // description.
    EXPECT_EQ(description.getBitmap("text"), nullptr);
    std::remove((folder + "/" + name).c_str());
}

TEST(Loader, MissingFileFails) {
    UIDescription description("/nonexistent/folder/plug.uidesc");
    EXPECT_FALSE(description.parse());
}

TEST(Loader, ReadsThePluginsDescription) {
    // Reads the shipped description from disk; every listed parameter name must map to a tag of
    // zero or above, and the background bitmap must load.
    UIDescription description(std::string(QZ_RESOURCE_DIR) + "/plug.uidesc");
    ASSERT_TRUE(description.parse());
    UIDescription::TemplateSizes sizes;
    ASSERT_TRUE(description.getTemplateSizes("view", sizes));
    EXPECT_GT(sizes.size.x, 0);
    for (const char* name : {"Attack", "Release", "Threshold", "Ratio", "OutputGain", "SoftKnee", "LookAhead", "VuIn",
                             "VuOut", "OverIn", "OverOut", "Above", "Bypass", "Reduction", "Sidechain", "Mix"})
        EXPECT_GE(description.getTagForName(name), 0) << name;
    EXPECT_NE(description.getBitmap("background"), nullptr);
}

} // namespace
} // namespace qz::testing
