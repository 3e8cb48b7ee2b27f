#pragma once
// Observers of a view's life: size changes, attachment and deletion.

#include "cgeometry.h"

namespace VSTGUI {

class CView;

class IViewListener {
public:
    virtual ~IViewListener() = default;
    virtual void viewSizeChanged(CView* view, const CRect& oldSize) = 0;
    virtual void viewAttached(CView* view) = 0;
    virtual void viewRemoved(CView* view) = 0;
    virtual void viewLostFocus(CView* view) = 0;
    virtual void viewTookFocus(CView* view) = 0;
    // Called just before view is destroyed, while it is still whole.
    virtual void viewWillDelete(CView* view) = 0;
};

class ViewListenerAdapter : public IViewListener {
public:
    void viewSizeChanged(CView*, const CRect&) override {}
    void viewAttached(CView*) override {}
    void viewRemoved(CView*) override {}
    void viewLostFocus(CView*) override {}
    void viewTookFocus(CView*) override {}
    void viewWillDelete(CView*) override {}
};

} // namespace VSTGUI
