#pragma once
// Device enumerations to OpenGL ES 2.0 values, by static tables indexed with the enumeration's number.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

namespace GLES20Enums
{
    /// False for a value outside the enumeration (it came from a damaged asset); out is then left alone.
    bool ToGL(CompareFunction function, GLenum& out);
    bool ToGL(BlendMode mode, GLenum& out);
    bool ToGL(StencilOperation operation, GLenum& out);
} // namespace GLES20Enums
