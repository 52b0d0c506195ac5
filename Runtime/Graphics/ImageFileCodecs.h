#pragma once
// PNG and JPEG files: decoding into a texture (bytes from scripts, web downloads and the content builder) and
// encoding an image as PNG (scripts, screenshots). libjpeg and libpng do the coding; this layer fixes the order the
// formats are tried in, the transformations asked for and the formats and row order produced.
//
// Files store their rows top-down, images bottom-up: file row r is image row height - 1 - r, both ways.
// The decoders write into image 0 of the texture, re-initialising it first when its size or format differs from the
// picture's (keeping its mip flag). A decoder that fails returns false; it may have re-initialised the texture.
// Library errors end the decode through a jump back into a frame that holds no C++ object, so nothing is left
// without its cleanup; every library structure is destroyed on both paths.

#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ImageReference;
class Texture2D;

/// The picture LoadImage installs when neither decoder takes the bytes: 8 x 8 RGB24 pixels, white with a red
/// question mark, rows bottom-up.
constexpr int kFallbackImageSide = 8;
const uint8_t* GetFallbackImagePixels();

/// A colour (3 components) or grey (1) JPEG into the texture as RGB24. Other component counts, sides above
/// Texture2D::kMaxSide and a texture that refuses the picture fail. A file cut short decodes as if it ended there.
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size);

/// A PNG of any colour type, bit depth or interlace into the texture as ARGB32: 16-bit samples are stripped to 8,
/// palettes, grey and transparency chunks expand to ARGB, images without alpha get 255. A gAMA chunk is corrected
/// for a screen gamma of 2.0. Bytes that are not a PNG fail at once, as does a texture that refuses the picture.
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size);

/// The decoders' shared step: re-initialises the texture when its data size or format differs from the picture's
/// (keeping its mip flag), then gives the top level of image 0. False when the texture refuses the picture or the
/// level it then has is not exactly width x height of that format.
bool PrepareImageFileTarget(Texture2D& texture, int width, int height, TextureFormat format, uint8_t*& pixels,
                            int& rowBytes);

/// The image as an 8-bit, non-interlaced PNG whose first row is the image's last: RGB24 and RGB16 images as
/// colour type RGB, every other format as RGB with alpha. out is replaced; false (and out empty) on failure.
bool EncodePNG(const ImageReference& image, std::vector<uint8_t>& out);
/// EncodePNG, then the bytes as the whole file at path; failures are the caller's to report.
bool EncodePNGToFile(const ImageReference& image, const std::string& path);
