/*
 * Registers the component with the class and serialization systems and puts its settings back to
 * their defaults.
 */
#include "Runtime/Camera/OcclusionArea.h"

FENRA_IMPLEMENT_CLASS(OcclusionArea)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
    m_IsTargetVolume = true;
    m_TargetResolution = 0;
}
