/*
 * Turns parser output into short strings that a test can compare in one step. RunXml writes the
 * bytes to a temporary file, reads items until there are no more and joins their DescribeItem
 * forms with spaces.
 */
#include "XmlTestUtil.h"

#include "support/TempFolder.h"

namespace restest {

std::wstring DescribeItem(const XMLElement& item)
{
    std::wstring out;
    switch (item.mType) {
    case XMLElement::TYPE_START: out = L"S:"; break;
    case XMLElement::TYPE_END: out = L"E:"; break;
    case XMLElement::TYPE_TEXT: out = L"T:"; break;
    case XMLElement::TYPE_INSTRUCTION: out = L"P:"; break;
    default: out = L"?:"; break;
    }
    out += item.mValue;
    if (item.mType == XMLElement::TYPE_INSTRUCTION)
        out += L"|" + item.mInstruction;
    // Without attributes the braces are left out, so a plain element reads as S:a.
    if (!item.mAttributes.empty()) {
        out += L"{";
        bool first = true;
        for (const auto& [name, value] : item.mAttributes) {
            out += (first ? L"" : L",") + name + L"=" + value;
            first = false;
        }
        out += L"}";
    }
    return out;
}

XmlRun RunXml(const std::string& bytes)
{
    TempFolder dir;
    WriteFileBytes(dir.File("t.xml"), bytes);
    XMLParser parser;
    XmlRun run;
    if (parser.OpenFile(dir.File("t.xml"))) {
        XMLElement item;
        while (parser.ReadNextElement(item))
            run.mItems += (run.mItems.empty() ? L"" : L" ") + DescribeItem(item);
    }
    // The loop ends the same way at the end of the file and on an error, so only this check tells
    // them apart.
    if (parser.HasFailed())
        run.mError = parser.GetErrorText();
    run.mLine = parser.GetCurrentLine();
    return run;
}

}  // namespace restest
