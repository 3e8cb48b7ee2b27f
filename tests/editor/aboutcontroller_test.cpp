// The about panel: the label shows the product line while the button is
// on, and the about controller leaves its controller's list when the panel
// goes, whatever the order in which the views die.
#include "editortesting.h"

#include "editor/plugaboutcontroller.h"
#include "ui/lib/controls/cslider.h"

#include <algorithm>

using namespace VSTGUI;

namespace qz::testing {
namespace {

// Stands in for PlugController: the list the about controllers leave.
struct ListOwner;
using About = PlugAboutController<ListOwner>;
struct ListOwner {
    std::vector<About*> list;
    // The about controller is found by pointer and its first entry is erased. An unknown or
    // already removed pointer leaves the list unchanged, so a second removal does nothing.
    void removeAboutController(About* about) {
        auto it = std::find(list.begin(), list.end(), about);
        if (it != list.end())
            list.erase(it);
    }
};

// The editor's part: makes an about controller for "AboutController".
struct RootController : IController {
    // This is a reference, so the ListOwner must outlive the root controller and every about
    // controller it makes.
    ListOwner& owner;
    explicit RootController(ListOwner& o) : owner(o) {}
    void valueChanged(CControl*) override {}
    IController* createSubController(UTF8StringPtr name, const IUIDescription*) override {
        // Any sub-controller name other than "AboutController" gets null, so no other panel makes
        // an about controller.
        if (std::string(name) != "AboutController")
            return nullptr;
        auto* about = new About(&owner);
        // Each about controller is listed as it is made, so the list size counts the panels built,
        // and the tests watch it shrink as controllers leave.
        owner.list.push_back(about);
        return about;
    }
};

const std::string kLine = "2.1.0, VST3 x86_64-linux";

// The inner views are wrapped in a container that names the AboutController sub-controller, so
// each panel yields one about controller; the origin lets a second panel sit at 0, 50.
std::string panel(const std::string& inner, const char* origin = "0, 0") {
    return std::string("<view class=\"CViewContainer\" origin=\"") + origin
           + "\" size=\"200, 40\" sub-controller=\"AboutController\">" + inner + "</view>";
}
const std::string kLabel = "<view class=\"CTextLabel\" origin=\"0, 0\" size=\"160, 20\" title=\"About\"/>";
// The value attribute sets the button's starting value: "1" starts it on, and "0.5" tests a
// non-zero value other than 1.
std::string button(const char* value = "0") {
    return std::string("<view class=\"COnOffButton\" origin=\"170, 0\" size=\"20, 20\" value=\"") + value + "\"/>";
}

// Members are destroyed in reverse order, so built's views and their about controllers go before
// root and owner, and their removal calls still reach a live list.
struct AboutFixture {
    ListOwner owner;
    RootController root {owner};
    BuiltViews built;

    // root is the description's controller, so each panel's sub-controller name goes to
    // RootController::createSubController.
    explicit AboutFixture(const std::string& body) { EXPECT_TRUE(buildViews(built, descriptionText(body, "", "400, 200"), &root)); }
    // Labels are collected in view-tree order, so index 1 is the second panel's label; an index
    // past the end gives null.
    CTextLabel* label(size_t i = 0) {
        std::vector<CTextLabel*> all;
        collect(built.frame.get(), all);
        return i < all.size() ? all[i] : nullptr;
    }
    COnOffButton* button(size_t i = 0) {
        std::vector<COnOffButton*> all;
        collect(built.frame.get(), all);
        return i < all.size() ? all[i] : nullptr;
    }
    // A press and release at the view's centre toggles an on/off button once.
    void click(CView* view) {
        built.frame->mouseDown(centreOf(view), kLButton);
        built.frame->mouseUp(centreOf(view), kLButton);
    }
};

TEST(AboutPanel, ButtonTogglesTheProductLine) {
    AboutFixture f(panel(kLabel + button()));
    ASSERT_EQ(f.owner.list.size(), 1u);
    EXPECT_EQ(f.label()->getText(), "");
    f.click(f.button());
    EXPECT_EQ(f.button()->getValue(), 1.f);
    EXPECT_EQ(f.label()->getText(), kLine);
    f.click(f.button());
    EXPECT_EQ(f.label()->getText(), "");
}

TEST(AboutPanel, AnyNonZeroValueShowsTheLine) {
    AboutFixture f(panel(kLabel + button("0.5")));
    EXPECT_EQ(f.label()->getText(), kLine);
}

TEST(AboutPanel, OtherTaggedControlsLeaveTheLabelAlone) {
    AboutFixture f(panel(kLabel + button()
                         + "<view class=\"CSlider\" origin=\"100, 20\" size=\"90, 20\" orientation=\"horizontal\" control-tag=\"Attack\"/>"));
    auto* slider = first<CSlider>(f.built.frame.get());
    EXPECT_EQ(slider->getListener(), f.owner.list.front());
    // The 20-pixel drag changes the slider, whose listener is the about controller, and that
    // change must not be taken for the button's.
    f.built.frame->mouseDown(centreOf(slider), kLButton);
    f.built.frame->mouseMoved(centreOf(slider) + CPoint(20, 0), kLButton);
    f.built.frame->mouseUp(centreOf(slider) + CPoint(20, 0), kLButton);
    EXPECT_EQ(f.label()->getText(), "");
}

TEST(AboutPanel, ClosingWhileShownLeavesTheList) {
    AboutFixture f(panel(kLabel + button()));
    f.click(f.button());
    ASSERT_EQ(f.label()->getText(), kLine);
    // Resetting the frame destroys the views, and with them the panel and its about controller,
    // while the line is still shown.
    f.built.frame.reset();
    EXPECT_TRUE(f.owner.list.empty());
}

TEST(AboutPanel, ButtonBeforeLabelIsSurvived) {
    AboutFixture f(panel(button("1") + kLabel));
    // The button was verified while no label was known; the next click
    // reaches the label.
    f.click(f.button());
    // The button starts at 1, so the first click turns it off and the label stays empty; the
    // second click turns it on and shows the line.
    EXPECT_EQ(f.label()->getText(), "");
    f.click(f.button());
    EXPECT_EQ(f.label()->getText(), kLine);
    f.built.frame.reset();
    EXPECT_TRUE(f.owner.list.empty());
}

TEST(AboutPanel, PanelWithoutLabelOrButton) {
    // The first panel has only a button and the second only a label, so the click reaches no
    // label, not even the other panel's.
    AboutFixture f(panel(button()) + panel(kLabel, "0, 50"));
    ASSERT_EQ(f.owner.list.size(), 2u);
    f.click(f.button());
    EXPECT_EQ(f.label()->getText(), "");
}

TEST(AboutPanel, TwoPanelsAreIndependent) {
    AboutFixture f(panel(kLabel + button()) + panel(kLabel + button(), "0, 50"));
    ASSERT_EQ(f.owner.list.size(), 2u);
    // In tree order, button(1) and label(1) belong to the second panel.
    f.click(f.button(1));
    EXPECT_EQ(f.label(0)->getText(), "");
    EXPECT_EQ(f.label(1)->getText(), kLine);
}

TEST(AboutPanel, ButtonRemovedBeforeThePanelIsForgotten) {
    AboutFixture f(panel(kLabel + button()));
    COnOffButton* b = f.button();
    b->getParentView()->removeView(b);
    // The about controller no longer refers to the button; deleting the
    // panel must not reach it.
    EXPECT_EQ(f.owner.list.front()->getButton(), nullptr);
    f.built.frame.reset();
    EXPECT_TRUE(f.owner.list.empty());
}

} // namespace
} // namespace qz::testing
