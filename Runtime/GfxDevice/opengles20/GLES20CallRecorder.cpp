/*
 * Swaps the entries of gGLES2 for generated functions that note the call in the active recorder
 * and then run the real entry point. The constructor saves the table twice, once to restore it and
 * once as the target the wrappers forward to. The wrappers are plain functions without an object,
 * so they find the recorder through a file-level pointer, which is why only one can be in place.
 */
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"

#include "Runtime/Utilities/Log.h"

#include <type_traits>

namespace
{
    GLES20CallRecorder* s_Active = nullptr;
    // The entry points the wrappers forward to.
    GLES20Functions s_Forward;

    template <typename T> double RecordedValue(T value)
    {
        // Pointers have no number that could be compared from run to run, so they are kept only as
        // a placeholder that holds their argument position.
        if constexpr (std::is_pointer_v<T>)
            return 0.0;
        else
            return static_cast<double>(value);
    }

    template <typename... A> void RecordCall(GLES20Function function, A... args)
    {
        if (s_Active == nullptr)
            return;
        // Slots past argCount stay 0. Arguments beyond kMaxArgs are dropped: of TexImage2D's nine,
        // the first six are kept, target to border.
        GLES20RecordedCall call{function, 0, {}};
        ((call.argCount < GLES20RecordedCall::kMaxArgs ? (void)(call.args[call.argCount++] = RecordedValue(args))
                                                       : (void)0),
         ...);
        s_Active->Record(call);
    }

    template <typename Fn> struct RecordingThunk;

    template <typename R, typename... A> struct RecordingThunk<R (*)(A...)>
    {
        template <auto Member, GLES20Function Id> static R Call(A... args)
        {
            // Recorded before forwarding, so the record follows the order in which calls are made.
            RecordCall(Id, args...);
            return (s_Forward.*Member)(args...);
        }
    };

    template <auto Member, GLES20Function Id, typename Fn> void Wrap(Fn& entry)
    {
        // A null entry stays null, so code that tests an extension pointer gets the same answer
        // while recording.
        if (entry != nullptr && Id != GLES20Function::GetError)
            entry = &RecordingThunk<Fn>::template Call<Member, Id>;
    }
} // namespace

GLES20CallRecorder::GLES20CallRecorder() : m_Saved(gGLES2)
{
    if (s_Active != nullptr)
    {
        // s_Active still names the first recorder, so this one's destructor leaves the table
        // alone.
        FENRA_ASSERT_MESSAGE("Only one GL call recorder may be active");
        return;
    }
    s_Active = this;
    // Must be copied before the entries are wrapped, or each wrapper would forward to itself.
    s_Forward = gGLES2;
#define FENRA_GLES20_WRAP(name, type, ...) Wrap<&GLES20Functions::name, GLES20Function::name>(gGLES2.name);
    FENRA_GLES20_CORE_FUNCTIONS(FENRA_GLES20_WRAP)
    FENRA_GLES20_EXTENSION_FUNCTIONS(FENRA_GLES20_WRAP)
#undef FENRA_GLES20_WRAP
}

GLES20CallRecorder::~GLES20CallRecorder()
{
    if (s_Active != this)
        return;
    gGLES2 = m_Saved;
    s_Active = nullptr;
}

int GLES20CallRecorder::Count(GLES20Function function) const
{
    int count = 0;
    for (const GLES20RecordedCall& call : m_Calls)
        count += call.function == function ? 1 : 0;
    return count;
}

int GLES20CallRecorder::Count(GLES20Function function, std::initializer_list<double> leadingArgs) const
{
    int count = 0;
    for (const GLES20RecordedCall& call : m_Calls)
    {
        // The length check also keeps the loop below inside the recorded arguments.
        if (call.function != function || call.argCount < static_cast<int>(leadingArgs.size()))
            continue;
        bool equal = true;
        int i = 0;
        // Exact comparison: a float argument of 0.1f is recorded widened and does not equal the
        // double 0.1, while 0.5 matches.
        for (double expected : leadingArgs)
            equal = equal && call.args[i++] == expected;
        count += equal ? 1 : 0;
    }
    return count;
}

GLES20CallRecorder* GLES20CallRecorder::GetActive()
{
    return s_Active;
}
