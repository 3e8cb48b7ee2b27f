/*
 * Keeps its children in a vector whose order is paint order: drawing walks it front to back so
 * later children cover earlier ones, while hit tests, clicks and the wheel walk it back to front
 * so the topmost child answers first. A child that handles a mouse-down becomes mouseDownView_ and
 * gets the following moves, the up or a cancel; removal and childWillDelete clear that capture.
 * Children are owned, and removeAll destroys each one through removeView.
 */
#include "cviewcontainer.h"

#include "cdrawcontext.h"

#include <algorithm>

namespace VSTGUI {

CViewContainer::CViewContainer(const CRect& size) : CView(size) {}

CViewContainer::~CViewContainer() { removeAll(); }

void CViewContainer::beforeDelete() {
    // Children go first; then the listeners of this container and its
    // sub-controller (CView::beforeDelete).
    removeAll();
    CView::beforeDelete();
}

bool CViewContainer::addView(CView* view) {
    // A view already in a container is refused, and on false the caller keeps ownership.
    if (!view || view->getParentView())
        return false;
    children_.push_back(view);
    // The parent is set before invalid() so the child can reach its frame to ask for the repaint.
    view->setParentView(this);
    view->invalid();
    layoutChanged();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
    auto it = std::find(children_.begin(), children_.end(), view);
    if (it == children_.end())
        return false;
    // Invalidated while still attached, so the frame repaints the area the child leaves.
    view->invalid();
    layoutChanged();
    if (mouseDownView_ == view)
        mouseDownView_ = nullptr;
    if (withForget) {
        // Destroyed while still attached, so that it can reach its frame.
        view->aboutToDelete();
    }
    // Listeners called during aboutToDelete may already have changed children_, so the earlier
    // iterator is not reused.
    it = std::find(children_.begin(), children_.end(), view);
    if (it != children_.end())
        children_.erase(it);
    view->setParentView(nullptr);
    if (withForget)
        delete view;
    return true;
}

void CViewContainer::removeAll() {
    while (!children_.empty())
        removeView(children_.back(), true);
}

// Drops the capture so later moves or ups never reach a child that is being deleted.
void CViewContainer::childWillDelete(CView* child) {
    if (mouseDownView_ == child)
        mouseDownView_ = nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
    // Children lie in this container's coordinates: with the container at (100, 50), where (130,
    // 70) becomes (30, 20). A deep search passes local on, as it is the inner container's parent
    // coordinates; if no descendant is hit, the container itself is returned.
    const CPoint local = toLocal(where);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* child = *it;
        if (!child->isVisible() || !child->hitTest(local))
            continue;
        if (deep)
            if (auto* container = dynamic_cast<CViewContainer*>(child))
                if (CView* inner = container->getViewAt(local, true))
                    return inner;
        return child;
    }
    return nullptr;
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& localRect) {
    // No fill when the colour is fully transparent or the view is marked transparent; the bitmap
    // is drawn either way.
    if (backgroundColor_.alpha > 0 && !getTransparency()) {
        context->setFillColor(backgroundColor_);
        context->drawRect(localRect, kDrawFilled);
    }
    if (getDrawBackground())
        context->drawBitmap(*getDrawBackground(), localRect);
}

void CViewContainer::draw(CDrawContext* context) { drawRect(context, getViewSize(), CDrawLayer::All); }

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer) {
    const CRect& size = getViewSize();
    CRect update = updateRect;
    // Example: size (100, 50, 300, 250) and updateRect (0, 0, 150, 100) bound to (100, 50, 150,
    // 100), then offset to (0, 0, 50, 50); an update outside the container draws nothing and saves
    // no state.
    update.bound(size);
    if (update.isEmpty())
        return;
    context->saveGlobalState();
    context->clipRect(size);
    context->translate(size.getTopLeft());
    update.offset(-size.left, -size.top);
    drawContents(context, update, layer);
    context->restoreGlobalState();
}

void CViewContainer::drawContents(CDrawContext* context, const CRect& localUpdate, CDrawLayer layer) {
    // The background is filled over the whole container, not only localUpdate.
    if (drawsInLayer(layer))
        drawBackgroundRect(context, CRect(0, 0, getViewSize().getWidth(), getViewSize().getHeight()));
    for (CView* child : children_) {
        if (!child->isVisible() || !child->getViewSize().rectOverlap(localUpdate))
            continue;
        // Containers always look inside; a leaf outside the pass is skipped
        // without touching the context.
        if (!child->drawsInLayer(layer) && !child->asViewContainer())
            continue;
        // Each child's alpha is set inside its own save and restore, so it never carries over to
        // the next sibling.
        context->saveGlobalState();
        context->setGlobalAlpha(child->getAlphaValue());
        child->drawRect(context, localUpdate, layer);
        context->restoreGlobalState();
    }
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons) {
    CPoint local = toLocal(where);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* child = *it;
        if (!child->isVisible() || !child->getMouseEnabled() || !child->hitTest(local))
            continue;
        // Each child gets a fresh copy, since onMouseDown may change the point it is given.
        CPoint p = local;
        const CMouseEventResult result = child->onMouseDown(p, buttons);
        if (result == kMouseEventHandled) {
            mouseDownView_ = child;
            return result;
        }
        // Handled without wanting more events: stop here, but capture nothing.
        if (result == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            return result;
        // Not handled: views below may take it.
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!mouseDownView_)
        return kMouseEventNotHandled;
    CPoint p = toLocal(where);
    return mouseDownView_->onMouseMoved(p, buttons);
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons) {
    if (!mouseDownView_)
        return kMouseEventNotHandled;
    CView* view = mouseDownView_;
    // Capture is released before the child hears the up, so it stays released whatever the child's
    // handler does.
    mouseDownView_ = nullptr;
    CPoint p = toLocal(where);
    return view->onMouseUp(p, buttons);
}

CMouseEventResult CViewContainer::onMouseCancel() {
    if (!mouseDownView_)
        return kMouseEventNotHandled;
    CView* view = mouseDownView_;
    mouseDownView_ = nullptr;
    return view->onMouseCancel();
}

bool CViewContainer::onWheel(const CPoint& where, float distance, const CButtonState& buttons) {
    const CPoint local = toLocal(where);
    // The first child from the top that hit-tests and answers true takes the wheel; one answering
    // false lets those below try.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CView* child = *it;
        if (child->isVisible() && child->getMouseEnabled() && child->hitTest(local)
            && child->onWheel(local, distance, buttons))
            return true;
    }
    return false;
}

} // namespace VSTGUI
