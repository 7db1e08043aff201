/*
 * Converts between cells and screen pixels through a shared matrix and its stored inverse.
 * LoadTransform sets both together, so it has to run before either direction gives the level's
 * real mapping.
 */
#include <cstdint>

#include "game/world/Grid.h"
#include "game/world/TruncateToInt.h"
#include "resources/Constants.h"

Matrix4x4& gGridMatrix()
{
    static Matrix4x4 matrix = [] {
        Matrix4x4 m;
        m.SetIdentity();
        return m;
    }();
    return matrix;
}

Matrix4x4& gInverseGridMatrix()
{
    static Matrix4x4 matrix = [] {
        Matrix4x4 m;
        for (float& value : m.mData)
            value = 0.0f;
        return m;
    }();
    return matrix;
}

void Grid::LoadTransform()
{
    Matrix4x4& m = gGridMatrix();
    m.SetIdentity();
    m.At(0, 0) = gRealConstantMap().Get(L"grid_xx");
    m.At(0, 1) = gRealConstantMap().Get(L"grid_xy");
    m.At(0, 3) = gRealConstantMap().Get(L"grid_x");
    m.At(1, 0) = gRealConstantMap().Get(L"grid_yx");
    m.At(1, 1) = gRealConstantMap().Get(L"grid_yy");
    m.At(1, 3) = gRealConstantMap().Get(L"grid_y");
    m.Inverse(gInverseGridMatrix());
}

Point GridToScreen(int x, int y)
{
    float sx = 0, sy = 0, sz = 0;
    gGridMatrix().TransformPoint(float(x), float(y), 0.0f, sx, sy, sz);
    return Point(TruncateToInt(sx), TruncateToInt(sy));
}

GridPoint ScreenToGrid(float x, float y)
{
    float gx = 0, gy = 0, gz = 0;
    gInverseGridMatrix().TransformPoint(x, y, 0.0f, gx, gy, gz);
    // Tested before rounding, so -0.3 counts as outside although it would round to 0.
    if (gx < 0 || gy < 0)
        return GridPoint{-1, -1};
    return GridPoint{TruncateToInt(gx + 0.5f), TruncateToInt(gy + 0.5f)};
}

int MakeDrawOrderKey(int x, int y, bool isCell)
{
    if (isCell) {
        const Point screen = GridToScreen(x, y);
        x = screen.mX;
        y = screen.mY;
    }
    // One pixel of y outweighs any x difference below 10000: screen point (50, 3) gives 30050 and
    // (900, 2) gives 20900. The sum is formed in 64 bits so the multiplication cannot overflow an
    // int.
    return TruncateToInt(double(int64_t(y) * 10000 + int64_t(x)));
}
