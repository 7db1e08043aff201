#pragma once
// Base of every XML data-file loader: runs an XMLParser over one file and hands
// each start tag, end tag and text to the overridable handlers, which read the
// current element's attributes through the typed getters. A syntax error is shown
// in the "FATAL ERROR" box with its line and file; a missing file is skipped.

#include "resources/XMLParser.h"
#include "base/StringUtils.h"  // ConvertToInt, ConvertToFloat for the loaders

#include <string>

class Parser {
public:
    Parser();
    virtual ~Parser();

    // LoadFile of "properties/" + name.
    void Load(const std::string& name);
    // Parses one file, looked up in the pack first, then on disk.
    void LoadFile(const std::string& path);
    void ParseElements(XMLParser& parser);

    virtual void HandleElementStart(const std::wstring& name);
    virtual void HandleElementEnd(const std::wstring& name);
    virtual void HandleText(const std::wstring& text);

    // The current element's value, or one shared empty string.
    const std::wstring& GetAttribute(const std::wstring& name) const;
    bool HasAttribute(const std::wstring& name) const;
    // ParseInt of the value whether or not it succeeds: 0 when absent or empty, "12px" gives 12.
    int GetAttributeInt(const std::wstring& name) const;
    // The default when absent; a present but empty value gives 0.
    int GetAttributeIntOrDefault(const std::wstring& name, int defaultValue) const;
    float GetAttributeFloat(const std::wstring& name) const;
    float GetAttributeFloatOrDefault(const std::wstring& name, float defaultValue) const;
    // True exactly for "true" and "1".
    bool GetAttributeBool(const std::wstring& name) const;

    XMLElement mElement;
};

// Where loaders report an XML error (text + " on Line %d" + " in File '%s'").
// The default shows it in the message box titled "FATAL ERROR"; the application
// may route it through its own error box. A null handler restores the default.
using ParserErrorHandler = void (*)(const std::wstring& message);
void SetParserErrorHandler(ParserErrorHandler handler);
ParserErrorHandler GetParserErrorHandler();
void ShowParserError(const std::wstring& message);
