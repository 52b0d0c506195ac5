/*
 * Holds colours as floats or as bytes and converts between the two. Float arithmetic works on each
 * channel alone, alpha included, and clamps nothing, so values outside 0 to 1 survive until
 * FromColorRGBAf clamps them. Both types depend on their channels lying in memory as r, g, b, a
 * without gaps, since the index, pointer and word accessors start from the address of r.
 */
#pragma once
// Colours: ColorRGBAf (four floats) and ColorRGBA32 (four bytes, the layout of the scripts' Color32).

#include <cstdint>
#include <cstring>

// Declared ahead because ColorRGBAf converts from it; that constructor is defined at the end,
// where the bytes are known.
class ColorRGBA32;

class ColorRGBAf
{
public:
    float r;
    float g;
    float b;
    float a;

    /// All four channels 0.
    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    /// Each byte divided by 255.
    explicit ColorRGBAf(const ColorRGBA32& c);

    void Set(float inR, float inG, float inB, float inA)
    {
        r = inR;
        g = inG;
        b = inB;
        a = inA;
    }

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    // i must be 0 to 3, for r, g, b and a; it is not checked.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    // Exact comparison without tolerance, so a colour with a NaN channel differs even from itself.
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    static const char* GetTypeString() { return "ColorRGBA"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The channels carry meta flag 1 in the type description.
        transfer.Transfer(r, "r", 1);
        transfer.Transfer(g, "g", 1);
        transfer.Transfer(b, "b", 1);
        transfer.Transfer(a, "a", 1);
    }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
/// Channel-wise product.
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
inline ColorRGBAf operator*(float s, const ColorRGBAf& c)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
inline ColorRGBAf operator/(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r / s, c.g / s, c.b / s, c.a / s);
}
// t is not clamped: from 2 to 6, a t of 0.25 gives 3 and a t of 1.5 gives 8.
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return from + (to - from) * t;
}

class ColorRGBA32
{
public:
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    /// Each channel clamped to 0..1, times 255, plus 0.5, truncated to a byte.
    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& c)
    {
        return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    }

    /// The four bytes as one word in memory order (r in the low byte on this little-endian target).
    uint32_t GetUInt32() const
    {
        // Bytes 1, 2, 3, 4 give 0x04030201.
        uint32_t word;
        std::memcpy(&word, &r, sizeof(word));
        return word;
    }
    void SetUInt32(uint32_t word) { std::memcpy(&r, &word, sizeof(word)); }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    static const char* GetTypeString() { return "ColorRGBA"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The word goes through a local copy that is stored back afterwards, so a transfer that
        // changes it updates the channels and one that does not leaves them as they were.
        uint32_t rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        SetUInt32(rgba);
    }

private:
    static uint8_t ToByte(float channel)
    {
        // NaN compares false both ways and ends as 0.
        const float clamped = channel > 1.0f ? 1.0f : (channel >= 0.0f ? channel : 0.0f);
        // 0.5 gives 128.0 and so 128; 1 gives 255.5 and so 255, which keeps the result within a
        // byte.
        return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
    }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is copied to and from scripts as four bytes");

inline ColorRGBAf::ColorRGBAf(const ColorRGBA32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
{
}
