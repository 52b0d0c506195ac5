/*
 * Swaps the entries of gGLES1 for recording wrappers and puts the old table back on destruction. A
 * wrapper packs its arguments into a record, appends it to the active recorder and forwards to the
 * copied original, so the GL work still happens. Wrappers are plain functions with no object
 * behind them, so they reach the recorder and the forwarding table through shared file-level
 * state, which leaves room for one recorder.
 */
#include "Runtime/GfxDevice/opengles/GLES11CallRecorder.h"

#include "Runtime/Utilities/Log.h"

#include <type_traits>

namespace
{
    GLES11CallRecorder* s_ActiveGLES11Recorder = nullptr;
    // The entry points the wrappers forward to.
    GLES11Functions s_GLES11Forward;

    template <typename T> void RecordGLES11Argument(GLES11Function function, GLES11RecordedCall& call, T value)
    {
        if constexpr (std::is_same_v<T, const GLfloat*>)
        {
            // The floats are copied now, as the caller's array may have changed or gone by the
            // time the record is read. The first non-null array of a call is the one kept.
            if (call.floatCount == 0 && value != nullptr)
            {
                const int count = function == GLES11Function::LoadMatrixf ? 16 : 4;
                for (int i = 0; i < count; ++i)
                    call.floats[i] = value[i];
                call.floatCount = count;
            }
        }
        if (call.argCount >= GLES11RecordedCall::kMaxArgs)
            return;
        if constexpr (std::is_pointer_v<T>)
            call.args[call.argCount++] = 0.0;
        else
            call.args[call.argCount++] = static_cast<double>(value);
    }

    template <typename Fn> struct GLES11RecordingThunk;

    template <typename R, typename... A> struct GLES11RecordingThunk<R(GL_APIENTRY*)(A...)>
    {
        // Member and Id give each entry its own function: AlphaFunc and Fogf both take (GLenum,
        // GLfloat) and would otherwise share one wrapper.
        template <auto Member, GLES11Function Id> static R GL_APIENTRY Call(A... args)
        {
            if (s_ActiveGLES11Recorder != nullptr)
            {
                GLES11RecordedCall call{Id, 0, {}, 0, {}};
                (RecordGLES11Argument(Id, call, args), ...);
                s_ActiveGLES11Recorder->Record(call);
            }
            return (s_GLES11Forward.*Member)(args...);
        }
    };

    template <auto Member, GLES11Function Id, typename Fn> void WrapGLES11(Fn& entry)
    {
        // A null entry stays null, so a check for a lacking extension still works while recording.
        if (entry != nullptr && Id != GLES11Function::GetError)
            entry = &GLES11RecordingThunk<Fn>::template Call<Member, Id>;
    }
} // namespace

GLES11CallRecorder::GLES11CallRecorder() : m_Saved(gGLES1)
{
    if (s_ActiveGLES11Recorder != nullptr)
    {
        FENRA_ASSERT_MESSAGE("Only one GL call recorder may be active");
        return;
    }
    s_ActiveGLES11Recorder = this;
    // Copied before the wrapping below; taken after it, the copy would make each wrapper forward
    // to itself without end.
    s_GLES11Forward = gGLES1;
#define FENRA_GLES11_WRAP(name, ...) WrapGLES11<&GLES11Functions::name, GLES11Function::name>(gGLES1.name);
    FENRA_GLES11_CORE_FUNCTIONS(FENRA_GLES11_WRAP)
    FENRA_GLES11_EXTENSION_FUNCTIONS(FENRA_GLES11_WRAP)
#undef FENRA_GLES11_WRAP
}

GLES11CallRecorder::~GLES11CallRecorder()
{
    // A recorder refused by the constructor wrapped nothing, and its saved table holds the first
    // one's wrappers, so it must not write that back.
    if (s_ActiveGLES11Recorder != this)
        return;
    gGLES1 = m_Saved;
    s_ActiveGLES11Recorder = nullptr;
}

namespace
{
    bool GLES11CallMatches(const GLES11RecordedCall& call, GLES11Function function,
                           std::initializer_list<double> leadingArgs)
    {
        if (call.function != function || call.argCount < static_cast<int>(leadingArgs.size()))
            return false;
        int i = 0;
        for (double expected : leadingArgs)
        {
            // Exact comparison of doubles: an argument of 0.1f is recorded with its float value
            // and does not equal 0.1, whereas 0.5 matches.
            if (call.args[i++] != expected)
                return false;
        }
        return true;
    }
} // namespace

int GLES11CallRecorder::Count(GLES11Function function) const
{
    return Count(function, {});
}

int GLES11CallRecorder::Count(GLES11Function function, std::initializer_list<double> leadingArgs) const
{
    int count = 0;
    for (const GLES11RecordedCall& call : m_Calls)
        count += GLES11CallMatches(call, function, leadingArgs) ? 1 : 0;
    return count;
}

// The result points into the record; Clear or the next recorded call, which may move the vector's
// storage, makes it invalid.
const GLES11RecordedCall* GLES11CallRecorder::FindLast(GLES11Function function,
                                                       std::initializer_list<double> leadingArgs) const
{
    for (auto call = m_Calls.rbegin(); call != m_Calls.rend(); ++call)
    {
        if (GLES11CallMatches(*call, function, leadingArgs))
            return &*call;
    }
    return nullptr;
}

GLES11CallRecorder* GLES11CallRecorder::GetActive()
{
    return s_ActiveGLES11Recorder;
}
