#include "game/world/WorldImages.h"

#include <set>

#include "base/Log.h"
#include "resources/AssetIds.h"

Image* FindWorldImage(const std::wstring& name)
{
    Image* image = nullptr;
    if (gImageMap().Find(name, image) && image)
        return image;
    static std::set<std::wstring> logged;
    if (logged.insert(name).second)
        Log(L"No image named \"" + name + L"\"");
    return nullptr;
}
