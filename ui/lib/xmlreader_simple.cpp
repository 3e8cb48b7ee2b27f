// Our own XML reader for UI descriptions: a single forward pass over the
// buffer with an explicit stack of open elements, so hostile nesting costs
// memory in proportion to the input, never the call stack. Anything outside
// the subset below fails the read, as it would fail expat.
#include "xmlreader.h"

#include "utf8.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace VSTGUI {

namespace {

// Only the four blanks XML recognises; other control bytes are rejected earlier by validText.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every byte from 0x80 up counts, so a non-ASCII name passes byte by byte without checking which
// characters XML allows in names.
bool isNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Well-formed UTF-8 with no character XML 1.0 forbids (controls other than
// tab, line feed and carriage return; surrogates; U+FFFE and U+FFFF).
bool validText(std::string_view text) {
    // Decodes each sequence by hand. Lead bytes C0, C1 and F5 upward are refused outright;
    // overlong three- and four-byte forms are caught after decoding. For example, E0 80 80 decodes
    // to 0, which is below 0x800, so it fails; F4 90 80 80 decodes to 0x110000 and fails.
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        // Fewer bytes are left than the lead byte announces.
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

// Walks the text once: pos_ only moves forward. Because validText checks the whole text before
// anything else, later steps may treat it as plain bytes.
class Reader {
public:
    Reader(std::string_view text, XmlHandler& handler) : text_(text), handler_(handler) {}

    bool read() {
        // A UTF-8 byte order mark is skipped and takes no part in the checks.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
        if (!validText(text_.substr(pos_)))
            return false;
        // The declaration is recognised only at the very start, after any byte order mark, and
        // only with a blank after "<?xml". "<?xml?>" falls to skipPi, which refuses the target
        // "xml".
        if (startsWith("<?xml") && pos_ + 5 < text_.size() && isSpace(text_[pos_ + 5]) && !readDeclaration())
            return false;
        bool rootSeen = false;
        while (true) {
            skipSpace();
            // A document with no root element, such as one of only comments and blanks, fails.
            if (atEnd())
                return rootSeen;
            if (startsWith("<!--")) {
                if (!skipComment())
                    return false;
            } else if (startsWith("<?")) {
                if (!skipPi())
                    return false;
            } else if (startsWith("<!")) {
                return false; // DOCTYPE and the rest of the DTD world
            } else if (startsWith("<") && !rootSeen) {
                if (!readElementTree())
                    return false;
                rootSeen = true;
            } else {
                return false; // text, or a second root
            }
        }
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    bool startsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    void skipSpace() {
        while (!atEnd() && isSpace(text_[pos_]))
            ++pos_;
    }

    bool readName(std::string& name) {
        if (atEnd() || !isNameStart(static_cast<unsigned char>(text_[pos_])))
            return false;
        const size_t start = pos_;
        while (!atEnd() && isNameChar(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        // The name runs to the first byte that cannot continue one; readName is false when the
        // first byte cannot start one.
        name.assign(text_.substr(start, pos_ - start));
        return true;
    }

    // The first "--" after the opening must begin "-->": "<!-- a -- b -->" fails, as does a
    // comment with no end.
    bool skipComment() {
        pos_ += 4;
        const size_t end = text_.find("--", pos_);
        if (end == std::string_view::npos || end + 2 >= text_.size() || text_[end + 2] != '>')
            return false; // unterminated, or "--" inside a comment
        pos_ = end + 3;
        return true;
    }

    // <?xml version="1.x" [encoding="..."] [standalone="yes|no"]?>, in that
    // order. The text is read as UTF-8 whatever it claims, so only UTF-8
    // (or its subset ASCII) may be declared.
    bool readDeclaration() {
        // Pseudo-attributes must follow the order of names, and next only moves forward, so a
        // repeat or a misplaced one fails. Example: "encoding" first sets next to 1 with no
        // version seen and fails. A second "version" scans past the end of names, leaves next at 3
        // and fails.
        pos_ += 5;
        static const char* const names[] = {"version", "encoding", "standalone"};
        int next = 0;
        bool sawVersion = false;
        while (true) {
            const size_t before = pos_;
            skipSpace();
            if (startsWith("?>")) {
                pos_ += 2;
                return sawVersion;
            }
            // Each pseudo-attribute needs a blank before it.
            if (pos_ == before)
                return false;
            std::string name, value;
            if (!readName(name))
                return false;
            while (next < 3 && name != names[next])
                ++next;
            if (next == 3 || (next > 0 && !sawVersion))
                return false;
            skipSpace();
            if (atEnd() || text_[pos_] != '=')
                return false;
            ++pos_;
            skipSpace();
            if (atEnd() || (text_[pos_] != '"' && text_[pos_] != '\''))
                return false;
            const char quote = text_[pos_++];
            // The value ends at the next matching quote; no references are read in the
            // declaration.
            const size_t end = text_.find(quote, pos_);
            if (end == std::string_view::npos)
                return false;
            value.assign(text_.substr(pos_, end - pos_));
            pos_ = end + 1;
            std::string lower;
            for (char c : value)
                lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (next == 0) {
                // Needs "1." followed by at least one digit: "1.0" and "1.10" pass, while "1." and
                // "2.0" fail.
                if (value.size() < 3 || value.compare(0, 2, "1.") != 0 ||
                    value.find_first_not_of("0123456789", 2) != std::string::npos)
                    return false;
                sawVersion = true;
            } else if (next == 1) {
                // The encoding name is compared in lower case; standalone is compared exactly.
                if (lower != "utf-8" && lower != "us-ascii")
                    return false;
            } else if (value != "yes" && value != "no") {
                return false;
            }
            ++next;
        }
    }

    // Processing instructions; "xml" is reserved for the declaration at the
    // very start.
    bool skipPi() {
        // After the target comes either "?>" at once or a blank: "<?a?>" passes and "<?a!?>"
        // fails. The target "xml" is refused whatever the case of its letters.
        pos_ += 2;
        std::string target;
        if (!readName(target))
            return false;
        std::string lower;
        for (char c : target)
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower == "xml")
            return false;
        const size_t end = text_.find("?>", pos_);
        if (end == std::string_view::npos || (end > pos_ && !isSpace(text_[pos_])))
            return false;
        pos_ = end + 2;
        return true;
    }

    // An entity or character reference after '&'; appends its text.
    bool readReference(std::string& out) {
        // The reference name up to ';' may be at most 10 bytes. Only a lower-case 'x' marks hex:
        // "&#x41;" gives "A", while "&#X41;" fails. Control, surrogate and non-character values
        // are refused as in validText.
        ++pos_;
        const size_t end = text_.find(';', pos_);
        if (end == std::string_view::npos || end - pos_ > 10)
            return false;
        const std::string_view ref = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (ref == "amp") out += '&';
        else if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            uint32_t cp = 0;
            for (char c : digits) {
                uint32_t d;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                else return false;
                // cp is at most 0x10FFFF before each step, so cp * 16 + 15 stays far below 2^32
                // and cannot wrap.
                cp = cp * (hex ? 16 : 10) + d;
                if (cp > 0x10FFFF)
                    return false;
            }
            if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || (cp >= 0xD800 && cp <= 0xDFFF) ||
                cp == 0xFFFE || cp == 0xFFFF)
                return false;
            appendUtf8(out, cp);
        } else {
            return false; // no entity is declared
        }
        return true;
    }

    // Each blank becomes one space, and a CR LF pair becomes one space. Text from a reference is
    // kept as it is, so "&#10;" stays a line feed. A '<' fails the read.
    bool readAttributeValue(std::string& value) {
        if (atEnd() || (text_[pos_] != '"' && text_[pos_] != '\''))
            return false;
        const char quote = text_[pos_++];
        while (!atEnd() && text_[pos_] != quote) {
            const char c = text_[pos_];
            if (c == '<')
                return false;
            if (c == '&') {
                if (!readReference(value))
                    return false;
                continue;
            }
            if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
                ++pos_; // a line end is one blank
            value += isSpace(c) ? ' ' : c;
            ++pos_;
        }
        if (atEnd())
            return false;
        ++pos_;
        return true;
    }

    // A start tag after '<'; selfClosing tells whether it ended with "/>".
    bool readStartTag(std::string& name, bool& selfClosing) {
        // The handler sees the element only after the whole tag has been read. A linear scan
        // rejects duplicate attribute names, and a false answer from the handler fails the read.
        ++pos_;
        if (!readName(name))
            return false;
        XmlAttributes attributes;
        while (true) {
            const size_t before = pos_;
            skipSpace();
            if (atEnd())
                return false;
            if (startsWith("/>") || startsWith(">")) {
                selfClosing = text_[pos_] == '/';
                pos_ += selfClosing ? 2 : 1;
                break;
            }
            // Example: <a b="1"c="2"> fails here.
            if (pos_ == before)
                return false; // attributes are separated by blanks
            std::string attribute, value;
            if (!readName(attribute))
                return false;
            skipSpace();
            if (atEnd() || text_[pos_] != '=')
                return false;
            ++pos_;
            skipSpace();
            if (!readAttributeValue(value))
                return false;
            for (const auto& existing : attributes)
                if (existing.first == attribute)
                    return false;
            attributes.emplace_back(std::move(attribute), std::move(value));
        }
        return handler_.startElement(name, attributes);
    }

    // The stack of open names replaces recursion. Text between tags is stepped over byte by byte,
    // but references in it are still checked and "]]>" is refused. Each end tag must match the
    // innermost open name, and a self-closing tag yields a start followed at once by an end.
    bool readElementTree() {
        std::vector<std::string> open;
        std::string name;
        bool selfClosing = false;
        if (!readStartTag(name, selfClosing))
            return false;
        if (selfClosing) {
            handler_.endElement();
            return true;
        }
        open.push_back(std::move(name));
        std::string ignored;
        while (!open.empty()) {
            if (atEnd())
                return false;
            const char c = text_[pos_];
            if (c == '&') {
                ignored.clear();
                if (!readReference(ignored))
                    return false;
            } else if (c != '<') {
                // The sequence "]]>" may not appear in text outside CDATA.
                if (c == '>' && pos_ >= 2 && text_.substr(pos_ - 2, 2) == "]]")
                    return false;
                ++pos_;
            } else if (startsWith("</")) {
                pos_ += 2;
                std::string end;
                if (!readName(end) || end != open.back())
                    return false;
                skipSpace();
                if (atEnd() || text_[pos_] != '>')
                    return false;
                ++pos_;
                open.pop_back();
                // The end event comes only after the end tag has been fully checked.
                handler_.endElement();
            } else if (startsWith("<!--")) {
                if (!skipComment())
                    return false;
            } else if (startsWith("<![CDATA[")) {
                // The CDATA content gets no check beyond the earlier UTF-8 pass; the search starts
                // after the nine-byte opening.
                const size_t end = text_.find("]]>", pos_ + 9);
                if (end == std::string_view::npos)
                    return false;
                pos_ = end + 3;
            } else if (startsWith("<?")) {
                if (!skipPi())
                    return false;
            } else if (startsWith("<!")) {
                return false;
            } else {
                if (!readStartTag(name, selfClosing))
                    return false;
                if (selfClosing)
                    handler_.endElement();
                else
                    open.push_back(std::move(name));
            }
        }
        return true;
    }

    std::string_view text_;
    XmlHandler& handler_;
    size_t pos_ {0};
};

} // namespace

// Null or empty input fails before any reading.
bool readXmlSimple(const char* data, size_t size, XmlHandler& handler) {
    if (!data || size == 0)
        return false;
    return Reader(std::string_view(data, size), handler).read();
}

} // namespace VSTGUI
