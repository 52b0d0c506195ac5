using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace FenraEngine
{
    // Formats managed stack traces and exceptions for the engine log. The engine calls these by name.
    // Engine-format frames read "Namespace.Type:Method(ParamType, ParamType) (at path:line)".
    public static class StackTraceUtility
    {
        private static string s_ProjectFolder = "";

        private const string kNamespaceSeparator = ".";
        private const string kMemberSeparator = ":";
        private const string kListSeparator = ", ";
        private const string kLineSeparator = "\n";
        private const string kLocationLeadIn = " (at ";
        private const string kLocationEnd = ")";
        private const string kMessageSeparator = ": ";
        private const string kInnerExceptionLeadIn = "Rethrow as ";
        private const string kExtractSeparator = "\n";

        // Frames of Debug itself show no location: the location a script wants is its own call.
        private const string kExemptNamespace = "FenraEngine";
        private const string kExemptClass = "Debug";

        private static readonly string[] kSystemPrefixes = {
            "FenraEngine.", "FenraEditor.", "System.", "System.Reflection", "Microsoft", "System.Collections.Generic",
        };

        // Texts the post-processing recognises in the runtime's own trace format
        // ("at Type.Method (args) [0x0001c] in /path/File.cs:12").
        private const string kRethrowMarker = "--- End of sta";
        private const string kReflectionInvoke = "System.Reflection.RuntimeMethodInfo:InternalInvoke";
        private const string kSystemLineCut = " (at";
        private const string kNativeWrapper = "(wrapper managed-to-native)";
        private const string kDelegateWrapper = "(wrapper delegate-invoke)";
        private const string kDelegateEndWrapper = "(wrapper delegate-end-invoke)";
        private const string kBracketOpen = "[";
        private const string kBracketClose = "]";
        private const string kRuntimeFramePrefix = "at ";
        private const string kILOffsetStart = "[0x";
        private const string kUnknownFile = "  in <filename unknown>:0";
        private const string kRuntimeLocation = "  in ";

        public static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder;
        }

        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return ExtractFormattedStackTrace(trace);
        }

        public static bool IsSystemStacktraceType(object name)
        {
            string text = (string)name;
            foreach (string prefix in kSystemPrefixes)
            {
                if (text.StartsWith(prefix, StringComparison.Ordinal))
                    return true;
            }
            return false;
        }

        public static string ExtractStringFromException(object exception)
        {
            string message;
            string stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + kExtractSeparator + stackTrace;
        }

        internal static void ExtractStringFromExceptionInternal(object exceptionObject, out string message,
                                                                out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an object that is no exception");

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string trace = "";
            while (exception != null)
            {
                string ownTrace = exception.StackTrace ?? "";
                trace = trace.Length == 0 ? ownTrace : ownTrace + kLineSeparator + trace;

                string text = exception.GetType().Name;
                if (exception.Message != null && exception.Message.Trim().Length != 0)
                    text = text + kMessageSeparator + exception.Message;
                message = text;

                if (exception.InnerException != null)
                    trace = kInnerExceptionLeadIn + text + kLineSeparator + trace;
                exception = exception.InnerException;
            }

            builder.Append(trace + kLineSeparator);
            builder.Append(ExtractFormattedStackTrace(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        public static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return String.Empty;

            string[] lines = oldString.Split('\n');
            StringBuilder builder = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line[0] == '\n' || line.StartsWith(kRethrowMarker, StringComparison.Ordinal))
                    continue;
                if (stripEngineInternalInformation && line.StartsWith(kReflectionInvoke, StringComparison.Ordinal))
                    break;

                if (stripEngineInternalInformation && i < lines.Length - 1 && IsSystemStacktraceType(line))
                {
                    if (IsSystemStacktraceType(lines[i + 1]))
                        continue;
                    int cut = line.IndexOf(kSystemLineCut, StringComparison.Ordinal);
                    if (cut != -1)
                        line = line.Substring(0, cut);
                }

                if (line.IndexOf(kNativeWrapper, StringComparison.Ordinal) != -1 ||
                    line.IndexOf(kDelegateWrapper, StringComparison.Ordinal) != -1 ||
                    line.IndexOf(kDelegateEndWrapper, StringComparison.Ordinal) != -1)
                    continue;

                if (stripEngineInternalInformation && line.StartsWith(kBracketOpen, StringComparison.Ordinal) &&
                    line.EndsWith(kBracketClose, StringComparison.Ordinal))
                    continue;

                if (line.StartsWith(kRuntimeFramePrefix, StringComparison.Ordinal))
                    line = line.Remove(0, kRuntimeFramePrefix.Length);

                int offsetStart = line.IndexOf(kILOffsetStart, StringComparison.Ordinal);
                if (offsetStart != -1)
                {
                    int offsetEnd = line.IndexOf(kBracketClose, offsetStart, StringComparison.Ordinal);
                    if (offsetEnd > offsetStart)
                        line = line.Remove(offsetStart, offsetEnd - offsetStart + 1);
                }

                line = line.Replace(kUnknownFile, "");
                if (s_ProjectFolder.Length != 0)
                    line = line.Replace(s_ProjectFolder, "");
                line = line.Replace('\\', '/');

                int location = line.LastIndexOf(kRuntimeLocation, StringComparison.Ordinal);
                if (location != -1)
                {
                    line = line.Remove(location, kRuntimeLocation.Length);
                    line = line.Insert(location, kLocationLeadIn);
                    line = line + kLocationEnd;
                }

                builder.Append(line + kLineSeparator);
            }
            return builder.ToString();
        }

        public static string ExtractFormattedStackTrace(StackTrace stackTrace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;

                string space = type.Namespace;
                if (space != null && space.Length != 0)
                {
                    builder.Append(space);
                    builder.Append(kNamespaceSeparator);
                }
                builder.Append(type.Name);
                builder.Append(kMemberSeparator);
                builder.Append(method.Name);
                builder.Append("(");
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p != 0)
                        builder.Append(kListSeparator);
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(")");

                string file = frame.GetFileName();
                if (file != null && !(type.Name == kExemptClass && type.Namespace == kExemptNamespace))
                {
                    builder.Append(kLocationLeadIn);
                    if (s_ProjectFolder.Length != 0 && file.StartsWith(s_ProjectFolder, StringComparison.Ordinal))
                        file = file.Substring(s_ProjectFolder.Length);
                    builder.Append(file);
                    builder.Append(kMemberSeparator);
                    builder.Append(frame.GetFileLineNumber().ToString());
                    builder.Append(kLocationEnd);
                }
                builder.Append(kLineSeparator);
            }
            return builder.ToString();
        }
    }
}
