#pragma once
// A controller of a part of the view tree (the editor itself, or a
// sub-controller named in the UI description). It hears the values of the
// controls it is listener of and may create, check and replace views.

#include "icontrollistener.h"
#include "uiattributes.h"

namespace VSTGUI {

class CView;
class IUIDescription;

class IController : public IControlListener {
public:
    virtual int32_t getTagForName(UTF8StringPtr /*name*/, int32_t registeredTag) const { return registeredTag; }
    virtual IControlListener* getControlListener(UTF8StringPtr /*controlTagName*/) { return this; }
    virtual CView* createView(const UIAttributes& /*attributes*/, const IUIDescription* /*description*/) {
        return nullptr;
    }
    virtual CView* verifyView(CView* view, const UIAttributes& /*attributes*/,
                              const IUIDescription* /*description*/) {
        return view;
    }
    virtual IController* createSubController(UTF8StringPtr /*name*/, const IUIDescription* /*description*/) {
        return nullptr;
    }
};

} // namespace VSTGUI
