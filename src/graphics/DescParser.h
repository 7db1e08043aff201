#pragma once
// The font descriptor command language: commands ended by ';', '#' comment lines,
// words, quoted strings and parenthesised lists, and named values (defines). The
// concrete parser (FontData) handles the commands; this class splits them and converts
// parameters, recording every failure as the parser's error text.

#include "resources/EncodingParser.h"

#include <map>
#include <string>
#include <vector>

class DataElement {
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement() = default;
    virtual DataElement* Duplicate() const = 0;  // a deep copy

    bool mIsList;
};

class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(std::wstring text) : DataElement(false), mString(std::move(text)) {}
    DataElement* Duplicate() const override { return new SingleDataElement(mString); }

    std::wstring mString;  // as written, escapes removed, quotes kept
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    ~ListDataElement() override;
    DataElement* Duplicate() const override { return new ListDataElement(*this); }
    void Clear();

    std::vector<DataElement*> mElementVector;  // owned
};

// A word as written, or a list as "(a, b, ...)".
std::wstring DataElementToString(const DataElement* e);
// 'abc' -> abc and 'it''s' -> it's; a word without a leading quote is returned as is.
std::wstring UnquoteString(const std::wstring& s);
// Numbers and quoted strings, which are never define names.
bool IsImmediateValue(const std::wstring& s);

class DescParser : public EncodingParser {
public:
    enum { CMDSEP_SEMICOLON = 1, CMDSEP_NO_INDENT = 2 };
    // Lists nest at most this deep, and one value holds at most kMaxElements items in all,
    // so that a hostile file cannot exhaust the stack or memory.
    static constexpr int kMaxListDepth = 32;
    static constexpr std::size_t kMaxElements = 1u << 16;

    DescParser();
    ~DescParser() override;

    bool LoadDescriptor(const std::string& fileName);
    bool ParseCommand(const std::wstring& text);
    bool ParseToList(const std::wstring& text, ListDataElement* list, bool expectListEnd, int* position);

    virtual DataElement* FindDefine(const std::wstring& name);
    virtual bool HandleCommand(ListDataElement& words) = 0;

    bool Dereference(ListDataElement* source, ListDataElement* dest);
    bool DataToString(DataElement* e, std::wstring& out);
    bool DataToStringVector(DataElement* e, std::vector<std::wstring>& out);
    bool DataToList(DataElement* e, ListDataElement* out);
    bool DataToIntVector(DataElement* e, std::vector<int>& out);
    bool DataToDoubleVector(DataElement* e, std::vector<double>& out);

    int mCmdSepFlags = CMDSEP_SEMICOLON;
    std::wstring mCurrentCommand;
    std::map<std::wstring, DataElement*> mDefineMap;  // values owned

protected:
    // Replaces (and frees) any define of the upper-cased name.
    void SetDefine(const std::wstring& name, DataElement* value);

private:
    bool ParseList(const std::wstring& text, ListDataElement* list, bool expectListEnd, int& position, int depth);
    bool DereferenceInto(ListDataElement* source, ListDataElement* dest, std::size_t& budget, int depth);
};
