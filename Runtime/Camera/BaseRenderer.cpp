#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/Log.h"

BaseRenderer::BaseRenderer(RendererType type) : m_RendererType(type)
{
    m_SceneNode.m_Renderer = this;
}

BaseRenderer::~BaseRenderer()
{
    m_SceneNode.m_Link.RemoveFromList();
}

void BaseRenderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    // The scene destroys the slot silently: a renderer taken out of the scene while visible is not told it
    // became invisible.
    if (Fenra::Scene* scene = GetScenePtr())
        scene->RemoveRenderer(m_SceneNode);
    else
    {
        m_SceneNode.m_Slot = nullptr;
        m_SceneNode.m_Link.RemoveFromList();
    }
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index < -1 || index > 255)
    {
        FENRA_ERROR("Lightmap index must be less than 256");
        m_LightmapIndex = kNoLightmapIndex;
        return;
    }
    m_LightmapIndex = static_cast<uint8_t>(index & 0xFF);
}
