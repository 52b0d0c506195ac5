#pragma once
// Managed handles of background operations (FenraEngine.AsyncOperation and its subclasses): the handle's m_Ptr
// holds one reference to the native operation until the handle is finalized.

typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
class AsyncOperation;

/// A new handle of the class that takes over one reference of the operation. Null (the reference given back)
/// when there is no operation or no class.
MonoObject* CreateAsyncOperationHandle(MonoClass* klass, AsyncOperation* operation);
/// The operation a handle holds; null for a null handle or one whose reference was given back.
AsyncOperation* AsyncOperationOfHandle(MonoObject* handle);
/// Clears the handle and gives its reference back (on the main thread, also when asked from the finalizer).
void ReleaseAsyncOperationHandle(MonoObject* handle);
