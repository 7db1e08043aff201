#pragma once
// base/: the services every layer uses, on nothing but the platform layer and the standard library.
// The settings values that the lower layers write or read (the data version, the
// renderer's last device failure) before or without the application object.
// The application object implements it over the registry stand-in and installs
// itself; while none is installed, reads fail and writes report false.

#include <string>

class SettingsAccess {
public:
    virtual ~SettingsAccess() = default;
    // A name with '\' names a value of a subkey ("Test3D\RuntimeError").
    virtual bool ReadInteger(const std::string& name, int& value) = 0;
    virtual bool WriteInteger(const std::string& name, int value) = 0;
    virtual bool WriteString(const std::string& name, const std::string& value) = 0;
};

SettingsAccess* GetSettingsAccess();
void SetSettingsAccess(SettingsAccess* access);
