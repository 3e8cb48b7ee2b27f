#include "cframe.h"

#include "cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CFrame::CFrame(const CRect& size) : CViewContainer(size) {}

CFrame::~CFrame() {
    // Views go while the frame is still whole, the window after them.
    removeAll();
    platformFrame_.reset();
}

void CFrame::beforeDelete() {
    CViewContainer::beforeDelete();
    timerClients_.clear();
}

void CFrame::setPlatformFrame(std::unique_ptr<IPlatformFrame> platformFrame) {
    platformFrame_ = std::move(platformFrame);
}

void CFrame::setScaleFactor(double factor) {
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    scaleFactor_ = factor;
    if (platformFrame_)
        platformFrame_->setSize(getViewSize().scaled(scaleFactor_));
    invalid();
}

int32_t CFrame::getKnobMode() const { return knobModeProvider_ ? knobModeProvider_() : kCircularMode; }

void CFrame::addTimerClient(CView* view) {
    if (view && std::find(timerClients_.begin(), timerClients_.end(), view) == timerClients_.end())
        timerClients_.push_back(view);
}

void CFrame::removeTimerClient(CView* view) {
    timerClients_.erase(std::remove(timerClients_.begin(), timerClients_.end(), view), timerClients_.end());
}

void CFrame::forgetView(CView* view) { removeTimerClient(view); }

void CFrame::invalidFrameRect(const CRect& rect) {
    CRect r = rect;
    r.bound(CRect(0, 0, getViewSize().getWidth(), getViewSize().getHeight()));
    if (r.isEmpty())
        return;
    dirty_.unite(r);
    if (platformFrame_) {
        // Whole pixels, grown by one so antialiased edges are repainted.
        CRect px = r.scaled(scaleFactor_);
        px = CRect(std::floor(px.left) - 1, std::floor(px.top) - 1, std::ceil(px.right) + 1, std::ceil(px.bottom) + 1);
        platformFrame_->invalidRect(px);
    }
}

CRect CFrame::takeDirtyRect() {
    CRect r = dirty_;
    dirty_ = CRect();
    return r;
}

void CFrame::drawFrame(CDrawContext& context, const CRect& dirty) {
    context.saveGlobalState();
    context.scale(scaleFactor_);
    if (!dirty.isEmpty())
        context.clipRect(dirty);
    // The frame sits at 0, 0 of its window whatever its own origin says.
    const CRect local(0, 0, getViewSize().getWidth(), getViewSize().getHeight());
    drawBackgroundRect(&context, local);
    for (CView* child : getChildren()) {
        if (!child->isVisible() || (!dirty.isEmpty() && !child->getViewSize().rectOverlap(dirty)))
            continue;
        context.saveGlobalState();
        context.setGlobalAlpha(child->getAlphaValue());
        child->draw(&context);
        context.restoreGlobalState();
    }
    context.restoreGlobalState();
}

CMouseEventResult CFrame::mouseDown(CPoint where, const CButtonState& buttons) {
    if (mouseCaptured_)
        return kMouseEventHandled; // a second button during a drag
    if (mouseDownHook_ && mouseDownHook_(where, buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // The container dispatch expects its parent's coordinates; the frame's
    // origin is the window's.
    CPoint p = where + getViewSize().getTopLeft();
    const CMouseEventResult result = CViewContainer::onMouseDown(p, buttons);
    mouseCaptured_ = result == kMouseEventHandled;
    return result;
}

CMouseEventResult CFrame::mouseMoved(CPoint where, const CButtonState& buttons) {
    if (!mouseCaptured_)
        return kMouseEventNotHandled;
    CPoint p = where + getViewSize().getTopLeft();
    return CViewContainer::onMouseMoved(p, buttons);
}

CMouseEventResult CFrame::mouseUp(CPoint where, const CButtonState& buttons) {
    if (!mouseCaptured_)
        return kMouseEventNotHandled;
    mouseCaptured_ = false;
    CPoint p = where + getViewSize().getTopLeft();
    return CViewContainer::onMouseUp(p, buttons);
}

bool CFrame::mouseWheel(CPoint where, float distance, const CButtonState& buttons) {
    if (mouseCaptured_ || !std::isfinite(distance))
        return false;
    return CViewContainer::onWheel(where + getViewSize().getTopLeft(), distance, buttons);
}

void CFrame::tick() {
    if (timerHook_)
        timerHook_();
    // A client may unregister (or others) while running.
    auto clients = timerClients_;
    for (CView* view : clients)
        if (std::find(timerClients_.begin(), timerClients_.end(), view) != timerClients_.end())
            view->onTimer();
}

void CFrame::platformDrawRect(CDrawContext& context, const CRect& updateRect) {
    drawFrame(context, updateRect.scaled(1.0 / scaleFactor_));
}

CMouseEventResult CFrame::platformOnMouseDown(CPoint where, const CButtonState& buttons) {
    return mouseDown(toLogical(where), buttons);
}

CMouseEventResult CFrame::platformOnMouseMoved(CPoint where, const CButtonState& buttons) {
    return mouseMoved(toLogical(where), buttons);
}

CMouseEventResult CFrame::platformOnMouseUp(CPoint where, const CButtonState& buttons) {
    return mouseUp(toLogical(where), buttons);
}

bool CFrame::platformOnMouseWheel(CPoint where, float distance, const CButtonState& buttons) {
    return mouseWheel(toLogical(where), distance, buttons);
}

void CFrame::platformOnMouseCancel() {
    if (!mouseCaptured_)
        return;
    mouseCaptured_ = false;
    CViewContainer::onMouseCancel();
}

void CFrame::platformOnTimer() { tick(); }

} // namespace VSTGUI
