/*
 * Fills global tables of named constants from XML and answers lookups from them. Sounds, voices
 * and music are stored as the integer ids their names have at that moment, so the asset registries
 * must be filled before a Constants object is constructed.
 */
#include "resources/Constants.h"

#include "resources/AssetIds.h"

Constants::Constants()
{
    Load("constants.xml");
}

void Constants::HandleElementStart(const std::wstring& name)
{
    const std::wstring tag = GetAttribute(L"tag");
    if (name == L"int") {
        gIntConstantMap().Set(tag, GetAttributeInt(L"value"));
    } else if (name == L"real") {
        gRealConstantMap().Set(tag, GetAttributeFloat(L"value"));
    } else if (name == L"color") {
        Color color;
        color.mRed = GetAttributeInt(L"red");
        color.mGreen = GetAttributeInt(L"green");
        color.mBlue = GetAttributeInt(L"blue");
        // A colour without alpha is opaque.
        color.mAlpha = GetAttributeIntOrDefault(L"alpha", 255);
        gColorConstantMap().Set(tag, color);
    } else if (name == L"sound") {
        // Shares the integer table with plain ints, so GetInt returns the id and tags should
        // differ across these elements.
        gIntConstantMap().Set(tag, gSoundMap().Get(GetAttribute(L"value")));
    } else if (name == L"voice") {
        gIntConstantMap().Set(tag, gVoiceMap().Get(GetAttribute(L"value")));
    } else if (name == L"music") {
        gIntConstantMap().Set(tag, gMusicMap().Get(GetAttribute(L"value")));
    }
}

int Constants::GetInt(const std::wstring& tag)
{
    return gIntConstantMap().Get(tag);
}

float Constants::GetReal(const std::wstring& tag)
{
    return gRealConstantMap().Get(tag);
}

Color Constants::GetColor(const std::wstring& tag)
{
    return gColorConstantMap().Get(tag);
}
