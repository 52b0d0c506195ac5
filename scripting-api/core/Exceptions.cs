using System;
using System.Runtime.Serialization;

namespace FenraEngine
{
    // The engine raises FenraException for its own errors; the other three exist for scripts and tools.
    internal static class EngineExceptionDefaults
    {
        public const string kMessage = "An engine error occurred.";
        public const int kHResult = unchecked((int)0x80004003);
    }

    [Serializable]
    public class FenraException : SystemException
    {
        public FenraException() : base(EngineExceptionDefaults.kMessage)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        public FenraException(string message) : base(message)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        public FenraException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        protected FenraException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }

    [Serializable]
    public class AbsentComponentException : SystemException
    {
        public AbsentComponentException() : base(EngineExceptionDefaults.kMessage)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        public AbsentComponentException(string message) : base(message)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        public AbsentComponentException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        protected AbsentComponentException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }

    [Serializable]
    public class UnassignedFieldException : SystemException
    {
        public UnassignedFieldException() : base(EngineExceptionDefaults.kMessage)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        public UnassignedFieldException(string message) : base(message)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        public UnassignedFieldException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        protected UnassignedFieldException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }

    [Serializable]
    public class DestroyedObjectException : SystemException
    {
        public DestroyedObjectException() : base(EngineExceptionDefaults.kMessage)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        public DestroyedObjectException(string message) : base(message)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        public DestroyedObjectException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = EngineExceptionDefaults.kHResult;
        }

        protected DestroyedObjectException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }
}
