#pragma once
// A UI description ("*.uidesc", VSTGUI's XML format) read with the
// platform's XML reader (xmlreader.h: expat, or our own on Windows): the
// bitmaps, fonts, colours, gradients and control tags it names, and its
// templates, from which view trees are built.
//
// The file comes from outside the module, so reading is defensive: the
// nesting depth, the number of elements, the file size and every size and
// position are capped; a DOCTYPE (entity expansion) is refused; unknown
// elements, classes and attributes are skipped.

#include "iuidescription.h"
#include "uiattributes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class CView;
class IController;

struct UINode {
    std::string name;
    UIAttributes attributes;
    std::vector<std::unique_ptr<UINode>> children;
};

class UIDescription final : public IUIDescription {
public:
    static constexpr int kMaxDepth = 48;
    static constexpr size_t kMaxElements = 20000;
    static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr double kMaxTemplateSide = 8192;
    static constexpr double kMaxCoordinate = 16384;

    UIDescription() = default;
    explicit UIDescription(std::string filePath) : filePath_(std::move(filePath)) {}

    // Reads the file; false when it is missing, too large or not a UI
    // description. Bitmap paths are relative to the file's folder.
    bool parse();
    // The same for text in memory; bitmaps are looked up in baseFolder.
    bool parseText(const std::string& xml, const std::string& baseFolder);
    bool isParsed() const { return root_ != nullptr; }

    struct TemplateSizes {
        CPoint size, minSize, maxSize;
    };
    // False when there is no such template or its size is unusable.
    bool getTemplateSizes(const std::string& name, TemplateSizes& sizes) const;

    // Builds the views of a template; controller (may be null) creates
    // sub-controllers, listens to tagged controls and verifies each view.
    // Null when there is no such template or it yields no view.
    CView* createView(const std::string& templateName, IController* controller) const;

    // IUIDescription
    bool getColor(const std::string& name, CColor& color) const override;
    CFontRef getFont(const std::string& name) const override;
    CBitmapRef getBitmap(const std::string& name) const override;
    CGradientRef getGradient(const std::string& name) const override;
    int32_t getTagForName(const std::string& name) const override;

    static bool parseColor(const std::string& text, CColor& color);

private:
    bool parseBuffer(const char* data, size_t size);
    void readResources();
    const UINode* findTemplate(const std::string& name) const;
    CView* createViewFromNode(const UINode& node, IController* controller, int depth, bool isTemplate) const;

    std::string filePath_;
    std::string baseFolder_;
    std::unique_ptr<UINode> root_;
    std::map<std::string, CColor> colors_;
    std::map<std::string, CFontRef> fonts_;
    std::map<std::string, std::string> bitmapPaths_;
    mutable std::map<std::string, CBitmapRef> bitmaps_;
    std::map<std::string, CGradientRef> gradients_;
    std::map<std::string, int32_t> tags_;
};

} // namespace VSTGUI
