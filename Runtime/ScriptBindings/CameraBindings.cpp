// Bindings of FenraEngine.Camera (scripting-api/rendering/Camera.cs): a camera's settings and matrices, the
// conversions between world, viewport and screen space, the main, current and all cameras, and rendering a camera
// on a script's request.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/StandaloneRender.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Log.h"

#include <cstdint>
#include <string>

namespace
{
    // Exposes the native Camera to scripts. Instance calls turn the managed handle into a camera
    // through Resolve and do nothing more than return a zero value, or leave the output untouched,
    // when that fails; static calls go to the render, screen or scripting manager and quietly give
    // an empty result if it is absent. Structs travel through pointers, enums and masks as 32-bit
    // integers. Where several calls differ just in the camera method they use, a template takes
    // that method as an argument. RegisterCameraBindings ties the functions and the template
    // instances to their script names.
    constexpr int32_t kDontRestoreRenderState = StandaloneRenderFlags::kDontRestoreRenderState;

    /// The camera behind the handle; a null or destroyed one raises the null-reference exception and gives null.
    Camera* Resolve(MonoObject* self)
    {
        Camera* camera = ManagedWrapperToObjectOfClass<Camera>(self);
        // The null is still returned after the raise, which is why the callers below keep their
        // own test.
        if (camera == nullptr)
            RaiseNullReferenceException(self);
        return camera;
    }

    // [SECTION] Settings

    ScriptingBool Camera_get_orthographic(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        // The && binds tighter than the ?:, so a null camera gives 0 without a method being called
        // on it.
        return camera != nullptr && camera->GetOrthographic() ? 1 : 0;
    }

    void Camera_set_orthographic(MonoObject* self, ScriptingBool orthographic)
    {
        if (Camera* camera = Resolve(self))
            camera->SetOrthographic(orthographic != 0);
    }

    // The mask has one bit per layer and is unsigned in the engine, signed in the script. The
    // casts keep the bits: a script's -1 is stored as 0xFFFFFFFF and reads back as -1.
    int32_t Camera_get_cullingMask(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? static_cast<int32_t>(camera->GetCullingMask()) : 0;
    }

    void Camera_set_cullingMask(MonoObject* self, int32_t mask)
    {
        if (Camera* camera = Resolve(self))
            camera->SetCullingMask(static_cast<uint32_t>(mask));
    }

    // The fallback of 0 is just a number here and need not be a valid kind of clearing; the
    // exception is what tells the script that the read failed.
    int32_t Camera_get_clearFlags(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? static_cast<int32_t>(camera->GetClearFlags()) : 0;
    }

    // Stored unchecked: a value of no kind clears everything.
    void Camera_set_clearFlags(MonoObject* self, int32_t flags)
    {
        if (Camera* camera = Resolve(self))
            camera->SetClearFlags(static_cast<CameraClearFlags>(flags));
    }

    int32_t Camera_get_renderingPath(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? static_cast<int32_t>(camera->GetRenderingPath()) : 0;
    }

    // The number is cast to the enum without a range check, so a value outside it reaches the
    // camera as it is.
    void Camera_set_renderingPath(MonoObject* self, int32_t path)
    {
        if (Camera* camera = Resolve(self))
            camera->SetRenderingPath(static_cast<RenderingPath>(path));
    }

    // Asks a different camera method than renderingPath does, so the two can differ. There is no
    // setter for this one.
    int32_t Camera_get_actualRenderingPath(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? static_cast<int32_t>(camera->GetActualRenderingPath()) : 0;
    }

    // Structs are returned through the caller's pointer. When the handle does not resolve, the
    // caller's variable is left as it was, and the same holds for the other INTERNAL_get calls
    // below.
    void Camera_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* color)
    {
        if (Camera* camera = Resolve(self))
            *color = camera->GetBackgroundColor();
    }

    void Camera_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf* color)
    {
        if (Camera* camera = Resolve(self))
            camera->SetBackgroundColor(*color);
    }

    // The normalized rectangle; pixelRect below describes the viewport in pixels. Both go through
    // methods of the camera, so keeping the two in step is its task and not done here.
    void Camera_INTERNAL_get_rect(MonoObject* self, Rectf* rect)
    {
        if (Camera* camera = Resolve(self))
            *rect = camera->GetNormalizedViewportRect();
    }

    void Camera_INTERNAL_set_rect(MonoObject* self, const Rectf* rect)
    {
        if (Camera* camera = Resolve(self))
            camera->SetNormalizedViewportRect(*rect);
    }

    void Camera_INTERNAL_get_pixelRect(MonoObject* self, Rectf* rect)
    {
        if (Camera* camera = Resolve(self))
            *rect = camera->GetPixelRect();
    }

    // Takes pixels and leaves any conversion to the camera.
    void Camera_INTERNAL_set_pixelRect(MonoObject* self, const Rectf* rect)
    {
        if (Camera* camera = Resolve(self))
            camera->SetPixelRect(*rect);
    }

    // Taken from the same rectangle as pixelRect, so the width and the height agree with what that
    // property returns.
    float Camera_get_pixelWidth(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? camera->GetPixelRect().width : 0.0f;
    }

    float Camera_get_pixelHeight(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? camera->GetPixelRect().height : 0.0f;
    }

    void Camera_INTERNAL_get_velocity(MonoObject* self, Vector3f* velocity)
    {
        if (Camera* camera = Resolve(self))
            *velocity = camera->GetVelocity();
    }

    MonoObject* Camera_get_targetTexture(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? ObjectToManagedWrapper(camera->GetTargetTexture()) : nullptr;
    }

    // Null (or a destroyed texture) draws to the screen.
    void Camera_set_targetTexture(MonoObject* self, MonoObject* texture)
    {
        // The camera is resolved before the texture, so a bad camera handle raises the exception
        // whatever texture was passed.
        if (Camera* camera = Resolve(self))
            camera->SetTargetTexture(ManagedWrapperToObjectOfClass<RenderTexture>(texture));
    }

    int32_t Camera_get_depthTextureMode(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? camera->GetDepthTextureMode() : 0;
    }

    // Passed on as a plain integer without a check or a cast to an enum.
    void Camera_set_depthTextureMode(MonoObject* self, int32_t mode)
    {
        if (Camera* camera = Resolve(self))
            camera->SetDepthTextureMode(mode);
    }

    // The script gets a fresh array of kCullingLayerCount floats. Changing an element does not
    // affect the camera until the array is assigned back through the setter.
    MonoArray* Camera_get_layerCullDistances(MonoObject* self)
    {
        Camera* camera = Resolve(self);
        if (camera == nullptr)
            return nullptr;
        return CreateScriptingArrayCopy(camera->GetLayerCullDistances(), kCullingLayerCount, mono_get_single_class());
    }

    // The array is checked before the camera, and a wrong length changes nothing.
    void Camera_set_layerCullDistances(MonoObject* self, MonoArray* distances)
    {
        // Raised without an object, since it is the array that is null and not the camera.
        if (distances == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        // The length has to be exact because the camera is given a bare pointer further down. With
        // a shorter array it would read past the end, and nothing after this line could notice.
        if (GetManagedArrayLength(distances) != kCullingLayerCount)
        {
            RaiseFenraException(" Array needs to contain exactly %d floats for layerCullDistances.",
                                kCullingLayerCount);
            return;
        }
        // Passes the address of the first element inside the managed array, so no copy is made on
        // this side.
        if (Camera* camera = Resolve(self))
            camera->SetLayerCullDistances(mono_array_addr(distances, float, 0));
    }

    // [SECTION] Matrices

    void Camera_INTERNAL_get_projectionMatrix(MonoObject* self, Matrix4x4f* matrix)
    {
        if (Camera* camera = Resolve(self))
            *matrix = camera->GetProjectionMatrix();
    }

    // Sets the matrix from the script as it stands, with no check that it is a usable projection.
    // ResetProjectionMatrix is registered below as the counterpart.
    void Camera_INTERNAL_set_projectionMatrix(MonoObject* self, const Matrix4x4f* matrix)
    {
        if (Camera* camera = Resolve(self))
            camera->SetProjectionMatrix(*matrix);
    }

    void Camera_INTERNAL_get_worldToCameraMatrix(MonoObject* self, Matrix4x4f* matrix)
    {
        if (Camera* camera = Resolve(self))
            *matrix = camera->GetWorldToCameraMatrix();
    }

    void Camera_INTERNAL_set_worldToCameraMatrix(MonoObject* self, const Matrix4x4f* matrix)
    {
        if (Camera* camera = Resolve(self))
            camera->SetWorldToCameraMatrix(*matrix);
    }

    // This one has a getter and no setter; a script changes the view through worldToCameraMatrix
    // instead.
    void Camera_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, Matrix4x4f* matrix)
    {
        if (Camera* camera = Resolve(self))
            *matrix = camera->GetCameraToWorldMatrix();
    }

    // The camera method is a template argument and not a runtime parameter, so each instance is an
    // ordinary function with its own address and the signature void(MonoObject*), which is what
    // registration needs. ResetCall<&Camera::ResetAspect> is one such instance.
    template <void (Camera::*Reset)()> void ResetCall(MonoObject* self)
    {
        if (Camera* camera = Resolve(self))
            (camera->*Reset)();
    }

    void Camera_INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
    {
        // Clearing means setting a null shader and an empty tag. Since the method takes arguments,
        // it does not fit ResetCall.
        if (Camera* camera = Resolve(self))
            camera->SetReplacementShader(nullptr, std::string());
    }

    // [SECTION] Conversions

    template <Vector3f (Camera::*Convert)(const Vector3f&)>
    Vector3f ConvertPoint(MonoObject* self, const Vector3f* point)
    {
        // With no camera the result is the origin, so native code cannot tell a failure from a
        // real conversion to (0, 0, 0).
        Camera* camera = Resolve(self);
        return camera != nullptr ? (camera->*Convert)(*point) : Vector3f(0.0f, 0.0f, 0.0f);
    }

    // Same body as ConvertPoint, for const methods. A pointer to a const method has a different
    // type, and a template argument of that kind is not converted from one to the other, so one
    // template cannot take both.
    template <Vector3f (Camera::*Convert)(const Vector3f&) const>
    Vector3f ConvertPointConst(MonoObject* self, const Vector3f* point)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? (camera->*Convert)(*point) : Vector3f(0.0f, 0.0f, 0.0f);
    }

    // Calls the method by name, so its signature does not have to match either of the two
    // templates exactly.
    Vector3f Camera_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f* point)
    {
        Camera* camera = Resolve(self);
        return camera != nullptr ? camera->WorldToScreenPoint(*point) : Vector3f(0.0f, 0.0f, 0.0f);
    }

    // Only x and y of the point count: the ray starts on the near plane.
    template <Ray (Camera::*Cast)(const Vector2f&)> Ray CastRay(MonoObject* self, const Vector3f* point)
    {
        // A script's (320, 240, 5) goes to the camera as (320, 240). If the camera is missing, the
        // result is a ray from the origin along +z, which at least has a direction of unit length
        // instead of a zero one.
        Camera* camera = Resolve(self);
        return camera != nullptr ? (camera->*Cast)(Vector2f(point->x, point->y))
                                 : Ray(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    }

    // [SECTION] The main, current and all cameras

    // Looked up afresh on every read: a script that caches the result does not pay for the walk.
    MonoObject* Camera_get_main()
    {
        return ObjectToManagedWrapper(FindMainCamera());
    }

    MonoObject* Camera_get_current()
    {
        // A static property has no handle to blame, so a missing manager gives null and no
        // exception.
        RenderManager* manager = GetRenderManagerPtr();
        return manager != nullptr ? ObjectToManagedWrapper(manager->GetCurrentCamera()) : nullptr;
    }

    // Screen cameras then texture cameras, each list in depth order, into the array as far as it holds them (none
    // when it is null); returns how many there are. A camera destroyed during a render pass stays listed until the
    // pass ends; it is left out rather than handed to scripts as a null entry. The engine's own walk each frame
    // (the mouse messages) reuses one array instead of taking a new one.
    int Camera_FillAllCameras(MonoArray* cameras)
    {
        RenderManager* manager = GetRenderManagerPtr();
        if (manager == nullptr)
            return 0;
        // A null array gives a capacity of 0, which turns the walk below into a pure count.
        const size_t capacity = cameras != nullptr ? mono_array_length(cameras) : 0;
        int count = 0;
        // The manager decides the order and which cameras are visited; the lambda just stores and
        // counts.
        manager->ForEachCamera(
            [&](Camera& camera)
            {
                // The count goes up even when the array is full. With three cameras and an array
                // of two, slots 0 and 1 are filled and 3 is returned, so the caller can see that
                // it needs a larger array. With an array of five, slots 3 and 4 keep what they
                // held before, so a caller that reuses an array must go by the returned count and
                // not by the length. The store uses mono_array_setref because the elements are
                // references the collector has to know about.
                if (static_cast<size_t>(count) < capacity)
                    mono_array_setref(cameras, count, ObjectToManagedWrapper(&camera));
                ++count;
            });
        return count;
    }

    MonoArray* Camera_get_allCameras()
    {
        // The element type is looked up from the native class number, so the script receives a
        // typed Camera array. Without the manager or the class the result is null and not an empty
        // array.
        MonoManager* monoManager = GetMonoManagerPtr();
        MonoClass* cameraClass = monoManager != nullptr ? monoManager->ClassIDToScriptClass(Camera::kClassID) : nullptr;
        if (cameraClass == nullptr)
            return nullptr;
        // The first walk, with a null array, just counts. The array is then made to that size and
        // the second walk fills it. This relies on both walks visiting the same cameras, which
        // holds as long as nothing adds or removes one in between.
        MonoArray* result = CreateScriptingArray(cameraClass, static_cast<size_t>(Camera_FillAllCameras(nullptr)));
        Camera_FillAllCameras(result);
        return result;
    }

    // Converts the screen manager's size to the float the script expects, and gives 0 while there
    // is no manager. A script that divides by it has to allow for that.
    float Camera_GetScreenWidth()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    }

    float Camera_GetScreenHeight()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    }

    // Null, or a destroyed camera, leaves no current camera and the screen as the target.
    void Camera_SetupCurrent(MonoObject* handle)
    {
        // The handle is looked up directly and not through Resolve, because null is a valid
        // argument here and must not raise.
        if (Camera* camera = ManagedWrapperToObjectOfClass<Camera>(handle))
        {
            // The camera does its own setup, so the steps below are for the case without one.
            camera->SetupCurrent();
            return;
        }
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(nullptr);
        // Runs even when there is no render manager, so the target is reset in either case.
        RenderTexture::SetActive(nullptr);
    }

    // [SECTION] Rendering on request

    void Camera_Render(MonoObject* self)
    {
        // The null shader and the empty tag mean that no replacement shader is asked for. The
        // empty flag set apart from kSetupTarget is what distinguishes this call from
        // RenderDontRestore.
        if (Camera* camera = Resolve(self))
            StandaloneRender(*camera, CameraRenderFlags::kSetupTarget, nullptr, std::string());
    }

    // The same render with one more flag, joined by a bitwise or. Since the state is not put back,
    // whatever the script draws next starts from what this camera left behind.
    void Camera_RenderDontRestore(MonoObject* self)
    {
        if (Camera* camera = Resolve(self))
            StandaloneRender(*camera, CameraRenderFlags::kSetupTarget | kDontRestoreRenderState, nullptr,
                             std::string());
    }

    // The shader applies to this one render because it goes to StandaloneRender as an argument and
    // is not set on the camera. SetReplacementShader below is the call that sets it there. The
    // shader is not tested for null here.
    void Camera_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* tag)
    {
        if (Camera* camera = Resolve(self))
            StandaloneRender(*camera, CameraRenderFlags::kSetupTarget, ManagedWrapperToObjectOfClass<Shader>(shader),
                             MonoStringToStd(tag));
    }

    // The cube map is looked at first: a null one is an error in the log and false, whatever the camera is.
    template <class Target, bool (Camera::*Render)(Target*, int32_t)>
    ScriptingBool Camera_RenderToCubemap(MonoObject* self, MonoObject* target, int32_t faceMask)
    {
        // Target decides which class the handle must resolve to, so cube maps and render textures
        // share this body and its error message.
        Target* resolved = ManagedWrapperToObjectOfClass<Target>(target);
        if (resolved == nullptr)
        {
            FENRA_ERROR("Cubemap must not be null");
            return 0;
        }
        // Resolved after the target, so when both handles are bad the script sees the log message
        // and no exception.
        Camera* camera = Resolve(self);
        // The face mask goes to the camera unchecked. A 0 here can mean that the camera did not
        // resolve or that the render itself reported failure.
        return camera != nullptr && (camera->*Render)(resolved, faceMask) ? 1 : 0;
    }

    // Hands the shader and the tag to the camera itself, and INTERNAL_CALL_ResetReplacementShader
    // undoes it by setting null and an empty tag.
    void Camera_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* tag)
    {
        if (Camera* camera = Resolve(self))
            camera->SetReplacementShader(ManagedWrapperToObjectOfClass<Shader>(shader), MonoStringToStd(tag));
    }

    void Camera_DoClear(MonoObject* self)
    {
        if (Camera* camera = Resolve(self))
            camera->Clear();
    }

    // The other camera is checked first: a null one is an error in the log, not an exception.
    void Camera_CopyFrom(MonoObject* self, MonoObject* other)
    {
        // The two handles are treated differently: a bad source is logged and ends the call, while
        // a bad destination raises the exception through Resolve. Both are looked up before
        // anything is copied, so a failure leaves the destination unchanged.
        Camera* source = ManagedWrapperToObjectOfClass<Camera>(other);
        if (source == nullptr)
        {
            FENRA_ERROR("Camera to copy from must not be null");
            return;
        }
        if (Camera* camera = Resolve(self))
            camera->CopyFrom(*source);
    }

    // Every game object passes; neither argument is looked at.
    ScriptingBool Camera_IsFiltered(MonoObject*, MonoObject*)
    {
        return 1;
    }
} // namespace

// Ties each script name to its function. The strings have to match the script's declarations
// exactly, and the compiler checks neither them nor the signatures behind them.
void RegisterCameraBindings()
{
    using PropertyAccessors::Get;
    using PropertyAccessors::Set;
    // For properties with a plain getter and setter, the shared templates take this file's Resolve
    // and the camera method, so no function has to be written by hand. Resolve brings the
    // null-reference exception with it.
    InternalCalls::Register("FenraEngine.Camera::get_fieldOfView", Get<Resolve, &Camera::GetFov>);
    InternalCalls::Register("FenraEngine.Camera::set_fieldOfView", Set<Resolve, &Camera::SetFov>);
    InternalCalls::Register("FenraEngine.Camera::get_nearClipPlane", Get<Resolve, &Camera::GetNear>);
    InternalCalls::Register("FenraEngine.Camera::set_nearClipPlane", Set<Resolve, &Camera::SetNear>);
    InternalCalls::Register("FenraEngine.Camera::get_farClipPlane", Get<Resolve, &Camera::GetFar>);
    InternalCalls::Register("FenraEngine.Camera::set_farClipPlane", Set<Resolve, &Camera::SetFar>);
    InternalCalls::Register("FenraEngine.Camera::get_orthographicSize", Get<Resolve, &Camera::GetOrthographicSize>);
    InternalCalls::Register("FenraEngine.Camera::set_orthographicSize", Set<Resolve, &Camera::SetOrthographicSize>);
    // The flag is converted between ScriptingBool and bool, so it uses the handwritten pair
    // instead of the templates. The mask and the enums below do so for their casts.
    InternalCalls::Register("FenraEngine.Camera::get_orthographic", Camera_get_orthographic);
    InternalCalls::Register("FenraEngine.Camera::set_orthographic", Camera_set_orthographic);
    InternalCalls::Register("FenraEngine.Camera::get_aspect", Get<Resolve, &Camera::GetAspect>);
    InternalCalls::Register("FenraEngine.Camera::set_aspect", Set<Resolve, &Camera::SetAspect>);
    InternalCalls::Register("FenraEngine.Camera::get_depth", Get<Resolve, &Camera::GetDepth>);
    InternalCalls::Register("FenraEngine.Camera::set_depth", Set<Resolve, &Camera::SetDepth>);
    InternalCalls::Register("FenraEngine.Camera::get_cullingMask", Camera_get_cullingMask);
    InternalCalls::Register("FenraEngine.Camera::set_cullingMask", Camera_set_cullingMask);
    InternalCalls::Register("FenraEngine.Camera::get_clearFlags", Camera_get_clearFlags);
    InternalCalls::Register("FenraEngine.Camera::set_clearFlags", Camera_set_clearFlags);
    InternalCalls::Register("FenraEngine.Camera::get_renderingPath", Camera_get_renderingPath);
    InternalCalls::Register("FenraEngine.Camera::set_renderingPath", Camera_set_renderingPath);
    InternalCalls::Register("FenraEngine.Camera::get_actualRenderingPath", Camera_get_actualRenderingPath);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_get_backgroundColor", Camera_INTERNAL_get_backgroundColor);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_set_backgroundColor", Camera_INTERNAL_set_backgroundColor);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_get_rect", Camera_INTERNAL_get_rect);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_set_rect", Camera_INTERNAL_set_rect);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_get_pixelRect", Camera_INTERNAL_get_pixelRect);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_set_pixelRect", Camera_INTERNAL_set_pixelRect);
    InternalCalls::Register("FenraEngine.Camera::get_pixelWidth", Camera_get_pixelWidth);
    InternalCalls::Register("FenraEngine.Camera::get_pixelHeight", Camera_get_pixelHeight);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_get_velocity", Camera_INTERNAL_get_velocity);
    InternalCalls::Register("FenraEngine.Camera::get_targetTexture", Camera_get_targetTexture);
    InternalCalls::Register("FenraEngine.Camera::set_targetTexture", Camera_set_targetTexture);
    InternalCalls::Register("FenraEngine.Camera::get_depthTextureMode", Camera_get_depthTextureMode);
    InternalCalls::Register("FenraEngine.Camera::set_depthTextureMode", Camera_set_depthTextureMode);
    InternalCalls::Register("FenraEngine.Camera::get_layerCullDistances", Camera_get_layerCullDistances);
    InternalCalls::Register("FenraEngine.Camera::set_layerCullDistances", Camera_set_layerCullDistances);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_get_projectionMatrix", Camera_INTERNAL_get_projectionMatrix);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_set_projectionMatrix", Camera_INTERNAL_set_projectionMatrix);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_get_worldToCameraMatrix",
                            Camera_INTERNAL_get_worldToCameraMatrix);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_set_worldToCameraMatrix",
                            Camera_INTERNAL_set_worldToCameraMatrix);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_get_cameraToWorldMatrix",
                            Camera_INTERNAL_get_cameraToWorldMatrix);
    // The three resets without arguments are instances of one template; the replacement shader's
    // reset has its own function.
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ResetWorldToCameraMatrix",
                            ResetCall<&Camera::ResetWorldToCameraMatrix>);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix",
                            ResetCall<&Camera::ResetProjectionMatrix>);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ResetAspect", ResetCall<&Camera::ResetAspect>);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ResetReplacementShader",
                            Camera_INTERNAL_CALL_ResetReplacementShader);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
                            Camera_INTERNAL_CALL_WorldToScreenPoint);
    // The first three of these conversions use ConvertPoint and the last two ConvertPointConst.
    // The choice follows from whether the camera method is const, and the wrong template does not
    // compile.
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_WorldToViewportPoint",
                            ConvertPoint<&Camera::WorldToViewportPoint>);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint",
                            ConvertPoint<&Camera::ViewportToWorldPoint>);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint",
                            ConvertPoint<&Camera::ScreenToWorldPoint>);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint",
                            ConvertPointConst<&Camera::ScreenToViewportPoint>);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ViewportToScreenPoint",
                            ConvertPointConst<&Camera::ViewportToScreenPoint>);
    // Both ray calls accept the script's three-component point, although the camera methods behind
    // them take two components.
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ScreenPointToRay", CastRay<&Camera::ScreenPointToRay>);
    InternalCalls::Register("FenraEngine.Camera::INTERNAL_CALL_ViewportPointToRay",
                            CastRay<&Camera::ViewportPointToRay>);
    InternalCalls::Register("FenraEngine.Camera::get_main", Camera_get_main);
    InternalCalls::Register("FenraEngine.Camera::get_current", Camera_get_current);
    InternalCalls::Register("FenraEngine.Camera::get_allCameras", Camera_get_allCameras);
    // Scripts can call this directly with an array of their own and reuse it, which avoids the new
    // array that get_allCameras makes on each read.
    InternalCalls::Register("FenraEngine.Camera::FillAllCameras", Camera_FillAllCameras);
    InternalCalls::Register("FenraEngine.Camera::GetScreenWidth", Camera_GetScreenWidth);
    InternalCalls::Register("FenraEngine.Camera::GetScreenHeight", Camera_GetScreenHeight);
    InternalCalls::Register("FenraEngine.Camera::SetupCurrent", Camera_SetupCurrent);
    InternalCalls::Register("FenraEngine.Camera::Render", Camera_Render);
    InternalCalls::Register("FenraEngine.Camera::RenderDontRestore", Camera_RenderDontRestore);
    InternalCalls::Register("FenraEngine.Camera::RenderWithShader", Camera_RenderWithShader);
    // One template serves two names. The class and the method are given together, and they must
    // belong together, since the method takes a pointer to that same class.
    InternalCalls::Register("FenraEngine.Camera::Internal_RenderToCubemapTexture",
                            Camera_RenderToCubemap<Cubemap, &Camera::RenderToCubemapTexture>);
    InternalCalls::Register("FenraEngine.Camera::Internal_RenderToCubemapRT",
                            Camera_RenderToCubemap<RenderTexture, &Camera::RenderToCubemapRT>);
    InternalCalls::Register("FenraEngine.Camera::SetReplacementShader", Camera_SetReplacementShader);
    InternalCalls::Register("FenraEngine.Camera::DoClear", Camera_DoClear);
    InternalCalls::Register("FenraEngine.Camera::CopyFrom", Camera_CopyFrom);
    InternalCalls::Register("FenraEngine.Camera::IsFiltered", Camera_IsFiltered);
}
