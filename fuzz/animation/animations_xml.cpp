// The script set: the input is animations.xml and the files it may include, split at
// lines "@@ name" (the text before the first such line is animations.xml). Every
// definition then plays in an AnimationWidget on a widget manager without an
// application for 20 frame steps, with injected clicks and one draw, and all is
// destroyed again. The step budget is lowered and the widget count capped, so a
// script that multiplies itself stays bounded.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "animation/Animation.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/Parser.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kFrames = 20;
constexpr size_t kMaxDefinitions = 64;
constexpr size_t kMaxWidgets = 4000;

size_t CountWidgets(const WidgetContainer* container)
{
    size_t count = container->mWidgets.size();
    for (const Widget* child : container->mWidgets)
        count += CountWidgets(child);
    return count;
}

// Only plain names: the input's files stay inside their folder.
std::string SafeName(std::string name)
{
    for (char& c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '/'))
            c = '_';
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
        return "unnamed.xml";
    return name;
}

void WriteInputFiles(const std::filesystem::path& folder, const std::string& input)
{
    std::string name = "animations.xml";
    size_t at = 0;
    while (at <= input.size()) {
        size_t next = input.find("\n@@ ", at == 0 ? 0 : at);
        std::string body = input.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const std::filesystem::path path = folder / SafeName(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << body;
        if (next == std::string::npos)
            break;
        size_t lineEnd = input.find('\n', next + 4);
        name = input.substr(next + 4, lineEnd == std::string::npos ? std::string::npos : lineEnd - next - 4);
        at = lineEnd == std::string::npos ? input.size() + 1 : lineEnd + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    static const fs::path folder = fs::temp_directory_path() / ("tolvane-fuzz-scripts-" + std::to_string(::getpid()));
    SetParserErrorHandler([](const std::wstring&) {});
    SetScriptStepBudget(2000);
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteInputFiles(folder, std::string(reinterpret_cast<const char*>(data), size));
    gAnimationDefinitionMap().Clear();
    {
        AnimationStats stats(false, folder.string() + "/", "animations.xml");
    }
    {
        WidgetManager manager;
        {
            WidgetPassScope pass;
            std::vector<std::wstring> names = gAnimationDefinitionMap().Names();
            if (names.size() > kMaxDefinitions)
                names.resize(kMaxDefinitions);
            for (const std::wstring& name : names)
                manager.AddWidget(new AnimationWidget(name, 10, 10, true));
        }
        for (int frame = 0; frame < kFrames && CountWidgets(&manager) < kMaxWidgets; ++frame) {
            manager.UpdateWidgets();
            manager.UpdateWidgetsFrame(1.0f);
            if (frame % 6 == 2) {
                manager.MouseMove(12, 12);
                manager.MouseDown(12, 12, 1);
                manager.MouseUp(12, 12, 1);
            }
        }
        Image target;
        target.Create(32, 32);
        {
            WidgetPassScope pass;
            Graphics g(&target);
            manager.DrawWidgetsTo(&g);
        }
        WidgetPassScope pass;
        for (Widget* widget : std::vector<Widget*>(manager.mWidgets.begin(), manager.mWidgets.end()))
            manager.RemoveWidget(widget);
    }
    gAnimationDefinitionMap().Clear();
    SetScriptStepBudget(0);
    fs::remove_all(folder);
    return 0;
}
