#pragma once
// The root of a view tree: it connects the views to a platform frame (or to
// an offscreen surface), applies the content scale factor, routes the mouse
// and runs the timer clients.

#include "../platform/iplatformframe.h"
#include "cviewcontainer.h"

#include <functional>
#include <memory>
#include <vector>

namespace VSTGUI {

// How knobs follow the mouse; the same values as the VST 3 knob modes.
enum CKnobMode : int32_t { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

class CFrame final : public CViewContainer, public IPlatformFrameCallback {
public:
    explicit CFrame(const CRect& size);
    ~CFrame() override;

    // The window this frame paints into; null offscreen.
    void setPlatformFrame(std::unique_ptr<IPlatformFrame> platformFrame);
    IPlatformFrame* getPlatformFrame() const { return platformFrame_.get(); }

    void setScaleFactor(double factor);
    double getScaleFactor() const { return scaleFactor_; }

    // The knob mode in force at the moment of a press.
    void setKnobModeProvider(std::function<int32_t()> provider) { knobModeProvider_ = std::move(provider); }
    int32_t getKnobMode() const;

    // Sees every press before the views do (the editor's right click);
    // returning true consumes it.
    using MouseDownHook = std::function<bool(const CPoint& where, const CButtonState& buttons)>;
    void setMouseDownHook(MouseDownHook hook) { mouseDownHook_ = std::move(hook); }

    // Runs each timer tick before the clients.
    void setTimerHook(std::function<void()> hook) { timerHook_ = std::move(hook); }
    void addTimerClient(CView* view);
    void removeTimerClient(CView* view);

    // A rectangle in frame (logical) coordinates needs repainting.
    void invalidFrameRect(const CRect& rect);
    // What was invalidated since the last call (logical coordinates).
    CRect takeDirtyRect();

    // Draws the whole tree (or the part in dirty, logical coordinates) into
    // context, which is in window pixels.
    void drawFrame(CDrawContext& context, const CRect& dirty);

    // Mouse in logical coordinates (tests and the platform callbacks).
    CMouseEventResult mouseDown(CPoint where, const CButtonState& buttons);
    CMouseEventResult mouseMoved(CPoint where, const CButtonState& buttons);
    CMouseEventResult mouseUp(CPoint where, const CButtonState& buttons);
    bool mouseWheel(CPoint where, float distance, const CButtonState& buttons);
    void tick();

    // Called by a view that is going away.
    void forgetView(CView* view);

    // IPlatformFrameCallback: window pixels in, logical coordinates inside.
    void platformDrawRect(CDrawContext& context, const CRect& updateRect) override;
    CMouseEventResult platformOnMouseDown(CPoint where, const CButtonState& buttons) override;
    CMouseEventResult platformOnMouseMoved(CPoint where, const CButtonState& buttons) override;
    CMouseEventResult platformOnMouseUp(CPoint where, const CButtonState& buttons) override;
    bool platformOnMouseWheel(CPoint where, float distance, const CButtonState& buttons) override;
    void platformOnMouseCancel() override;
    void platformOnTimer() override;

protected:
    void beforeDelete() override;

private:
    CPoint toLogical(CPoint p) const { return {p.x / scaleFactor_, p.y / scaleFactor_}; }

    std::unique_ptr<IPlatformFrame> platformFrame_;
    double scaleFactor_ {1.0};
    std::function<int32_t()> knobModeProvider_;
    MouseDownHook mouseDownHook_;
    std::function<void()> timerHook_;
    std::vector<CView*> timerClients_;
    CRect dirty_;
    bool mouseCaptured_ {false};
};

} // namespace VSTGUI
