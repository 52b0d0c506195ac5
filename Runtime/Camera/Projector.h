#pragma once
// Projector: projects its material onto the scene like a slide projector. While enabled and active it is a
// render-manager Renderable at its material's queue (2000 moves to 2501, after the opaque objects); when a camera
// draws that queue, every renderer inside both the projector's and the camera's frustum, and not on an ignored
// layer, is drawn again with the material, which finds the projection in the device's "_Projector",
// "_ProjectorDistance" and "_ProjectorClip" matrices. Sub-meshes whose shader is tagged "IgnoreProjector" receive
// nothing. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>

class Material;

class Projector : public Behaviour, public Renderable
{
    FENRA_OBJECT(Projector, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    Projector(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Projector() override;

    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0x800);
        transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0x800);
        transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0x800);
        transfer.Transfer(m_AspectRatio, "m_AspectRatio");
        transfer.Transfer(m_Orthographic, "m_Orthographic");
        transfer.Align();
        transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
        transfer.Transfer(m_Material, "m_Material", 0x800);
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    }

    /// Joins the render manager at the material's queue, fixed until the projector is enabled again.
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    /// Draws the receivers for the render manager's current camera.
    void RenderRenderable() override;

    Matrix4x4f GetProjectionMatrix() const;
    /// The queue the projector registered at, -1 while not registered.
    int32_t GetRegisteredQueue() const { return m_RegisteredQueue; }
    /// How many renderers the last draw projected onto.
    int GetLastReceiverCount() const { return m_LastReceiverCount; }

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    PPtr<Material> m_Material;
    BitField m_IgnoreLayers;

    int32_t m_RegisteredQueue = -1;
    int m_LastReceiverCount = 0;
};
