/*
 * Looks up pictures in the global image map; the logging lookup builds on the silent one and
 * remembers reported names for the whole run.
 */
#include "game/world/WorldImages.h"

#include <set>

#include "base/Log.h"
#include "resources/AssetIds.h"

Image* FindOptionalWorldImage(const std::wstring& name)
{
    Image* image = nullptr;
    return gImageMap().Find(name, image) ? image : nullptr;
}

Image* FindWorldImage(const std::wstring& name)
{
    if (Image* image = FindOptionalWorldImage(name))
        return image;
    static std::set<std::wstring> logged;
    if (logged.insert(name).second)
        Log(L"No image named \"" + name + L"\"");
    return nullptr;
}
