#pragma once
// A view that owns and lays out child views, draws them over its
// background and hands them the mouse.

#include "cview.h"

#include <vector>

namespace VSTGUI {

class CViewContainer : public CView {
public:
    explicit CViewContainer(const CRect& size);
    ~CViewContainer() override;

    // Takes ownership of view.
    bool addView(CView* view);
    // Removes view; destroys it unless withForget is false.
    bool removeView(CView* view, bool withForget = true);
    void removeAll();
    const std::vector<CView*>& getChildren() const { return children_; }
    int getNbViews() const { return static_cast<int>(children_.size()); }

    // The topmost visible child (deep: the deepest view) at where, which is
    // in this container's parent coordinates. Null when none.
    CView* getViewAt(const CPoint& where, bool deep = false) const;

    void setBackgroundColor(CColor color) { backgroundColor_ = color; }
    CColor getBackgroundColor() const { return backgroundColor_; }

    CViewContainer* asViewContainer() override { return this; }

    void draw(CDrawContext* context) override;
    // Draws the children that overlap updateRect, and the background when
    // the container belongs to the pass.
    void drawRect(CDrawContext* context, const CRect& updateRect, CDrawLayer layer = CDrawLayer::All) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;

    // Called by a child when it is going away.
    void childWillDelete(CView* child);

protected:
    void beforeDelete() override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& localRect);
    // The background and children, in this container's own coordinates
    // (no clip or translation of its own), limited to localUpdate.
    void drawContents(CDrawContext* context, const CRect& localUpdate, CDrawLayer layer);

private:
    CPoint toLocal(const CPoint& where) const { return where - getViewSize().getTopLeft(); }

    std::vector<CView*> children_;
    CView* mouseDownView_ {nullptr};
    CColor backgroundColor_ {kTransparentCColor};
};

} // namespace VSTGUI
