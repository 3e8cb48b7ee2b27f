/*
 * Runs the top of the view tree for one platform window. Platform callbacks arrive in window
 * pixels, are divided by the scale factor, and are dispatched to child views in the frame's parent
 * coordinates. Repaints are recorded in the dirty region in logical units and passed to the
 * platform as padded window pixels. Drawing can copy an offscreen static layer of unchanging views
 * and draw only the live ones over it. The frame also holds keyboard focus and its ring, one text
 * input field with commit and cancel callbacks, mouse capture from press to release, and the timer
 * clients. forgetView clears all of these references to a view that is going.
 */
#include "cframe.h"

#include "cdrawcontext.h"
#include "ctextinputview.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

namespace {
// The focus ring: a rounded outline this far outside the view.
constexpr CCoord kFocusRingDistance = 2;
constexpr CCoord kFocusRingWidth = 1.5;
constexpr CCoord kFocusRingRadius = 4;

// The same key for press and release: the virtual key, or the character
// (Shift may change its case in between).
bool sameKey(const VstKeyCode& a, const VstKeyCode& b) {
    // A virtual key on either side decides alone. Only two character keys compare by character,
    // with ASCII capitals folded, so 'A' pressed matches 'a' released.
    if (a.virt || b.virt)
        return a.virt == b.virt;
    const auto fold = [](int32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return fold(a.character) == fold(b.character);
}
} // namespace

CFrame::CFrame(const CRect& size) : CViewContainer(size) {}

CFrame::~CFrame() {
    // Views go while the frame is still whole, the window after them.
    removeAll();
    platformFrame_.reset();
}

void CFrame::beforeDelete() {
    CViewContainer::beforeDelete();
    // The client list is emptied after the container's teardown, so a later tick calls no view.
    timerClients_.clear();
}

void CFrame::setPlatformFrame(std::unique_ptr<IPlatformFrame> platformFrame) {
    platformFrame_ = std::move(platformFrame);
    // A new window learns at once whether ticks are needed.
    updateTimerNeed();
}

void CFrame::setTimerHook(std::function<void()> hook) {
    timerHook_ = std::move(hook);
    updateTimerNeed();
}

void CFrame::updateTimerNeed() {
    // Ticks are wanted while a hook is set or any view is registered. With no platform frame
    // nobody is told, and setPlatformFrame tells it later.
    if (platformFrame_)
        platformFrame_->setTimerNeeded(timerHook_ || !timerClients_.empty());
}

void CFrame::setScaleFactor(double factor) {
    // Zero, negative, infinite and NaN factors are ignored; the negated comparison is what rejects
    // NaN.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    scaleFactor_ = factor;
    if (platformFrame_)
        platformFrame_->setSize(getViewSize().scaled(scaleFactor_));
    invalidStaticLayer();
    invalid();
}

// Without a provider, knobs use circular mode.
int32_t CFrame::getKnobMode() const { return knobModeProvider_ ? knobModeProvider_() : kCircularMode; }

void CFrame::addTimerClient(CView* view) {
    // Null and duplicate views are ignored. The platform is told only on the step from no clients
    // to one.
    if (view && std::find(timerClients_.begin(), timerClients_.end(), view) == timerClients_.end()) {
        timerClients_.push_back(view);
        if (timerClients_.size() == 1)
            updateTimerNeed();
    }
}

void CFrame::removeTimerClient(CView* view) {
    // Drops every entry for the view; if there was none, nothing changes.
    const auto end = std::remove(timerClients_.begin(), timerClients_.end(), view);
    if (end == timerClients_.end())
        return;
    timerClients_.erase(end, timerClients_.end());
    // The platform is told only when the last client leaves.
    if (timerClients_.empty())
        updateTimerNeed();
}

void CFrame::forgetView(CView* view) {
    removeTimerClient(view);
    if (view == focusView_) {
        invalidFrameRect(focusRingRect(view)); // its ring goes with it
        focusView_ = nullptr;
    }
    if (view == textInput_) {
        // The field itself is going (the frame is being taken down).
        textInput_ = nullptr;
        textInputOwner_ = nullptr;
        textCommit_ = nullptr;
        textCancel_ = nullptr;
        if (platformFrame_)
            platformFrame_->setKeyboardFocus(false);
    } else if (view == textInputOwner_) {
        // Only the owner is going, so the field closes without running either callback.
        dropTextInput();
    }
}

// --- Repainting -------------------------------------------------------------

void CFrame::invalidFrameRect(const CRect& rect) {
    CRect r = rect;
    // Clipped to the frame's own extent at origin 0, 0, which is where the window shows the frame.
    r.bound(CRect(0, 0, getViewSize().getWidth(), getViewSize().getHeight()));
    if (r.isEmpty())
        return;
    // The region keeps logical units for takeDirtyRects, while the platform gets window pixels.
    dirty_.add(r);
    if (platformFrame_)
        platformFrame_->invalidRect(toWindowPixels(r));
}

CRect CFrame::toWindowPixels(const CRect& logical) const {
    const CRect px = logical.scaled(scaleFactor_);
    // Scaled, rounded outwards and widened by one pixel on each side, so that edge pixels are
    // repainted: logical 10..20 at scale 1.5 gives 15..30, then 14..31.
    return CRect(std::floor(px.left) - 1, std::floor(px.top) - 1, std::ceil(px.right) + 1, std::ceil(px.bottom) + 1);
}

std::vector<CRect> CFrame::takeDirtyRects() { return dirty_.take(); }

CRect CFrame::takeDirtyRect() {
    // One bounding rectangle for callers that repaint a single area. All held rectangles are
    // discarded.
    const CRect all = dirty_.bounds();
    dirty_.clear();
    return all;
}

void CFrame::setStaticLayerEnabled(bool enabled) {
    if (enabled == staticLayerEnabled_)
        return;
    staticLayerEnabled_ = enabled;
    // The layer is dropped either way, so enabling it again rebuilds it from the current views.
    staticLayer_.reset();
    staticLayerValid_ = false;
    invalid();
}

void CFrame::sortIntoStaticLayer() {
    // In drawing order: a view goes into the layer when it draws static
    // content and overlaps nothing drawn over the layer before it (the
    // layer lies beneath every live view, so such a view would otherwise
    // end up under something it covers).
    std::vector<CRect> drawnLive;
    const auto overlapsLive = [&](const CRect& r) {
        return std::any_of(drawnLive.begin(), drawnLive.end(), [&](const CRect& live) { return live.rectOverlap(r); });
    };
    const auto visit = [&](auto& self, CView* view, CPoint origin) -> void {
        CRect r = view->getViewSize();
        r.offset(origin.x, origin.y);
        // Hidden views never go into the layer. A view touching anything already live must stay
        // live to keep the drawing order.
        const bool inLayer = view->isVisible() && view->drawsStaticContent() && !overlapsLive(r);
        view->setInStaticLayer(inLayer);
        // A pixel's margin: at fractional scales neighbours share edge pixels.
        CRect margin = r;
        margin.inset(-1, -1);
        // A live view that no earlier live view reaches, even within a pixel, has only the layer
        // beneath it.
        view->setOverStaticLayerOnly(!inLayer && view->isVisible() && !overlapsLive(margin));
        if (!view->isVisible())
            return;
        // Only live views block later ones; a view in the layer cannot cover anything drawn live.
        if (!inLayer)
            drawnLive.push_back(r);
        if (CViewContainer* container = view->asViewContainer())
            for (CView* child : container->getChildren())
                self(self, child, r.getTopLeft());
    };
    // The frame itself is marked as drawn in the layer.
    setInStaticLayer(true);
    for (CView* child : getChildren())
        visit(visit, child, CPoint());
}

bool CFrame::ensureStaticLayer(CDrawContext& context) {
    // Layer size in device pixels: 400 x 300 at 1.25 gives 500 x 375. A change of size alone
    // forces a rebuild.
    const int width = static_cast<int>(std::lround(getViewSize().getWidth() * scaleFactor_));
    const int height = static_cast<int>(std::lround(getViewSize().getHeight() * scaleFactor_));
    if (staticLayer_ && staticLayerValid_ && static_cast<int>(staticLayer_->getWidth()) == width &&
        static_cast<int>(staticLayer_->getHeight()) == height)
        return true;
    staticLayer_.reset();
    // No layer for a frame of zero size; the caller then draws everything live.
    if (width <= 0 || height <= 0)
        return false;
    // Sorting runs before every rebuild, so the layer marks follow the current view tree.
    sortIntoStaticLayer();
    std::unique_ptr<COffscreenContext> offscreen = context.createOffscreenContext(width, height);
    if (!offscreen)
        return false;
    CDrawContext& layer = offscreen->getDrawContext();
    layer.saveGlobalState();
    // Opaque black below everything, as the window's repaints start.
    layer.setFillColor(kBlackCColor);
    layer.drawRect(CRect(0, 0, width, height), kDrawFilled);
    // Scaled after the black fill, which works in pixels, so that the views draw in logical units.
    layer.scale(scaleFactor_);
    drawContents(&layer, CRect(0, 0, getViewSize().getWidth(), getViewSize().getHeight()), CDrawLayer::Static);
    layer.restoreGlobalState();
    staticLayer_ = offscreen->getBitmap();
    // A build is counted even when the surface gave no bitmap.
    staticLayerValid_ = staticLayer_ != nullptr;
    ++staticLayerBuilds_;
    return staticLayerValid_;
}

void CFrame::drawFrame(CDrawContext& context, const CRect& updateRect) {
    if (updateRect.isEmpty())
        return;
    // The frame sits at 0, 0 of its window whatever its own origin says.
    const CRect logical = updateRect.scaled(1.0 / scaleFactor_);
    context.saveGlobalState();
    // The clip is set in device pixels, before any scaling.
    context.clipRect(updateRect);
    CDrawLayer pass = CDrawLayer::All;
    if (staticLayerEnabled_ && ensureStaticLayer(context)) {
        // Layer pixels are copied one to one over the update area, ignoring the transform. Only
        // views marked live are drawn over them afterwards.
        context.copyPixels(*staticLayer_, updateRect, updateRect.getTopLeft());
        pass = CDrawLayer::Dynamic;
    }
    // The scale comes after the copy, which works in device pixels.
    context.scale(scaleFactor_);
    drawContents(&context, logical, pass);
    // Drawn last so the ring lies over every view.
    drawFocusRing(context, logical);
    context.restoreGlobalState();
}

void CFrame::platformDrawRect(CDrawContext& context, const CRect& updateRect) { drawFrame(context, updateRect); }

// --- Focus and keys ---------------------------------------------------------

CRect CFrame::focusRingRect(const CView* view) const {
    CRect r = view->getAbsoluteRect();
    // Covers the ring distance, the stroke width and one pixel for antialiasing: 2 + 1.5 + 1 = 4.5
    // units around the view.
    const CCoord grow = kFocusRingDistance + kFocusRingWidth + 1;
    r.inset(-grow, -grow);
    return r;
}

void CFrame::setFocusView(CView* view) {
    if (view == focusView_)
        return;
    // The old ring is repainted before the pointer changes, then the new one.
    if (focusView_)
        invalidFrameRect(focusRingRect(focusView_));
    focusView_ = view;
    if (focusView_)
        invalidFrameRect(focusRingRect(focusView_));
}

void CFrame::setFocusColor(CColor color) {
    focusColor_ = color;
    if (focusView_)
        invalidFrameRect(focusRingRect(focusView_));
}

void CFrame::drawFocusRing(CDrawContext& context, const CRect& logicalUpdate) {
    // Skipped when the ring's area lies outside this repaint.
    if (!focusView_ || !focusView_->isVisible() || !focusRingRect(focusView_).rectOverlap(logicalUpdate))
        return;
    CRect ring = focusView_->getAbsoluteRect();
    ring.inset(-kFocusRingDistance, -kFocusRingDistance);
    context.setFrameColor(focusColor_);
    context.setLineWidth(kFocusRingWidth);
    context.drawRoundRect(ring, kFocusRingRadius, kDrawStroked);
}

int32_t CFrame::onKeyDown(VstKeyCode& key) {
    int32_t result = kKeyNotUsed;
    // An open text field takes keys ahead of the focused view. It closes, committing or
    // cancelling, as soon as its state leaves Editing.
    if (textInput_) {
        result = textInput_->onKeyDown(key);
        if (textInput_->getState() != CTextInputView::State::Editing)
            closeTextInput(textInput_->getState() == CTextInputView::State::Committed);
    } else if (focusView_ && focusView_->isVisible()) {
        result = focusView_->onKeyDown(key);
    }
    // Used presses are remembered so that the matching release is reported as used too, even if
    // the field or focus has gone in between.
    if (result == kKeyUsed) {
        usedKeys_.push_back(key);
        // Releases can go missing (focus moved): keep only the last few.
        if (usedKeys_.size() > 8)
            usedKeys_.erase(usedKeys_.begin());
    }
    return result;
}

int32_t CFrame::onKeyUp(VstKeyCode& key) {
    if (textInput_)
        textInput_->onKeyUp(key);
    else if (focusView_ && focusView_->isVisible())
        focusView_->onKeyUp(key);
    // A release counts as used when a matching press was used. Only the first match is removed.
    const auto used = std::find_if(usedKeys_.begin(), usedKeys_.end(), [&](const VstKeyCode& k) { return sameKey(k, key); });
    if (used == usedKeys_.end())
        return kKeyNotUsed;
    usedKeys_.erase(used);
    return kKeyUsed;
}

// --- Text input -------------------------------------------------------------

void CFrame::openTextInput(CView* owner, CTextInputView* field, std::function<void(const std::string&)> commit,
                           std::function<void()> cancel) {
    if (!field)
        return;
    // A field that is already open is cancelled first, and its cancel callback runs.
    closeTextInput(false);
    addView(field);
    textInput_ = field;
    textInputOwner_ = owner;
    textCommit_ = std::move(commit);
    textCancel_ = std::move(cancel);
    if (platformFrame_)
        platformFrame_->setKeyboardFocus(true);
}

void CFrame::closeTextInput(bool commit) {
    if (!textInput_)
        return;
    // Everything is read and cleared before the field is removed and the callbacks run, so a
    // callback can open a new field without this call undoing it.
    CTextInputView* field = textInput_;
    const std::string text = field->getText();
    auto commitText = std::move(textCommit_);
    auto cancelText = std::move(textCancel_);
    textInput_ = nullptr;
    textInputOwner_ = nullptr;
    textCommit_ = nullptr;
    textCancel_ = nullptr;
    removeView(field, true);
    if (platformFrame_)
        platformFrame_->setKeyboardFocus(false);
    if (commit) {
        if (commitText)
            commitText(text);
    } else if (cancelText) {
        cancelText();
    }
}

void CFrame::dropTextInput() {
    // The owner is going: the field goes without telling anyone.
    textCommit_ = nullptr;
    textCancel_ = nullptr;
    closeTextInput(false);
}

// --- Mouse and timer --------------------------------------------------------

CMouseEventResult CFrame::mouseDown(CPoint where, const CButtonState& buttons) {
    if (mouseCaptured_)
        return kMouseEventHandled; // a second button during a drag
    if (textInput_) {
        // A press inside the field goes to it and asks for no move or release events.
        if (textInput_->getViewSize().pointInside(where)) {
            CPoint p = where;
            textInput_->onMouseDown(p, buttons);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        // A click elsewhere cancels the field, and does what it does.
        closeTextInput(false);
    }
    // A hook that returns true takes the press before any view sees it.
    if (mouseDownHook_ && mouseDownHook_(where, buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // The container dispatch expects its parent's coordinates; the frame's
    // origin is the window's.
    CPoint p = where + getViewSize().getTopLeft();
    // Only a left press moves focus: to the view under it if that view wants focus and takes the
    // mouse, otherwise focus is cleared.
    if (buttons.isLeftButton()) {
        CView* target = getViewAt(p, true);
        setFocusView(target && target->wantsFocus() && target->getMouseEnabled() ? target : nullptr);
    }
    const CMouseEventResult result = CViewContainer::onMouseDown(p, buttons);
    // Capture starts only when the result is kMouseEventHandled. Any other answer, including the
    // one wanting no moves, leaves later moves and the release ignored.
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
    // Capture ends with the release, whatever the view answers.
    mouseCaptured_ = false;
    CPoint p = where + getViewSize().getTopLeft();
    return CViewContainer::onMouseUp(p, buttons);
}

bool CFrame::mouseWheel(CPoint where, float distance, const CButtonState& buttons) {
    // No wheel events during a drag, and infinite or NaN distances are dropped.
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

CMouseEventResult CFrame::platformOnMouseDown(CPoint where, const CButtonState& buttons) {
    // Platform events come in window pixels; toLogical brings them to the frame's logical units
    // first.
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
    // A cancel without capture is ignored. With capture, the views are told and capture ends.
    if (!mouseCaptured_)
        return;
    mouseCaptured_ = false;
    CViewContainer::onMouseCancel();
}

bool CFrame::platformOnKeyDown(VstKeyCode& key) { return onKeyDown(key) == kKeyUsed; }

bool CFrame::platformOnKeyUp(VstKeyCode& key) { return onKeyUp(key) == kKeyUsed; }

// Losing keyboard focus cancels an open text field and runs its cancel callback.
void CFrame::platformOnKeyboardFocusLost() { closeTextInput(false); }

void CFrame::platformOnTimer() { tick(); }

} // namespace VSTGUI
