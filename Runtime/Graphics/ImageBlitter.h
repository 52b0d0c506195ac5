#pragma once
// The pixel converter behind the image layer: conversion, nearest and filtered resampling, and fills between the
// uncompressed layouts 1 to 8 (Float128 excepted). Only Image.cpp calls it; everything else goes through
// ImageReference, which checks the views and refuses floating-point pixels before it gets here.
//
// Every conversion passes through 8-bit r, g, b, a: each layout decodes its rows to that form and encodes them
// back, a chunk of pixels at a time on the stack. No channel here is wider than 8 bits, so the round trip gives
// exactly what rescaling a channel straight from its source width to its destination width with rounding gives.
// A channel the source lacks decodes as its maximum.
//
// Sample positions of the resampling modes are 16.16 fixed point per axis:
// - nearest: step = source / destination, the first sample at step / 2, the integer part picks the pixel;
// - filtered, destination smaller: the same step, the first sample at step / 2 - 0.5 (pixel centres);
// - filtered, destination larger or equal: step = (source - 1) / (destination - 1), the first sample at 0, so the
//   end pixels map to the end pixels.
// Filtered samples weigh their two neighbours per axis by the full 16-bit fraction, rounded to 1/256 after the pass
// along x and to the byte after the pass along y; an exact halving is thus the rounded average of each 2 x 2 block.

#include "Runtime/Graphics/Image.h"

#include <cstdint>

/// Converts source into destination by the mode; both views must have data and layouts of 1 to 8 other than
/// Float128. False for a mode it does not know, with nothing written.
bool BlitImagePixels(const ImageReference& destination, const ImageReference& source, ImageBlitMode mode);

/// Fills every pixel of the view with the colour, given as one word with alpha in bits 24-31, red 16-23, green 8-15
/// and blue 0-7.
void FillImagePixels(const ImageReference& destination, uint32_t argb);
