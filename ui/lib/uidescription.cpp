/*
 * Loads a UI description from a file or text into a tree of UINode elements, collects its named
 * colours, fonts, bitmap paths, gradients and control tags, and builds view trees from its
 * templates. parse or parseText must succeed before createView builds anything. createView checks
 * the template's size, then createViewFromNode walks the nodes recursively, letting the current
 * controller create, tag, listen to and replace views, and handing each sub-controller to the view
 * it was named on.
 */
#include "uidescription.h"

#include "controls/ccontrol.h"
#include "cviewcontainer.h"
#include "icontroller.h"
#include "viewfactory.h"

#include "xmlreader.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#if defined(_WIN32)
#include <filesystem>
#endif

namespace VSTGUI {

namespace {

// Builds the node tree from the reader's elements, within the limits.
class TreeBuilder final : public XmlHandler {
public:
    std::unique_ptr<UINode> root;

    bool startElement(const std::string& name, const XmlAttributes& attributes) override {
        // Refuses the element past kMaxElements in total or one that would have kMaxDepth open
        // ancestors, so the stack never grows past kMaxDepth.
        if (++elements_ > UIDescription::kMaxElements || stack_.size() >= static_cast<size_t>(UIDescription::kMaxDepth))
            return false;
        auto node = std::make_unique<UINode>();
        node->name = name;
        for (const auto& [key, value] : attributes)
            node->attributes.setAttribute(key, value);
        // The raw pointer stays valid after the move, since the node itself stays put inside its
        // owner; the stack holds the open elements.
        UINode* raw = node.get();
        if (stack_.empty()) {
            if (root) // a second root cannot happen in well-formed XML
                return false;
            root = std::move(node);
        } else {
            stack_.back()->children.push_back(std::move(node));
        }
        stack_.push_back(raw);
        return true;
    }

    void endElement() override {
        if (!stack_.empty())
            stack_.pop_back();
    }

private:
    std::vector<UINode*> stack_;
    size_t elements_ {0};
};

// Paths are UTF-8; Windows opens them through their UTF-16 form.
std::ifstream openBinary(const std::string& path) {
#if defined(_WIN32)
    // The bytes are taken unchanged as UTF-8 code units, which std::filesystem::path converts.
    return std::ifstream(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
#else
    return std::ifstream(path, std::ios::binary);
#endif
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool safeRelativePath(const std::string& path) {
    // Accepts only a relative path with forward slashes and no ".." anywhere, so even "a..b.png"
    // is refused.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos)
        return false;
    return path.find("..") == std::string::npos;
}

} // namespace

bool UIDescription::parse() {
    std::ifstream in = openBinary(filePath_);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // An empty, unseekable (-1) or oversized file is refused before any buffer is allocated.
    if (size <= 0 || static_cast<size_t>(size) > kMaxFileBytes)
        return false;
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), size))
        return false;
    // Set before parsing, so later bitmap loads resolve against the file's own folder;
    // "skins/main.uidesc" gives "skins", a bare name gives ".".
    baseFolder_ = folderOf(filePath_);
    return parseBuffer(text.data(), text.size());
}

bool UIDescription::parseText(const std::string& xml, const std::string& baseFolder) {
    baseFolder_ = baseFolder;
    if (xml.empty() || xml.size() > kMaxFileBytes)
        return false;
    return parseBuffer(xml.data(), xml.size());
}

bool UIDescription::parseBuffer(const char* data, size_t size) {
    // The old tree goes first, so a failed parse leaves no templates to build from.
    root_.reset();
    TreeBuilder builder;
    if (!readXml(data, size, builder) || !builder.root || builder.root->name != "vstgui-ui-description")
        return false;
    root_ = std::move(builder.root);
    readResources();
    return true;
}

void UIDescription::readResources() {
    // Only items directly under the root's sections are read, items without a name are skipped,
    // and a repeated name overwrites the earlier entry.
    for (const auto& section : root_->children) {
        for (const auto& item : section->children) {
            const std::string* name = item->attributes.getAttributeValue("name");
            if (!name)
                continue;
            const UIAttributes& a = item->attributes;
            if (section->name == "colors" && item->name == "color") {
                CColor c;
                if (const std::string* rgba = a.getAttributeValue("rgba"); rgba && parseColor(*rgba, c))
                    colors_[*name] = c;
            } else if (section->name == "fonts" && item->name == "font") {
                auto font = std::make_shared<CFontDesc>();
                if (const std::string* family = a.getAttributeValue("font-name"))
                    font->name = *family;
                if (auto size = a.getDoubleAttribute("size"))
                    font->size = std::clamp(*size, 1.0, 500.0);
                if (a.getBooleanAttribute("bold").value_or(false))
                    font->style |= kBoldFace;
                if (a.getBooleanAttribute("italic").value_or(false))
                    font->style |= kItalicFace;
                fonts_[*name] = font;
            } else if (section->name == "bitmaps" && item->name == "bitmap") {
                if (const std::string* path = a.getAttributeValue("path"); path && safeRelativePath(*path))
                    bitmapPaths_[*name] = *path;
            } else if (section->name == "gradients" && item->name == "gradient") {
                auto gradient = std::make_shared<CGradient>();
                for (const auto& stop : item->children) {
                    CColor c;
                    const std::string* rgba = stop->attributes.getAttributeValue("rgba");
                    auto start = stop->attributes.getDoubleAttribute("start");
                    // Stop colours go through getColor, so a colour name resolves only if its
                    // colours section came earlier in the file; hex text and the standard names
                    // always work. A gradient with no valid stop is not stored.
                    if (stop->name == "color-stop" && rgba && start && getColor(*rgba, c))
                        gradient->stops.push_back({std::clamp(*start, 0.0, 1.0), c});
                }
                if (!gradient->stops.empty())
                    gradients_[*name] = gradient;
            } else if (section->name == "control-tags" && item->name == "control-tag") {
                auto tag = a.getDoubleAttribute("tag");
                // The tag must be a whole number from 0 to 0x7fffffff: "7" is kept, "7.5" and "-1"
                // are dropped.
                if (tag && *tag >= 0 && *tag <= 0x7fffffff && std::floor(*tag) == *tag)
                    tags_[*name] = static_cast<int32_t>(*tag);
            }
        }
    }
}

bool UIDescription::parseColor(const std::string& text, CColor& color) {
    // Seven characters give three pairs and opaque alpha, nine give four: "#ff8000" becomes (255,
    // 128, 0, 255). A non-hex digit fails the whole text, and color is only written on success.
    if (text.size() != 7 && text.size() != 9)
        return false;
    if (text[0] != '#')
        return false;
    uint8_t parts[4] {0, 0, 0, 255};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        unsigned v = 0;
        for (size_t j = 0; j < 2; ++j) {
            const char ch = text[1 + 2 * i + j];
            unsigned d;
            if (ch >= '0' && ch <= '9') d = ch - '0';
            else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
            else return false;
            v = v * 16 + d;
        }
        parts[i] = static_cast<uint8_t>(v);
    }
    color = CColor(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool UIDescription::getColor(const std::string& name, CColor& color) const {
    // Hex text is tried first, then the description's own colours, then the built-in names.
    if (parseColor(name, color))
        return true;
    if (auto it = colors_.find(name); it != colors_.end()) {
        color = it->second;
        return true;
    }
    static const std::map<std::string, CColor> standard {
        {"~ BlackCColor", kBlackCColor}, {"~ WhiteCColor", kWhiteCColor}, {"~ TransparentCColor", kTransparentCColor},
        {"~ RedCColor", kRedCColor},     {"~ GreenCColor", kGreenCColor}, {"~ BlueCColor", kBlueCColor},
        {"~ GreyCColor", kGreyCColor},   {"~ YellowCColor", CColor(255, 255, 0)}};
    if (auto it = standard.find(name); it != standard.end()) {
        color = it->second;
        return true;
    }
    return false;
}

CFontRef UIDescription::getFont(const std::string& name) const {
    if (auto it = fonts_.find(name); it != fonts_.end())
        return it->second;
    return standardFont(name);
}

CBitmapRef UIDescription::getBitmap(const std::string& name) const {
    if (auto it = bitmaps_.find(name); it != bitmaps_.end())
        return it->second;
    CBitmapRef bitmap;
    if (auto it = bitmapPaths_.find(name); it != bitmapPaths_.end())
        bitmap = CBitmap::loadFile(baseFolder_ + "/" + it->second);
    // A missing bitmap is remembered as missing: views draw without it.
    bitmaps_[name] = bitmap;
    return bitmap;
}

CGradientRef UIDescription::getGradient(const std::string& name) const {
    auto it = gradients_.find(name);
    return it == gradients_.end() ? nullptr : it->second;
}

int32_t UIDescription::getTagForName(const std::string& name) const {
    auto it = tags_.find(name);
    // -1 is also what createViewFromNode treats as no tag, so no listener is set for an unknown
    // name.
    return it == tags_.end() ? -1 : it->second;
}

const UINode* UIDescription::findTemplate(const std::string& name) const {
    if (!root_)
        return nullptr;
    // Only direct children of the root are searched, and the first template with the name wins.
    for (const auto& node : root_->children) {
        const std::string* n = node->attributes.getAttributeValue("name");
        if (node->name == "template" && n && *n == name)
            return node.get();
    }
    return nullptr;
}

bool UIDescription::getTemplateSizes(const std::string& name, TemplateSizes& sizes) const {
    const UINode* node = findTemplate(name);
    if (!node)
        return false;
    auto size = node->attributes.getPointAttribute("size");
    // Checked before rounding, so 0.6 is refused even though it would round to 1.
    auto usable = [](const std::optional<CPoint>& p) {
        return p && p->x >= 1 && p->y >= 1 && p->x <= kMaxTemplateSide && p->y <= kMaxTemplateSide;
    };
    if (!usable(size))
        return false;
    // Example: size "400.4, 300" gives 400 by 300; a minSize of "500, 200" exceeds the width and
    // is replaced by the size, as is a missing or malformed one.
    sizes.size = CPoint(std::round(size->x), std::round(size->y));
    auto minSize = node->attributes.getPointAttribute("minSize");
    auto maxSize = node->attributes.getPointAttribute("maxSize");
    sizes.minSize = usable(minSize) ? CPoint(std::round(minSize->x), std::round(minSize->y)) : sizes.size;
    sizes.maxSize = usable(maxSize) ? CPoint(std::round(maxSize->x), std::round(maxSize->y)) : sizes.size;
    // Limits that exclude the size itself are ignored.
    if (sizes.minSize.x > sizes.size.x || sizes.minSize.y > sizes.size.y)
        sizes.minSize = sizes.size;
    if (sizes.maxSize.x < sizes.size.x || sizes.maxSize.y < sizes.size.y)
        sizes.maxSize = sizes.size;
    return true;
}

CView* UIDescription::createView(const std::string& templateName, IController* controller) const {
    const UINode* node = findTemplate(templateName);
    TemplateSizes sizes;
    // A template whose size is missing or out of range builds nothing.
    if (!node || !getTemplateSizes(templateName, sizes))
        return nullptr;
    return createViewFromNode(*node, controller, 0, true);
}

CView* UIDescription::createViewFromNode(const UINode& node, IController* controller, int depth, bool isTemplate) const {
    // Below the template, only "view" elements are built; other children and anything deeper than
    // kMaxDepth are left out with their subtrees.
    if (depth > kMaxDepth || (!isTemplate && node.name != "view"))
        return nullptr;
    const UIAttributes& attributes = node.attributes;

    std::unique_ptr<IController> subController;
    // A sub-controller is asked of the parent's controller and becomes the controller of this view
    // and its whole subtree.
    if (const std::string* name = attributes.getAttributeValue("sub-controller"); name && controller)
        subController.reset(controller->createSubController(name->c_str(), this));
    IController* current = subController ? subController.get() : controller;

    CView* view = nullptr;
    // A controller may build a view for custom-view-name; if it gives null, the class attribute
    // decides, defaulting to CViewContainer for the template.
    if (current && attributes.hasAttribute("custom-view-name"))
        view = current->createView(attributes, this);
    if (!view) {
        const std::string* cls = attributes.getAttributeValue("class");
        view = ViewFactory::createView(cls ? *cls : std::string(isTemplate ? "CViewContainer" : ""));
    }
    if (!view)
        return nullptr; // unknown class: the view and its subtree are left out
    ViewFactory::applyAttributes(view, attributes, this);
    if (isTemplate) {
        // The template's size is the editor's; its origin is the window's.
        if (auto size = attributes.getPointAttribute("size"))
            view->setViewSize(CRect(0, 0, std::round(size->x), std::round(size->y)));
    }

    if (auto* control = dynamic_cast<CControl*>(view)) {
        if (const std::string* tagName = attributes.getAttributeValue("control-tag")) {
            // The description's tag is the starting value and the controller may replace it; a
            // name neither knows stays -1.
            int32_t tag = getTagForName(*tagName);
            if (current)
                tag = current->getTagForName(tagName->c_str(), tag);
            control->setTag(tag);
            if (tag != -1 && current)
                control->setListener(current->getControlListener(tagName->c_str()));
        }
    }

    if (auto* container = dynamic_cast<CViewContainer*>(view)) {
        // Children are built with current, so a sub-controller reaches the whole subtree; a child
        // that builds nothing is skipped.
        for (const auto& child : node.children)
            if (CView* childView = createViewFromNode(*child, current, depth + 1, false))
                container->addView(childView);
    }

    if (current) {
        CView* verified = current->verifyView(view, attributes, this);
        // A replacement makes the original, with its children, go through CView::destroy; a null
        // answer drops the view entirely.
        if (verified != view) {
            CView::destroy(view);
            view = verified;
        }
    }
    // Handed over last, after the children that may use it as listener exist; if no view remains,
    // the sub-controller is deleted when this function returns.
    if (view && subController)
        view->setController(std::move(subController));
    return view;
}

} // namespace VSTGUI
