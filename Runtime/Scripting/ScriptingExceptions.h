#pragma once
// Managed exceptions raised by bindings.
//
// Each Raise function makes the exception pending on the calling thread and returns; the runtime throws it
// into the managed caller as soon as the binding returns. So a binding calls one of these as its last act and
// returns right after (with any value: the caller never sees it). Unwinding through native frames is never used,
// so destructors run and locks are released as usual.
//
// Messages are formatted into a 5120-byte buffer: at most 5119 bytes of text arrive.

#include <cstdarg>

constexpr int kManagedExceptionMessageBufferSize = 5120;

/// "System" "NullReferenceException" with an empty message; the managed object is not used.
void RaiseNullReferenceException(void* managedObject = nullptr);
void RaiseNullReferenceExceptionFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Any exception class of the "System" namespace.
void RaiseSystemException(const char* className, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Any exception class of the base class library.
void RaiseManagedException(const char* space, const char* className, const char* format, va_list args);
/// "FenraEngine" "FenraException", from the engine assembly.
void RaiseFenraException(const char* format, ...) __attribute__((format(printf, 1, 2)));
