/*
 * Shows a mark at a grid item while it has active workers, and their number on it from two
 * upwards. Each draw asks the owner for the count, so nobody has to tell the widget when it
 * changes; the owner must therefore outlive it.
 */
#include "base/StringUtils.h"
#include "game/world/Grid.h"
#include "game/world/GridItem.h"
#include "game/world/Worker.h"
#include "game/world/WorldImages.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/Constants.h"

WorkerIndicator::WorkerIndicator(GridItem* owner, int cellX, int cellY, int dx, int dy)
    : PassiveWidget(0, 0, FindWorldImage(L"WorkerMark"), false), mOwner(owner)
{
    mTextX = gIntConstantMap().Get(L"worker_mark_text_x");
    mTextY = gIntConstantMap().Get(L"worker_mark_text_y");
    // Subtracting the sprite's absolute origin makes the cell's screen position relative to the
    // sprite: a cell at x 300 under a sprite at x 250 gives 50, plus dx. Without a sprite the
    // screen position is used.
    const Point cell = GridToScreen(cellX, cellY);
    const FPoint sprite = owner->mSprite ? owner->mSprite->MapToAbsolute(0, 0) : FPoint(0, 0);
    Move(float(cell.mX) - sprite.mX + float(dx), float(cell.mY) - sprite.mY + float(dy));
}

void WorkerIndicator::Draw(Graphics* g)
{
    const int n = mOwner->CountActiveWorkers();
    if (n == 0)
        return;
    PassiveWidget::Draw(g);
    if (n < 2)
        return;
    auto font = gFontMap().find(L"bold2");
    if (font == gFontMap().end() || !font->second)
        return;
    g->SetFont(font->second);
    g->SetColor(Color(255, 255, 255, 255));
    g->WriteString(FormatString(L"%d", n), mWidth / 2 + mTextX, mHeight / 2 + mTextY, 0, 0);
}

void AddWorkerIndicator(GridItem* item, DynamicWidget* parent, int cellX, int cellY, const std::wstring& constantX,
                        const std::wstring& constantY)
{
    parent->AddWidget(new WorkerIndicator(item, cellX, cellY, gIntConstantMap().Get(constantX),
                                          gIntConstantMap().Get(constantY)));
}
