/*
 * Describes a rectangle by one corner and a size, deriving the far edges by addition, and
 * intersects two of them in place.
 */
#pragma once

class Rectf
{
public:
    float x;
    float y;
    float width;
    float height;

    constexpr Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }

    // Compares exactly, without a tolerance, so a NaN field makes a rectangle unequal even to
    // itself.
    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "Rectf"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

/// Shrinks r to its overlap with other; rectangles that do not overlap leave a width or height of 0.
inline void IntersectRects(Rectf& r, const Rectf& other)
{
    // The far edges must be taken before r.x and r.y change, because they are computed from them.
    const float xMax = r.GetXMax() < other.GetXMax() ? r.GetXMax() : other.GetXMax();
    const float yMax = r.GetYMax() < other.GetYMax() ? r.GetYMax() : other.GetYMax();
    r.x = r.x > other.x ? r.x : other.x;
    r.y = r.y > other.y ? r.y : other.y;
    r.width = xMax - r.x;
    r.height = yMax - r.y;
    // Spans 0 to 1 and 5 to 6 give 1 - 5 = -4, which becomes 0 while x stays 5.
    if (r.width < 0.0f)
        r.width = 0.0f;
    if (r.height < 0.0f)
        r.height = 0.0f;
}
