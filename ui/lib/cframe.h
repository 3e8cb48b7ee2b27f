#pragma once
// The root of a view tree: it connects the views to a platform frame (or to
// an offscreen surface), applies the content scale factor, keeps what needs
// repainting, caches the static views in a layer, routes the mouse and the
// keys, keeps the keyboard focus and an open text field, and runs the timer
// clients.

#include "../platform/iplatformframe.h"
#include "cdirtyregion.h"
#include "cviewcontainer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class CTextInputView;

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

    // Runs each timer tick before the clients (the frame then ticks all the
    // time).
    void setTimerHook(std::function<void()> hook);
    void addTimerClient(CView* view);
    void removeTimerClient(CView* view);

    // --- Repainting ---------------------------------------------------------
    // A rectangle in frame (logical) coordinates needs repainting.
    void invalidFrameRect(const CRect& rect);
    // What was invalidated since the last take (logical coordinates): the
    // separate rectangles, or their bounds.
    std::vector<CRect> takeDirtyRects();
    CRect takeDirtyRect();
    // The window-pixel rectangle that repaints a logical one: whole pixels,
    // one more all round for antialiased edges.
    CRect toWindowPixels(const CRect& logical) const;

    // Draws the part of the frame in updateRect (window pixels) into
    // context (window pixels): the static layer copied, the other views
    // drawn over it, the focus ring last.
    void drawFrame(CDrawContext& context, const CRect& updateRect);

    // The static layer: the views that draw static content (backgrounds,
    // panels, labels, scales), drawn once per size and scale into an
    // offscreen surface and copied from there by every paint. A static view
    // that lies above a control it overlaps is drawn live instead, so the
    // stacking order never changes. On by default.
    void setStaticLayerEnabled(bool enabled);
    bool isStaticLayerEnabled() const { return staticLayerEnabled_; }
    // A cached view changed, or views moved: the next paint draws the layer
    // again.
    void invalidStaticLayer() { staticLayerValid_ = false; }
    // The layer as the paints copy it (window pixels), null while it is off
    // or not drawn yet; and how many times it has been drawn, so that views
    // keeping pictures of themselves over it know when it changed.
    const CBitmapRef& getStaticLayer() const { return staticLayer_; }
    int getStaticLayerBuilds() const { return staticLayerBuilds_; }

    // --- Keyboard focus and keys --------------------------------------------
    // The view that gets the keys; a left click on a view that wants the
    // focus gives it, a click elsewhere takes it away. Drawn as a ring.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView_; }
    void setFocusColor(CColor color);
    CColor getFocusColor() const { return focusColor_; }
    // What the focus ring covers around a view (frame coordinates).
    CRect focusRingRect(const CView* view) const;
    // A key from the host (IPlugView) or from our own window: the open text
    // field takes it, else the focus view. kKeyUsed or kKeyNotUsed; a key
    // release counts as used when its press was.
    int32_t onKeyDown(VstKeyCode& key);
    int32_t onKeyUp(VstKeyCode& key);

    // --- Text input ---------------------------------------------------------
    // Shows field over the views (the frame owns it from now on) on behalf
    // of owner, and takes the keyboard for it. Enter calls commit with the
    // text; Escape, a click elsewhere or the window losing the keyboard
    // call cancel. A field already open is cancelled first.
    void openTextInput(CView* owner, CTextInputView* field, std::function<void(const std::string&)> commit,
                       std::function<void()> cancel);
    void closeTextInput(bool commit);
    CTextInputView* getTextInput() const { return textInput_; }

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
    bool platformOnKeyDown(VstKeyCode& key) override;
    bool platformOnKeyUp(VstKeyCode& key) override;
    void platformOnKeyboardFocusLost() override;
    void platformOnTimer() override;

protected:
    void beforeDelete() override;

private:
    CPoint toLogical(CPoint p) const { return {p.x / scaleFactor_, p.y / scaleFactor_}; }
    bool ensureStaticLayer(CDrawContext& context);
    void sortIntoStaticLayer();
    void drawFocusRing(CDrawContext& context, const CRect& logicalUpdate);
    void dropTextInput();
    void updateTimerNeed();

    std::unique_ptr<IPlatformFrame> platformFrame_;
    double scaleFactor_ {1.0};
    std::function<int32_t()> knobModeProvider_;
    MouseDownHook mouseDownHook_;
    std::function<void()> timerHook_;
    std::vector<CView*> timerClients_;
    CDirtyRegion dirty_;
    bool mouseCaptured_ {false};

    bool staticLayerEnabled_ {true};
    bool staticLayerValid_ {false};
    CBitmapRef staticLayer_;
    int staticLayerBuilds_ {0};

    CView* focusView_ {nullptr};
    CColor focusColor_ {255, 171, 64, 200};
    std::vector<VstKeyCode> usedKeys_;

    CTextInputView* textInput_ {nullptr};
    CView* textInputOwner_ {nullptr};
    std::function<void(const std::string&)> textCommit_;
    std::function<void()> textCancel_;
};

} // namespace VSTGUI
