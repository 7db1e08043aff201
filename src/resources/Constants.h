#pragma once
// The named tunables of "constants.xml": integers, reals and colours, and the ids
// of named sounds, voice clips and music tracks (stored as integers). Read on the
// loading thread and again by a developer code; entries are replaced, never removed.

#include "graphics/Color.h"  // a plain value type; only its inline members are used here
#include "resources/Parser.h"
#include "resources/Registry.h"

#include <string>

// Defined with the other framework globals (shell/FrameworkGlobals.cpp).
Registry<int>& gIntConstantMap();
Registry<float>& gRealConstantMap();
// A tag that constants.xml does not define reads as opaque white, which leaves a
// tinted image or text as it is.
Registry<Color>& gColorConstantMap();

class Constants : public Parser {
public:
    Constants();  // loads "constants.xml"

    void HandleElementStart(const std::wstring& name) override;

    static int GetInt(const std::wstring& tag);
    static float GetReal(const std::wstring& tag);
    static Color GetColor(const std::wstring& tag);
};
