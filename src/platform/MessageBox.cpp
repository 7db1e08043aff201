/*
 * Shows message boxes and still gives an answer when no window can appear. A request goes to the
 * hook if one is set, else to SDL when a display seems available, and otherwise to stderr with a
 * default answer. ShowButtonBox takes the same SDL and stderr path with labels of the caller's
 * choice, but does not consult the hook.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <SDL.h>

namespace {

std::mutex gHookLock;
MessageBoxHook gHook;

bool EnvSet(const char* name)
{
    const char* value = std::getenv(name);
    // Any non-empty value counts as set, even "0".
    return value && value[0] != '\0';
}

MessageBoxResult DefaultAnswer(const MessageBoxRequest& request)
{
    // With nobody there to answer, Cancel keeps a caller that repeats on Retry from going round
    // forever.
    return request.mButtons == MessageBoxButtons::RetryCancel ? MessageBoxResult::Cancel
                                                              : MessageBoxResult::Ok;
}

Uint32 IconFlags(MessageBoxIcon icon)
{
    switch (icon) {
    case MessageBoxIcon::Error:
        return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::Warning:
        return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::Information:
        break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

void WriteToStderr(const MessageBoxRequest& request)
{
    std::fprintf(stderr, "[%s] %s\n", request.mCaption.c_str(), request.mText.c_str());
    std::fflush(stderr);
}

// Returns false when SDL could not show the box, leaving result as it was, so the caller can fall
// back to stderr.
bool ShowWithSdl(const MessageBoxRequest& request, MessageBoxResult& result)
{
    if (request.mButtons == MessageBoxButtons::Ok) {
        if (SDL_ShowSimpleMessageBox(IconFlags(request.mIcon), request.mCaption.c_str(),
                                     request.mText.c_str(), nullptr) != 0)
            return false;
        result = MessageBoxResult::Ok;
        return true;
    }
    // The button ids are the enum values themselves, so the pressed id can be compared with them
    // directly. Return picks Retry and Escape picks Cancel.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(MessageBoxResult::Retry), "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(MessageBoxResult::Cancel), "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = IconFlags(request.mIcon);
    data.title = request.mCaption.c_str();
    data.message = request.mText.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return false;
    // Closing the box without a button counts as Cancel.
    result = pressed == int(MessageBoxResult::Retry) ? MessageBoxResult::Retry : MessageBoxResult::Cancel;
    return true;
}

} // namespace

// Judges by the environment alone, without starting SDL. A display variable is only a hint, so
// showing the box can still fail afterwards.
bool CanShowMessageBoxes()
{
    if (EnvSet("TOLVANE_HEADLESS"))
        return false;
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"))
        if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
            return false;
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

MessageBoxResult ShowMessageBox(const MessageBoxRequest& request)
{
    MessageBoxHook hook;
    {
        // The hook is copied under the lock and called after it is released, so it may itself show
        // a box or replace the hook.
        std::lock_guard<std::mutex> lock(gHookLock);
        hook = gHook;
    }
    if (hook)
        return hook(request);
    MessageBoxResult result = DefaultAnswer(request);
    // SDL is tried only if a display seems present; when either check fails, the text goes to
    // stderr instead.
    if (CanShowMessageBoxes() && ShowWithSdl(request, result))
        return result;
    WriteToStderr(request);
    return DefaultAnswer(request);
}

MessageBoxResult ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxIcon icon,
                                MessageBoxButtons buttons)
{
    MessageBoxRequest request;
    request.mCaption = caption;
    request.mText = text;
    request.mIcon = icon;
    request.mButtons = buttons;
    return ShowMessageBox(request);
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> lock(gHookLock);
    gHook = std::move(hook);
}

// Returns the index of the pressed label, or -1 when the box was closed without a button or could
// not be shown. With the labels "Quit" and "Copy", pressing the second gives 1.
int ShowButtonBox(const std::string& caption, const std::string& text, const std::vector<std::string>& labels)
{
    if (CanShowMessageBoxes() && !labels.empty()) {
        std::vector<SDL_MessageBoxButtonData> buttons;
        // The index serves as the button id, and only the first button reacts to Return. The text
        // pointers belong to labels, which must stay unchanged until the box closes.
        for (size_t i = 0; i < labels.size(); ++i)
            buttons.push_back({i == 0 ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u, int(i), labels[i].c_str()});
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_ERROR;
        data.title = caption.c_str();
        data.message = text.c_str();
        data.numbuttons = int(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) == 0)
            return pressed;
    }
    // Reached with no display, no labels or an SDL failure. Only caption and text are written; the
    // labels are not.
    MessageBoxRequest request;
    request.mCaption = caption;
    request.mText = text;
    WriteToStderr(request);
    return -1;
}
