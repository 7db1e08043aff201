#pragma once
// What the dialog registry of the application asks of a widget filed as a dialog:
// every screen and dialog (Menu) answers it. A widget without it is not modal.

class Dialog {
public:
    virtual ~Dialog() = default;
    // A modal dialog blocks the widgets below it while it is filed.
    virtual bool IsModal() = 0;
    // Called once the registry has added the widget.
    virtual void ShownAsDialog() = 0;
};
