#include "game/world/Signboard.h"

#include <algorithm>

#include "base/StringUtils.h"
#include "game/world/FoodStall.h"
#include "game/world/Grid.h"
#include "game/world/TruncateToInt.h"
#include "game/world/WorldImages.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Transform2D.h"
#include "resources/Constants.h"

namespace {

constexpr float kIconScale = 0.667f;

// Each good once, in the order first listed: an upgrade that makes two of a good a batch
// lists it twice, but its sign shows the one count.
std::vector<std::wstring> DistinctGoods(const std::vector<std::wstring>& goods)
{
    std::vector<std::wstring> distinct;
    for (const std::wstring& good : goods)
        if (std::find(distinct.begin(), distinct.end(), good) == distinct.end())
            distinct.push_back(good);
    return distinct;
}

}  // namespace

Signboard::Signboard(FoodStall* stall, const std::vector<std::wstring>& outputs)
    : DynamicWidget(0, 0, nullptr, 1.0f), mStall(stall), mGoods(DistinctGoods(outputs))
{
    const std::vector<std::wstring>& goods = mGoods;
    Image* sign = FindWorldImage(goods.size() > 1 ? L"signboard_wide" : L"signboard");
    if (sign) {
        SetImage(DuplicateImage(*sign));
        mOwnsImage = true;
    }
    // The sign stands at the cell before the stall, or between it and the next for more
    // goods; a third good does not push it further on, onto the stall beside.
    int sumX = 0;
    int sumY = 0;
    const int cells = std::min(int(goods.size()), 2);
    for (int i = 0; i < cells; ++i) {
        const Point p = GridToScreen(stall->mCellX + 2 + i, stall->mCellY + 2);
        sumX += p.mX;
        sumY += p.mY;
    }
    for (const std::wstring& good : goods)
        mGoodImages.push_back(FindWorldImage(good));
    const int n = std::max(cells, 1);
    MoveTo(float(sumX / n - mWidth / 2), float(sumY / n - mHeight + 18));
    mDepth = MakeDrawOrderKey(stall->mCellX + 2, stall->mCellY + 2, true);
    if (!mImage)
        return;
    Graphics painter(mImage);
    Transform2D scale;
    scale.Scale(kIconScale, kIconScale);
    float x, y, dx, dy;
    IconLayout(&x, &y, &dx, &dy);
    for (Image* icon : mGoodImages) {
        if (icon)
            painter.DrawImageTransformed(icon, scale, x - 2, y - 13);
        x += dx;
        y += dy;
    }
}

Signboard::~Signboard() = default;

void Signboard::IconLayout(float* x, float* y, float* dx, float* dy) const
{
    const float offsetX = float(gIntConstantMap().Get(L"signboard_dx"));
    const float offsetY = float(gIntConstantMap().Get(L"signboard_dy"));
    // The row of icons is centred on the sign: two goods start one offset before the
    // centre, three goods two offsets before it.
    const float before = float(std::max(int(mGoods.size()) - 1, 0));
    *x = float(mWidth / 2) - before * offsetX;
    *y = float(mHeight / 2) - before * offsetY;
    *dx = 2 * offsetX;
    *dy = 2 * offsetY;
}

void Signboard::Draw(Graphics* g)
{
    g->SetColor(Color(255, 255, 255, 255));
    DynamicWidget::Draw(g);
    Font* font = FindFont(L"bold2");
    if (!font)
        return;
    g->SetFont(font);
    g->SetColor(Color(255, 255, 255, 255));
    float x, y, dx, dy;
    IconLayout(&x, &y, &dx, &dy);
    for (const std::wstring& good : mGoods) {
        g->WriteString(FormatString(L"%d", mStall->OutputCount(good)), TruncateToInt(x - 2), TruncateToInt(y + 14), 0,
                       0);
        x += dx;
        y += dy;
    }
}
