/*
 * Splits a character stream into start tags, end tags, text and instructions, one per
 * ReadNextElement call. The type of the item being built doubles as the state of the scanner and
 * decides what the next character means. Between calls mSection keeps the path of open elements,
 * joined by '/', against which end tags are checked. Characters pushed back with PutChar carry
 * work over to the next call: the '<' that ended a text, or the end tag made up for a self-closing
 * element.
 */
#include "resources/XMLParser.h"

#include "base/StringUtils.h"

#include <cwctype>

// A repeated name keeps its place in the list and takes the new value; the result tells whether
// the name was new.
bool XMLAttributes::Set(const std::wstring& name, const std::wstring& value)
{
    for (Pair& p : mPairs) {
        if (p.first == name) {
            p.second = value;
            return false;
        }
    }
    mPairs.emplace_back(name, value);
    return true;
}

const std::wstring* XMLAttributes::Find(const std::wstring& name) const
{
    for (const Pair& p : mPairs)
        if (p.first == name)
            return &p.second;
    return nullptr;
}

XMLParser::XMLParser() = default;
XMLParser::~XMLParser() = default;

// The path must go too, or the next document would start inside the elements left open by the last
// one.
void XMLParser::Reset()
{
    EncodingParser::Reset();
    mSection.clear();
}

bool XMLParser::AddAttribute(XMLElement& item, const std::wstring& name, const std::wstring& value)
{
    return item.mAttributes.Set(name, value);
}

namespace {

bool EndsWith(const std::wstring& s, const wchar_t* tail)
{
    size_t n = std::char_traits<wchar_t>::length(tail);
    // The size test comes first because size() - n would wrap around for a string shorter than the
    // tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

bool XMLParser::ReadNextElement(XMLElement& item)
{
    std::wstring attrName, attrValue, committedName;
    // quoteClosed marks that a quoted value has ended since the last '='. It lets an empty value
    // count as complete: in a="" b="1" the b then starts a new name instead of becoming the value
    // of a.
    bool inQuotes = false, quoteClosed = false, pendingSpace = false, inAttributes = false, afterEquals = false;

    auto resetItem = [&] {
        item.mType = XMLElement::TYPE_NONE;
        // Taken before the element changes the path: a start tag gets its parent's path, an end
        // tag a path that still includes the element itself.
        item.mSection = mSection;
        item.mValue.clear();
        item.mInstruction.clear();
        item.mAttributes.clear();
        attrName.clear();
        attrValue.clear();
        committedName.clear();
        inQuotes = quoteClosed = pendingSpace = inAttributes = afterEquals = false;
    };
    auto commitAttribute = [&] {
        AddAttribute(item, DecodeXmlEntities(attrName), DecodeXmlEntities(attrValue));
        attrName.clear();
        attrValue.clear();
    };
    auto content = [&](wchar_t c) {
        switch (item.mType) {
        case XMLElement::TYPE_NONE:
            item.mType = XMLElement::TYPE_TEXT;
            [[fallthrough]];
        case XMLElement::TYPE_END:
        case XMLElement::TYPE_TEXT:
            // A run of white space becomes one space, written when the next character arrives, so
            // trailing space is dropped: "a \n b " reads as "a b".
            if (pendingSpace) {
                item.mValue += L' ';
                pendingSpace = false;
            }
            item.mValue += c;
            break;
        case XMLElement::TYPE_START:
            if (pendingSpace) {
                if (!inAttributes) {
                    inAttributes = true;
                    afterEquals = false;
                } else if (!afterEquals && c == L'=') {
                    // white space before '='
                } else if (afterEquals && attrValue.empty() && !quoteClosed) {
                    // white space between '=' and the value
                } else {
                    // A new name begins, so the attribute before it is complete; one without '='
                    // is stored with an empty value.
                    commitAttribute();
                    afterEquals = false;
                }
                pendingSpace = false;
            }
            if (!inAttributes) {
                item.mValue += c;
            } else if (c == L'=') {
                afterEquals = true;
                quoteClosed = false;
            } else if (afterEquals) {
                attrValue += c;
            } else {
                attrName += c;
            }
            break;
        default:
            break;
        }
    };

    resetItem();
    for (;;) {
        wchar_t c = 0;
        if (!ReadChar(c)) {
            // White space leaves the type at TYPE_NONE, so a final newline after the last tag
            // still ends without an error.
            if (item.mType != XMLElement::TYPE_NONE)
                SetError(L"Unexpected End of File");
            return false;
        }

        bool finished = false;
        // Comments and instructions are handled before quotes and angle brackets, which are plain
        // characters inside them.
        if (item.mType == XMLElement::TYPE_COMMENT) {
            item.mInstruction += c;
            if (c == L'>' && EndsWith(item.mInstruction, L"-->")) {
                item.mInstruction.resize(item.mInstruction.size() - 3);
                finished = true;
            }
        } else if (item.mType == XMLElement::TYPE_INSTRUCTION) {
            // The first white space switches the target for good: <?xml version="1.0"?> gives the
            // value "xml" and the instruction text version="1.0" with its leading space.
            std::wstring& target = (item.mInstruction.empty() && !std::iswspace(static_cast<wint_t>(c)))
                                       ? item.mValue
                                       : item.mInstruction;
            target += c;
            if (c == L'>' && EndsWith(target, L"?>")) {
                target.resize(target.size() - 2);
                finished = true;
            }
        } else if (c == L'"') {
            inQuotes = !inQuotes;
            if (!inQuotes)
                quoteClosed = true;
            if (item.mType == XMLElement::TYPE_NONE || item.mType == XMLElement::TYPE_TEXT)
                content(c);
        } else if (inQuotes) {
            content(c);
        } else if (c == L'<') {
            if (item.mType == XMLElement::TYPE_TEXT) {
                PutChar(c);
                finished = true;
            } else if (item.mType == XMLElement::TYPE_NONE) {
                item.mType = XMLElement::TYPE_START;
            } else {
                SetError(L"Unexpected '<'");
                return false;
            }
        } else if (c == L'>') {
            if (item.mType == XMLElement::TYPE_START) {
                bool selfClosing = false;
                // The slash lands in different places: <a b="1" /> leaves it as an attribute name
                // of its own, <a b="1"/> glues it to the value as "1/", and <a/> to the tag name
                // as "a/".
                if (attrName == L"/") {
                    selfClosing = true;
                } else {
                    if (!attrName.empty()) {
                        committedName = DecodeXmlEntities(attrName);
                        commitAttribute();
                    }
                    if (!committedName.empty()) {
                        const std::wstring* stored = item.mAttributes.Find(committedName);
                        if (stored && EndsWith(*stored, L"/")) {
                            item.mAttributes.Set(committedName, stored->substr(0, stored->size() - 1));
                            selfClosing = true;
                        }
                    } else if (EndsWith(item.mValue, L"/")) {
                        item.mValue.pop_back();
                        selfClosing = true;
                    }
                }
                if (selfClosing) {
                    std::wstring closing = L"</" + item.mValue + L">";
                    // Pushed back last character first, so that it reads forwards. The next call
                    // returns it as an ordinary end tag, which gives handlers a matching end and
                    // takes the name off the path again.
                    for (auto it = closing.rbegin(); it != closing.rend(); ++it)
                        PutChar(*it);
                }
                if (!mSection.empty())
                    mSection += L'/';
                mSection += item.mValue;
                finished = true;
            } else if (item.mType == XMLElement::TYPE_END) {
                if (mSection.empty()) {
                    SetError(L"Unexpected End");
                    return false;
                }
                // With the path "a/b" the open element is "b" and the path shrinks to "a"; without
                // a slash it becomes empty. Both names are compared before entities are decoded.
                size_t slash = mSection.rfind(L'/');
                std::wstring open = slash == std::wstring::npos ? mSection : mSection.substr(slash + 1);
                if (open != item.mValue) {
                    SetError(L"End '" + item.mValue + L"' Doesn't Match Start '" + open + L"'");
                    return false;
                }
                mSection.resize(slash == std::wstring::npos ? 0 : slash);
                finished = true;
            } else {
                SetError(L"Unexpected '>'");
                return false;
            }
        } else if (c == L'/' && item.mType == XMLElement::TYPE_START && item.mValue.empty()) {
            item.mType = XMLElement::TYPE_END;
        } else if (c == L'?' && item.mType == XMLElement::TYPE_START && item.mValue.empty()) {
            item.mType = XMLElement::TYPE_INSTRUCTION;
        } else if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r') {
            // White space before the first character of a value is ignored.
            if (!item.mValue.empty())
                pendingSpace = true;
            if (item.mType == XMLElement::TYPE_START && item.mValue == L"!--")
                item.mType = XMLElement::TYPE_COMMENT;
        } else if (c < 0x20) {
            SetError(L"Illegal Character");
            return false;
        } else {
            content(c);
        }

        if (finished) {
            // Decoded after scanning, so that &lt; in a text cannot be taken for the start of a
            // tag.
            item.mValue = DecodeXmlEntities(item.mValue);
            if (item.mType == XMLElement::TYPE_COMMENT) {
                // A comment is not returned; scanning goes on in the same call with a fresh item.
                resetItem();
                continue;
            }
            return true;
        }
    }
}
