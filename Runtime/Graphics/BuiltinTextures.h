#pragma once
// Textures made in code at start-up: the defaults bound to the built-in texture properties ("white", "black",
// "bump" and their siblings), the default texture per dimension that a texture environment binds when it has
// nothing else, the light attenuation ramp and the halo spot. None comes from a file; they are made once and live
// for the whole run (they reload with every other texture after a context loss).
//
// Also the generated-texture operations they are made with: a texture filled pixel by pixel by a generator and
// uploaded at once. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>

class Cubemap;
class Texture;
class Texture2D;
class Texture3D;
class Vector3f;
class Vector4f;

/// Writes the pixel at (x, y) of a width x height image.
using TextureGenerator2D = void (*)(Texture* texture, uint8_t* pixel, int x, int y, int width, int height);
/// The same for 16-bit single-channel pixels.
using TextureGenerator16 = void (*)(Texture* texture, uint16_t* pixel, int x, int y, int width, int height);
/// Writes the texel of a cube face that looks along `direction` (face f, texel corner (x, y) of a size x size face).
using TextureGeneratorCube = void (*)(Texture* texture, uint8_t* pixel, const Vector3f& direction);
using TextureGenerator3D = void (*)(Texture* texture, uint8_t* pixel, int x, int y, int z, int width, int height,
                                    int depth);

/// A new run-time texture (hide flags 13, no anisotropy) whose top level the generator fills row by row from
/// row 0; uploaded with a mip chain built from it, or without one. Null when the size or format is refused.
Texture2D* CreateGeneratedTexture2D(int width, int height, TextureFormat format, TextureGenerator2D generator,
                                    bool mipMaps);
Texture2D* CreateGeneratedTexture2D16(int width, int height, TextureFormat format, TextureGenerator16 generator,
                                      bool mipMaps);
/// Six square faces, no mip chain, clamped after upload.
Cubemap* CreateGeneratedCubemap(int size, TextureFormat format, TextureGeneratorCube generator);
Texture3D* CreateGeneratedTexture3D(int width, int height, int depth, TextureFormat format,
                                    TextureGenerator3D generator);

/// The direction through the corner (x, y) of a size x size face of a cube map.
Vector3f CubemapTexelDirection(int face, int x, int y, int size);

/// Makes every built-in texture and binds the eleven built-in texture properties; a second call does nothing.
void InitializeBuiltinTextures();
/// Destroys them, for the engine's teardown; the next InitializeBuiltinTextures makes them again.
void CleanupBuiltinTextures();

/// The plain white texture, the halo spot and the point-light attenuation ramp; null before they exist.
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinHaloTexture();
Texture2D* GetBuiltinAttenuationTexture();

/// The dimension codes texture properties declare: the device's 2D, 3D and cube codes, and "any" (the shader
/// library checks that its codes agree).
constexpr int kAnyTextureDimensionCode = 5;
constexpr int kTextureDimensionCodeCount = 6;

/// What a texture environment without a texture binds: the 16x16 grey for 2D and "any", the 1x1x1 grey 3D
/// texture, the 1x1 grey cube map; 0 where none was made (the device lacks the kind, or for other codes).
TextureID GetDefaultTextureIDForDimension(int dimension);
/// The transparent black texture the lightmap set-up binds when a lightmap pair has no indirect lightmap.
TextureID GetBlackTextureID();

/// The light attenuation curve for range 1 at u (the squared distance over the squared range).
float LightAttenuationForRangeOne(float u);

/// Points the shader library's built-in texture environment `index` at texture, its texel size going to texelSize;
/// the clear empties it. Declared here and defined by the shader library, which sits above textures.
void BindBuiltinTexEnv(int index, Texture* texture, Vector4f* texelSize);
void ClearBuiltinTexEnv(int index);
