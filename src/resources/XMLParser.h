#pragma once
// The XML pull parser of the data files: the program's own small subset of XML,
// returned one item (start tag, end tag, text, processing instruction) per call.
// Comments are dropped, self-closing tags give a start and an end tag, entities
// are decoded, text is trimmed with inner white space collapsed to one space.

#include "resources/EncodingParser.h"

#include <string>
#include <utility>
#include <vector>

// Attribute name/value pairs in document order; a repeated name keeps its place
// and takes the last value.
class XMLAttributes {
public:
    using Pair = std::pair<std::wstring, std::wstring>;
    using const_iterator = std::vector<Pair>::const_iterator;

    // True when the name was new.
    bool Set(const std::wstring& name, const std::wstring& value);
    // Null when absent.
    const std::wstring* Find(const std::wstring& name) const;
    bool Has(const std::wstring& name) const { return Find(name) != nullptr; }
    void clear() { mPairs.clear(); }
    bool empty() const { return mPairs.empty(); }
    size_t size() const { return mPairs.size(); }
    const_iterator begin() const { return mPairs.begin(); }
    const_iterator end() const { return mPairs.end(); }

private:
    std::vector<Pair> mPairs;
};

class XMLElement {
public:
    enum Type {
        TYPE_NONE = 0,
        TYPE_START = 1,
        TYPE_END = 2,
        TYPE_TEXT = 3,
        TYPE_INSTRUCTION = 4,
        TYPE_COMMENT = 5,  // only while reading; never returned
    };

    int mType = TYPE_NONE;
    std::wstring mSection;      // open elements around the item, joined by '/'
    std::wstring mValue;        // tag name, text, or instruction target
    std::wstring mInstruction;  // what follows an instruction's target, not decoded
    XMLAttributes mAttributes;
};

class XMLParser : public EncodingParser {
public:
    XMLParser();
    ~XMLParser() override;

    void Reset() override;
    // The next item; false at the clean end of the input and on every error
    // (HasFailed tells them apart).
    bool ReadNextElement(XMLElement& item);
    // True when the name was new; an existing name's value is replaced.
    bool AddAttribute(XMLElement& item, const std::wstring& name, const std::wstring& value);

protected:
    std::wstring mSection;
};
