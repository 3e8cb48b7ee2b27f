#pragma once
// The base of every view: a rectangle in its parent's coordinates that
// draws itself and may answer the mouse.

#include "cbitmap.h"
#include "cbuttonstate.h"
#include "cgeometry.h"
#include "vstkeycode.h"

#include <memory>
#include <vector>

namespace VSTGUI {

class CDrawContext;
class CFrame;
class CViewContainer;
class IController;
class IViewListener;

// What a drawing pass paints: every view, only the views cached in the
// frame's static layer, or only the views drawn over that layer.
enum class CDrawLayer { All, Static, Dynamic };

class CView {
public:
    explicit CView(const CRect& size);
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // Deletes a view the way the library does: listeners hear
    // viewWillDelete while the view is whole, then it is destroyed.
    static void destroy(CView* view);
    // The first half of destroy(): containers call it for their children.
    void aboutToDelete() { beforeDelete(); }

    virtual void draw(CDrawContext* context);
    void drawBackground(CDrawContext* context);
    // Draws what of this view lies in updateRect (in the parent's
    // coordinates, like getViewSize()) if the view belongs to the pass.
    // Views that can draw a part of themselves cheaply override it.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer = CDrawLayer::All);

    // Whether the view looks the same until one of its attributes changes
    // (which it announces with invalid()): then the frame may draw it once
    // into its static layer and copy it from there. Controls, whose values
    // move, answer false.
    virtual bool drawsStaticContent() const { return true; }
    // Set by the frame when it builds its static layer.
    void setInStaticLayer(bool inLayer) { inStaticLayer_ = inLayer; }
    bool isInStaticLayer() const { return inStaticLayer_; }
    // Also set then: the view is drawn live over nothing but the layer, so
    // a picture of it drawn over a copy of the layer is what a paint shows
    // (views that cache such pictures ask).
    void setOverStaticLayerOnly(bool only) { overStaticLayerOnly_ = only; }
    bool isOverStaticLayerOnly() const { return overStaticLayerOnly_; }
    bool drawsInLayer(CDrawLayer layer) const {
        return layer == CDrawLayer::All || (layer == CDrawLayer::Static) == inStaticLayer_;
    }

    // Keys reach the view that has the focus (CFrame::setFocusView); answer
    // kKeyUsed for a key the view acted on, kKeyNotUsed to leave it to the
    // host.
    virtual int32_t onKeyDown(VstKeyCode& key) { return kKeyNotUsed; }
    virtual int32_t onKeyUp(VstKeyCode& key) { return kKeyNotUsed; }
    // Whether a click gives this view the keyboard focus.
    virtual bool wantsFocus() const { return false; }

    // Mouse, with where in the same coordinates as getViewSize().
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseCancel();
    virtual bool onWheel(const CPoint& where, float distance, const CButtonState& buttons);
    // Called on the frame's timer while the view is registered with
    // CFrame::addTimerClient.
    virtual void onTimer() {}

    const CRect& getViewSize() const { return size_; }
    virtual void setViewSize(const CRect& size);
    CRect getAbsoluteRect() const; // in frame coordinates
    bool hitTest(const CPoint& where) const { return size_.pointInside(where); }

    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    bool getMouseEnabled() const { return mouseEnabled_; }
    void setTransparency(bool transparent) { transparent_ = transparent; }
    bool getTransparency() const { return transparent_; }
    void setAlphaValue(double alpha);
    double getAlphaValue() const { return alpha_; }
    void setBackground(CBitmapRef bitmap) { background_ = std::move(bitmap); }
    const CBitmapRef& getDrawBackground() const { return background_; }

    // Asks the frame to repaint this view.
    void invalid();
    void invalidRect(const CRect& rect); // rect in the parent's coordinates, like getViewSize()

    CViewContainer* getParentView() const { return parent_; }
    virtual CViewContainer* asViewContainer() { return nullptr; }
    CFrame* getFrame() const;
    void setParentView(CViewContainer* parent) { parent_ = parent; }

    void registerViewListener(IViewListener* listener);
    void unregisterViewListener(IViewListener* listener);

    // A sub-controller that the view owns and deletes after its own
    // children (the UI description attaches it to its view).
    void setController(std::unique_ptr<IController> controller);
    IController* getController() const { return controller_.get(); }

protected:
    // Runs before deletion: containers destroy their children here, then
    // listeners hear viewWillDelete, then the owned controller goes.
    virtual void beforeDelete();
    // Where views lie or which are shown changed: the frame sorts its views
    // into the static layer again before its next paint.
    void layoutChanged();

private:
    CRect size_;
    CViewContainer* parent_ {nullptr};
    bool visible_ {true};
    bool mouseEnabled_ {true};
    bool transparent_ {false};
    bool deleting_ {false};
    bool inStaticLayer_ {false};
    bool overStaticLayerOnly_ {false};
    double alpha_ {1.0};
    CBitmapRef background_;
    std::vector<IViewListener*> viewListeners_;
    std::unique_ptr<IController> controller_;
};

} // namespace VSTGUI
