#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"

void AsyncOperation::Retain()
{
    MutexAutoLock lock(m_ReferenceMutex);
    ++m_ReferenceCount;
}

void AsyncOperation::Release()
{
    bool last = false;
    {
        MutexAutoLock lock(m_ReferenceMutex);
        last = --m_ReferenceCount == 0;
    }
    if (last)
        delete this;
}

uint32_t AsyncOperation::GetReferenceCount()
{
    MutexAutoLock lock(m_ReferenceMutex);
    return m_ReferenceCount;
}

void AsyncOperation::SetCoroutineCallback(ResumeCallback resume, Object* behaviour, void* userData,
                                          ReleaseCallback release)
{
    m_Resume = resume;
    m_BehaviourInstanceID = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    m_UserData = userData;
    m_ReleaseUserData = release;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_Resume == nullptr)
        return;
    // The behaviour may have been destroyed while the operation ran.
    if (Object* behaviour = InstanceIDToObject(m_BehaviourInstanceID))
        m_Resume(behaviour, m_UserData);
    if (m_ReleaseUserData != nullptr)
        m_ReleaseUserData(m_UserData);
    m_Resume = nullptr;
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_Resume == nullptr)
        return;
    if (m_ReleaseUserData != nullptr)
        m_ReleaseUserData(m_UserData);
    m_Resume = nullptr;
}
