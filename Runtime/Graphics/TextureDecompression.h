#pragma once
// Decoding one level of a compressed texture into RGBA32 pixels (bytes r, g, b, a), for devices that cannot
// sample the format and for pixel reads. One decoder per format serves every caller.
//
// The contract of every entry point here:
// - The destination is destinationWidth x destinationHeight pixels, rows destinationWidth pixels apart, and must
//   be at least GetDecompressionDestinationSize of the level; a smaller one is refused.
// - The source must hold the level's whole blocks (GetCompressedLevelBytes); a shorter one is refused. Stored
//   ETC1 levels can be shorter than that: pass them through PadCompressedLevel first.
// - A refused call returns false and writes nothing.
// - 4 x 4 block formats (DXT, ETC1, ATC) decode whole blocks, so a 6 x 6 level fills 8 x 8 pixels; PVRTC writes
//   exactly the level's pixels.

#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// DXT1/3/5, PVRTC, ETC1 and ATC: the formats with a software decoder.
bool CanDecompressTextureFormat(TextureFormat format);

/// The least destination a level needs: the sides raised to whole 4 x 4 blocks, or the level itself for PVRTC.
/// 0 x 0 for formats without a decoder or sides that are not positive.
void GetDecompressionDestinationSize(TextureFormat format, int width, int height, int& outWidth, int& outHeight);

/// The bytes a decoder reads for a level: its whole blocks (PVRTC: its 2 x 2-block minimum). 0 for formats without
/// a decoder.
size_t GetCompressedLevelBytes(TextureFormat format, int width, int height);

/// Decodes one level of any format CanDecompressTextureFormat accepts.
bool DecompressTextureLevel(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceBytes,
                            int destinationWidth, int destinationHeight, uint8_t* destination);

/// The PVRTC (30 to 33) and ETC1 (34) part of DecompressTextureLevel; false for every other format.
bool DecompressPVRTCOrETC(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceBytes,
                          int destinationWidth, int destinationHeight, uint8_t* destination);

/// A level as stored holds storedBytes; when that is less than its whole blocks, copies it into padding (the
/// missing bytes zero) and returns the copy, else returns source. outBytes receives the size of what is returned.
const uint8_t* PadCompressedLevel(TextureFormat format, int width, int height, const uint8_t* source,
                                  size_t storedBytes, std::vector<uint8_t>& padding, size_t& outBytes);
