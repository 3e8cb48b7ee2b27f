// The UI-description loader on fuzzed text: parseText never crashes, and
// whatever it accepted builds (or refuses) every template without crashing;
// the resources it names can be looked up. Bitmaps resolve against the
// shipped resource folder, so the real background can be decoded too.
#include "fuzzsupport.h"

#include "ui/lib/cview.h"
#include "ui/lib/uidescription.h"

#include <string>

using namespace VSTGUI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    UIDescription description;
    if (!description.parseText(text, QZ_RESOURCE_DIR))
        return 0;
    for (const char* name : {"view", "about", "knob", "background", "text", "title", "panel"}) {
        UIDescription::TemplateSizes sizes;
        if (description.getTemplateSizes(name, sizes))
            qz::fuzz::check(sizes.size.x >= 0 && sizes.size.y >= 0, "template with a negative size");
        CColor color;
        description.getColor(name, color);
        description.getFont(name);
        description.getBitmap(name);
        description.getGradient(name);
        description.getTagForName(name);
    }
    CView* view = description.createView("view", nullptr);
    CView::destroy(view);
    return 0;
}
