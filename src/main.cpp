// Entry point of Tolvane: makes the one application object, runs it, and ends
// with its exit code.

#include "game/screens/MyGameApp.h"
#include "shell/CommandLine.h"

int main(int argc, char** argv)
{
    auto* app = new MyGameApp();
    app->SetCommandLine(CommandLineTextFromArguments(argc, argv));
    app->Init();
    app->Start();
    const int code = app->GetExitCode();
    delete app;
    return code;
}
