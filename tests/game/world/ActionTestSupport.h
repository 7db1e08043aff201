#pragma once
// Action tests: actions made and added as the toolbar does, inside one widget pass (so a
// refused action is gone when it returns), and the log's lines without their stamps.

#include <string>
#include <vector>

#include "game/world/Action.h"
#include "support/TempFolder.h"
#include "widgets/WidgetApp.h"

namespace worldtest {

template <typename A>
A* LaunchInPass(A* action, const std::wstring& name)
{
    WidgetPassScope pass;
    LaunchAction(action, name);
    return action;
}

// The lines of the log file, decoded from UTF-16LE (ASCII only), without their stamps.
inline std::vector<std::string> LogTexts(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    std::vector<std::string> lines(1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char c = bytes[i];
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    lines.pop_back();
    for (std::string& line : lines)
        if (line.size() > 20 && line[0] == '[')
            line = line.substr(20);
    return lines;
}

}  // namespace worldtest
