#pragma once
// Packing 2D textures into one. Free space is a tree of rectangles, each split in two; the atlas grows in powers
// of two up to a maximum size, and when even the maximum cannot hold the images every image shrinks and the packing
// starts again. When every input is DXT1 or DXT5 with matching mip status and none had to be scaled, the atlas is
// built by copying compressed blocks; otherwise it is ARGB32, filled by filtered resampling.

#include "Runtime/Math/Rect.h"

class Texture2D;

/// Packs `count` textures (null entries allowed) into `atlas` and gives each input its rectangle in texture
/// coordinates (a null input (0, 0, 0, 0); repeated textures share one place). With upload unset the atlas keeps its
/// current device textures and nothing is uploaded; with make-unreadable the pixels are freed after the upload.
/// False when the images do not fit even after 100 shrinkings; the atlas is then left as it was.
bool PackTextureAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rectangles,
                      int padding, bool upload, bool makeUnreadable);

/// The scripts' form: unreadable inputs are dropped first with "Texture atlas needs textures to have Readable flag
/// set!" each; the atlas is uploaded.
bool PackTextureAtlasFromScript(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures,
                                Rectf* rectangles, int padding, bool makeUnreadable);
