#pragma once
// The view classes a UI description may name, and their attributes.

#include "uiattributes.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CView;
class IUIDescription;

namespace ViewFactory {

// A new view of the named class at an empty rectangle; null for an unknown
// class.
CView* createView(const std::string& className);

// Applies the attributes that the view's classes know; others are skipped,
// as are values that do not parse.
void applyAttributes(CView* view, const UIAttributes& attributes, const IUIDescription* description);

// Reads an attribute back from a view ("mode" of sliders); false when the
// view's classes do not know it.
bool getAttributeValue(const CView* view, const std::string& name, std::string& value);

// The values an attribute may take, where they are a fixed list.
std::vector<std::string> getPossibleListValues(const std::string& attributeName);

} // namespace ViewFactory
} // namespace VSTGUI
