// Bindings of FenraEngine.GL (scripting-api/rendering/GL.cs): immediate-mode primitives and the matrices,
// viewport and clears of the graphics device, meant for the rendering callbacks of scripts. Without a device
// (a run that renders nothing) the members reach the null device: nothing is drawn, and the matrices read back
// what was set.
//
// PushMatrix and PopMatrix save the device's view, world and projection matrices on three stacks of this unit,
// each fifteen entries deep; what does not fit, or is popped from an empty stack, is logged and ignored.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    MatrixStack s_ViewStack;
    MatrixStack s_WorldStack;
    MatrixStack s_ProjectionStack;

    /// The OpenGL primitive codes scripts use, as the device's primitive types; false for any other code.
    bool PrimitiveOfMode(int32_t mode, GfxPrimitiveType& type)
    {
        switch (mode)
        {
            case 1:
                type = GfxPrimitiveType::Lines;
                return true;
            case 4:
                type = GfxPrimitiveType::Triangles;
                return true;
            case 5:
                type = GfxPrimitiveType::TriangleStrip;
                return true;
            case 7:
                type = GfxPrimitiveType::Quads;
                return true;
            default:
                return false;
        }
    }

    void GL_Begin(int32_t mode)
    {
        GfxPrimitiveType type = GfxPrimitiveType::Triangles;
        if (!PrimitiveOfMode(mode, type))
        {
            RaiseFenraException("Invalid mode for GL.Begin");
            return;
        }
        GetGfxDevice().ImmediateBegin(type);
    }

    void GL_End()
    {
        GetGfxDevice().ImmediateEnd();
    }

    void GL_Vertex3(float x, float y, float z)
    {
        GetGfxDevice().ImmediateVertex(x, y, z);
    }

    void GL_INTERNAL_CALL_Vertex(const Vector3f* v)
    {
        GL_Vertex3(v->x, v->y, v->z);
    }

    // The device keeps two coordinates per unit: z is dropped.
    void GL_TexCoord3(float x, float y, float)
    {
        GetGfxDevice().ImmediateTexCoordAll(x, y);
    }

    void GL_TexCoord2(float x, float y)
    {
        GL_TexCoord3(x, y, 0.0f);
    }

    void GL_INTERNAL_CALL_TexCoord(const Vector3f* v)
    {
        GL_TexCoord3(v->x, v->y, v->z);
    }

    // The device refuses a unit it does not have.
    void GL_MultiTexCoord3(int32_t unit, float x, float y, float)
    {
        GetGfxDevice().ImmediateTexCoord(unit, x, y);
    }

    void GL_MultiTexCoord2(int32_t unit, float x, float y)
    {
        GL_MultiTexCoord3(unit, x, y, 0.0f);
    }

    void GL_INTERNAL_CALL_MultiTexCoord(int32_t unit, const Vector3f* v)
    {
        GL_MultiTexCoord3(unit, v->x, v->y, v->z);
    }

    void GL_INTERNAL_CALL_Color(const ColorRGBAf* color)
    {
        GetGfxDevice().ImmediateColor(color->r, color->g, color->b, color->a);
    }

    // Depth goes with the stencil: a script that asks for depth gets both.
    void GL_INTERNAL_CALL_Clear(ScriptingBool clearDepth, ScriptingBool clearColor, const ColorRGBAf* color)
    {
        GfxDevice& device = GetGfxDevice();
        uint32_t flags = 0;
        if (clearColor != 0)
            flags |= ClearFlags::Color;
        if (clearDepth != 0)
            flags |= ClearFlags::Depth | ClearFlags::Stencil;
        device.Clear(flags, *color, 1.0f, 0);
    }

    void GL_ClearWithSkybox(ScriptingBool clearDepth, MonoObject* managedCamera)
    {
        ClearWithSkybox(clearDepth != 0, ManagedWrapperToObjectOfClass<Camera>(managedCamera));
    }

    void GL_INTERNAL_CALL_Viewport(const Rectf* rect)
    {
        GLViewport(*rect);
    }

    void GL_LoadOrtho()
    {
        GLLoadOrtho(-1.0f, 100.0f, false);
    }

    void GL_LoadPixelMatrix()
    {
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (camera != nullptr)
            GLLoadPixelMatrix(camera->GetPixelRect(), GetGfxDevice(), true, false);
    }

    void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
    {
        GLLoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, false);
    }

    void GL_LoadIdentity()
    {
        GetGfxDevice().SetViewMatrix(Matrix4x4f::identity);
    }

    void GL_INTERNAL_get_modelview(Matrix4x4f* matrix)
    {
        *matrix = GetGfxDevice().GetWorldViewMatrix();
    }

    void GL_INTERNAL_set_modelview(const Matrix4x4f* matrix)
    {
        GetGfxDevice().SetViewMatrix(*matrix);
    }

    // The world matrix is replaced, not multiplied: what scripts have always got from this call.
    void GL_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix)
    {
        GetGfxDevice().SetWorldMatrix(*matrix);
    }

    /// A projection whose last row is (0, 0, 0, 1) keeps w at 1: it is an orthographic one.
    bool IsOrthographicProjection(const Matrix4x4f& m)
    {
        return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
    }

    void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
    {
        GetGfxDevice().SetProjectionMatrix(*matrix, IsOrthographicProjection(*matrix));
    }

    // Both OpenGL ES devices use the OpenGL clip-space convention: nothing to adjust, render texture or not.
    Matrix4x4f GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, ScriptingBool)
    {
        return *projection;
    }

    void GL_PushMatrix()
    {
        GfxDevice& device = GetGfxDevice();
        s_ViewStack.Push(*device.GetViewMatrix());
        s_WorldStack.Push(*device.GetWorldMatrix());
        s_ProjectionStack.Push(*device.GetProjectionMatrix());
    }

    void GL_PopMatrix()
    {
        GfxDevice& device = GetGfxDevice();
        s_WorldStack.Pop();
        s_ViewStack.Pop();
        s_ProjectionStack.Pop();
        // Setting the view resets the world matrix: the world is loaded after it.
        device.SetViewMatrix(s_ViewStack.GetTop());
        device.SetWorldMatrix(s_WorldStack.GetTop());
        const Matrix4x4f& projection = s_ProjectionStack.GetTop();
        device.SetProjectionMatrix(projection, IsOrthographicProjection(projection));
    }

    // The matrices survive the reset of the device's cached state.
    void GL_InvalidateState()
    {
        GfxDevice& device = GetGfxDevice();
        GL_PushMatrix();
        device.InvalidateState();
        GL_PopMatrix();
    }

    void GL_SetRevertBackfacing(ScriptingBool revert)
    {
        GetGfxDevice().SetUserBackfaceMode(revert != 0);
    }
} // namespace

void RegisterGLBindings()
{
    InternalCalls::Register("FenraEngine.GL::Begin", GL_Begin);
    InternalCalls::Register("FenraEngine.GL::End", GL_End);
    InternalCalls::Register("FenraEngine.GL::Vertex3", GL_Vertex3);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_Vertex", GL_INTERNAL_CALL_Vertex);
    InternalCalls::Register("FenraEngine.GL::TexCoord2", GL_TexCoord2);
    InternalCalls::Register("FenraEngine.GL::TexCoord3", GL_TexCoord3);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_TexCoord", GL_INTERNAL_CALL_TexCoord);
    InternalCalls::Register("FenraEngine.GL::MultiTexCoord2", GL_MultiTexCoord2);
    InternalCalls::Register("FenraEngine.GL::MultiTexCoord3", GL_MultiTexCoord3);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_MultiTexCoord", GL_INTERNAL_CALL_MultiTexCoord);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_Color", GL_INTERNAL_CALL_Color);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_Clear", GL_INTERNAL_CALL_Clear);
    InternalCalls::Register("FenraEngine.GL::ClearWithSkybox", GL_ClearWithSkybox);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_Viewport", GL_INTERNAL_CALL_Viewport);
    InternalCalls::Register("FenraEngine.GL::LoadOrtho", GL_LoadOrtho);
    InternalCalls::Register("FenraEngine.GL::LoadPixelMatrix", GL_LoadPixelMatrix);
    InternalCalls::Register("FenraEngine.GL::LoadPixelMatrixArgs", GL_LoadPixelMatrixArgs);
    InternalCalls::Register("FenraEngine.GL::LoadIdentity", GL_LoadIdentity);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_get_modelview", GL_INTERNAL_get_modelview);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_set_modelview", GL_INTERNAL_set_modelview);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_MultMatrix", GL_INTERNAL_CALL_MultMatrix);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_LoadProjectionMatrix",
                            GL_INTERNAL_CALL_LoadProjectionMatrix);
    InternalCalls::Register("FenraEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix",
                            GL_INTERNAL_CALL_GetGPUProjectionMatrix);
    InternalCalls::Register("FenraEngine.GL::PushMatrix", GL_PushMatrix);
    InternalCalls::Register("FenraEngine.GL::PopMatrix", GL_PopMatrix);
    InternalCalls::Register("FenraEngine.GL::InvalidateState", GL_InvalidateState);
    InternalCalls::Register("FenraEngine.GL::SetRevertBackfacing", GL_SetRevertBackfacing);
}
