#pragma once
// Pixels of one level of an image read and written as colours: single pixels, bilinear samples and rectangles.
// Coordinates count from row 0 (the bottom) and column 0. Reads serve ARGB32, RGBA32, RGB24, Alpha8 and the DXT
// formats (through the block decoder); writes serve the four uncompressed ones. Alpha8 reads as white with its
// alpha and takes only the alpha. A byte b reads as b / 255; a float c is stored as trunc(clamp(c) x 255 + 0.5).
// A refused call reports one error and leaves the pixels as they were.

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"

class ImageReference;

/// A wrap mode: 0 repeats, any other value clamps.
constexpr int kWrapRepeat = 0;

/// A coordinate outside 0..size - 1 brought inside: repeat takes the non-negative remainder (-1 -> size - 1),
/// clamp the nearest edge. 0 for an empty size.
int WrapTextureCoordinate(int coordinate, int size, int wrapMode);

/// The pixel at (x, y), each coordinate wrapped by the mode when outside. White for an unsupported format.
ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, int x, int y);

/// The bilinear blend of the four pixels around (u x width, v x height), with no half-pixel shift: u = 0 is
/// column 0 exactly. Samples outside wrap by the mode.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode,
                                 float u, float v);

/// The width x height rectangle at (x, y), row by row from row y; it must lie inside.
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* out);

/// Stores the colour at (x, y), each coordinate wrapped by the mode when outside.
void SetImagePixel(ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color);

/// Stores blockWidth x blockHeight colours, row by row, into the rectangle at (x, y), which must lie inside;
/// colorCount must cover the rectangle.
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, int colorCount, const ColorRGBAf* colors);
