/*
 * Pulls elements from an XMLParser one at a time into mElement and passes each to the handler for
 * its type. The attribute getters read that same mElement, so inside a handler they describe the
 * current element, and the next read overwrites it. Failure is tested twice: before the loop for a
 * file that did not open, after it for a syntax error, which goes to the process-wide error
 * handler or the message box.
 */
#include "resources/Parser.h"

#include "platform/MessageBox.h"
#include "base/StringUtils.h"

#include <atomic>

namespace {

std::atomic<ParserErrorHandler> gParserErrorHandler{nullptr};

}  // namespace

void SetParserErrorHandler(ParserErrorHandler handler)
{
    gParserErrorHandler.store(handler);
}

ParserErrorHandler GetParserErrorHandler()
{
    return gParserErrorHandler.load();
}

void ShowParserError(const std::wstring& message)
{
    // Loaded once into a local, so a handler reset to null by another thread between the test and
    // the call cannot lead to a null call.
    if (ParserErrorHandler handler = gParserErrorHandler.load()) {
        handler(message);
        return;
    }
    ShowMessageBox("FATAL ERROR", WideToUtf8(message), MessageBoxIcon::Error);
}

Parser::Parser() = default;
Parser::~Parser() = default;

void Parser::Load(const std::string& name)
{
    LoadFile("properties/" + name);
}

void Parser::LoadFile(const std::string& path)
{
    XMLParser parser;
    parser.OpenFile(path);
    ParseElements(parser);
}

void Parser::ParseElements(XMLParser& parser)
{
    if (parser.HasFailed())
        return;  // the file did not open: skipped without a message
    // False both at the end of the input and on an error, hence the HasFailed test below. Elements
    // before an error have already been handled by then.
    while (parser.ReadNextElement(mElement)) {
        switch (mElement.mType) {
        case XMLElement::TYPE_START: HandleElementStart(mElement.mValue); break;
        case XMLElement::TYPE_END: HandleElementEnd(mElement.mValue); break;
        case XMLElement::TYPE_TEXT: HandleText(mElement.mValue); break;
        // Instructions such as <?xml ...?> arrive here and are passed over.
        default: break;
        }
    }
    if (!parser.HasFailed())
        return;
    std::wstring message = parser.GetErrorText();
    if (parser.GetCurrentLine() > 0)
        message += FormatString(L" on Line %d", parser.GetCurrentLine());
    if (!parser.GetFileName().empty())
        message += FormatString(L" in File '%s'", WidenString(parser.GetFileName()).c_str());
    ShowParserError(message);
}

void Parser::HandleElementStart(const std::wstring&) {}
void Parser::HandleElementEnd(const std::wstring&) {}
void Parser::HandleText(const std::wstring&) {}

const std::wstring& Parser::GetAttribute(const std::wstring& name) const
{
    // Static, because a reference to it is returned and must outlive the call.
    static const std::wstring kEmpty;
    const std::wstring* value = mElement.mAttributes.Find(name);
    return value ? *value : kEmpty;
}

bool Parser::HasAttribute(const std::wstring& name) const
{
    return mElement.mAttributes.Has(name);
}

int Parser::GetAttributeInt(const std::wstring& name) const
{
    int value = 0;
    ParseInt(GetAttribute(name), &value);
    return value;
}

int Parser::GetAttributeIntOrDefault(const std::wstring& name, int defaultValue) const
{
    return HasAttribute(name) ? GetAttributeInt(name) : defaultValue;
}

float Parser::GetAttributeFloat(const std::wstring& name) const
{
    double value = 0;
    ParseDouble(GetAttribute(name), &value);
    return static_cast<float>(value);
}

float Parser::GetAttributeFloatOrDefault(const std::wstring& name, float defaultValue) const
{
    return HasAttribute(name) ? GetAttributeFloat(name) : defaultValue;
}

bool Parser::GetAttributeBool(const std::wstring& name) const
{
    const std::wstring& value = GetAttribute(name);
    // The comparison is case-sensitive, so "True" gives false, as does an absent attribute, which
    // reads as empty.
    return value == L"true" || value == L"1";
}
