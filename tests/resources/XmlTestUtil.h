#pragma once
// Runs the XML parser over bytes written to a file and describes what came out,
// one compact line per item: "S:name{a=1,b=2}", "E:name", "T:text", "P:target|rest".

#include "resources/XMLParser.h"

#include <string>

namespace restest {

struct XmlRun {
    std::wstring mItems;   // items joined by " "
    std::wstring mError;   // empty when none
    int mLine = 0;
};

std::wstring DescribeItem(const XMLElement& item);
XmlRun RunXml(const std::string& bytes);

}  // namespace restest
