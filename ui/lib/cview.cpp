/*
 * Base view behaviour: drawing falls back to the background bitmap, and the mouse handlers report
 * not implemented. Changes reach the window through invalidRect, which shifts the rectangle by
 * every ancestor's origin. A view finds its frame by climbing parent_, so a view with no frame at
 * its root neither repaints nor notifies the frame. destroy runs beforeDelete once to unhook the
 * view from the frame, tell listeners and drop the controller, then frees it.
 */
#include "cview.h"

#include "cdrawcontext.h"
#include "cframe.h"
#include "cviewcontainer.h"
#include "icontroller.h"
#include "iviewlistener.h"

#include <algorithm>

namespace VSTGUI {

CView::CView(const CRect& size) : size_(size) {}

CView::~CView() = default;

void CView::destroy(CView* view) {
    if (!view)
        return;
    view->beforeDelete();
    delete view;
}

void CView::beforeDelete() {
    // deleting_ makes teardown run once and also silences invalidRect.
    if (deleting_)
        return;
    deleting_ = true;
    if (CFrame* frame = getFrame())
        frame->forgetView(this);
    // A listener may unregister itself (or others) while being told.
    auto listeners = viewListeners_;
    // Listeners removed by an earlier callback are not told.
    for (IViewListener* listener : listeners)
        if (std::find(viewListeners_.begin(), viewListeners_.end(), listener) != viewListeners_.end())
            listener->viewWillDelete(this);
    viewListeners_.clear();
    controller_.reset();
}

void CView::draw(CDrawContext* context) { drawBackground(context); }

void CView::drawRect(CDrawContext* context, const CRect& /*updateRect*/, CDrawLayer layer) {
    if (drawsInLayer(layer))
        draw(context);
}

void CView::drawBackground(CDrawContext* context) {
    if (background_)
        context->drawBitmap(*background_, size_);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseCancel() { return kMouseEventNotImplemented; }
bool CView::onWheel(const CPoint&, float, const CButtonState&) { return false; }

void CView::setViewSize(const CRect& size) {
    const CRect old = size_;
    // Both the old and new rectangles repaint, so the vacated area is cleared too.
    invalid();
    size_ = size;
    invalid();
    layoutChanged();
    auto listeners = viewListeners_;
    for (IViewListener* listener : listeners)
        listener->viewSizeChanged(this, old);
}

CRect CView::getAbsoluteRect() const {
    CRect r = size_;
    for (const CViewContainer* p = parent_; p; p = p->getParentView())
        r.offset(p->getViewSize().left, p->getViewSize().top);
    return r;
}

void CView::setVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    invalid();
    layoutChanged();
    // A hidden view cannot keep the keyboard.
    if (!visible_)
        if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
            frame->setFocusView(nullptr);
}

void CView::setAlphaValue(double alpha) {
    // For example, 1.5 becomes 1.
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    invalid();
}

void CView::invalid() { invalidRect(size_); }

void CView::invalidRect(const CRect& rect) {
    CFrame* frame = getFrame();
    if (!frame || deleting_)
        return;
    // A cached view that changes makes the cached picture stale.
    if (inStaticLayer_)
        frame->invalidStaticLayer();
    CRect r = rect;
    for (const CViewContainer* p = parent_; p; p = p->getParentView())
        r.offset(p->getViewSize().left, p->getViewSize().top);
    frame->invalidFrameRect(r);
}

void CView::layoutChanged() {
    if (CFrame* frame = getFrame())
        frame->invalidStaticLayer();
}

CFrame* CView::getFrame() const {
    const CView* v = this;
    while (v->parent_)
        v = v->parent_;
    // A root that is not a CFrame gives null.
    return dynamic_cast<CFrame*>(const_cast<CView*>(v));
}

void CView::registerViewListener(IViewListener* listener) {
    // Null and duplicate listeners are ignored.
    if (listener && std::find(viewListeners_.begin(), viewListeners_.end(), listener) == viewListeners_.end())
        viewListeners_.push_back(listener);
}

void CView::unregisterViewListener(IViewListener* listener) {
    viewListeners_.erase(std::remove(viewListeners_.begin(), viewListeners_.end(), listener), viewListeners_.end());
}

void CView::setController(std::unique_ptr<IController> controller) { controller_ = std::move(controller); }

} // namespace VSTGUI
