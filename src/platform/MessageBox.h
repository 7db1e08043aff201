#pragma once
// Modal message boxes of the program (fatal errors, reports, retry questions).
//
// Honours: caption, text, an icon kind, OK or Retry/Cancel buttons, the pressed button.
// Shown through SDL when a display exists; with no display, or under TOLVANE_HEADLESS,
// the caption and text go to stderr and the box answers at once (OK, or Cancel for a
// Retry/Cancel box), so nothing ever blocks in tests or CI. Leaves out: owner windows,
// other button sets.

#include <functional>
#include <string>
#include <vector>

enum class MessageBoxIcon { Information, Warning, Error };
enum class MessageBoxButtons { Ok, RetryCancel };
// The values of the Windows button ids, which callers may store or compare.
enum class MessageBoxResult { Ok = 1, Cancel = 2, Retry = 4 };

struct MessageBoxRequest {
    std::string mCaption;
    std::string mText;
    MessageBoxIcon mIcon = MessageBoxIcon::Information;
    MessageBoxButtons mButtons = MessageBoxButtons::Ok;
};

// Texts are UTF-8.
MessageBoxResult ShowMessageBox(const MessageBoxRequest& request);
MessageBoxResult ShowMessageBox(const std::string& caption, const std::string& text,
                                MessageBoxIcon icon = MessageBoxIcon::Information,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok);

// A box with buttons of the given labels (the first is the default); the index of the
// pressed one, or -1 when it was closed or could not be shown (then the caption and
// text went to stderr). Not seen by the hook.
int ShowButtonBox(const std::string& caption, const std::string& text, const std::vector<std::string>& labels);

// A hook sees every box instead of the screen and stderr and gives the answer; an
// empty hook restores the normal behaviour. For tests.
using MessageBoxHook = std::function<MessageBoxResult(const MessageBoxRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);

// True when a display is there and TOLVANE_HEADLESS is not set.
bool CanShowMessageBoxes();
