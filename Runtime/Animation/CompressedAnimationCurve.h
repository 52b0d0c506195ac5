#pragma once
// CompressedAnimationCurve: a rotation curve with its key times, values and slopes packed into bit vectors.
//
// Times are hundredths of a second stored as differences from the previous key; a curve that starts before 0 is
// shifted to start at 0. Values take 32 bits per key. Slopes take 6 bits per component: only the in-slopes when
// every key's in- and out-slopes agree, else all in-slopes followed by all out-slopes.

#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Utilities/PackedBitVector.h"

#include <string>

class CompressedAnimationCurve
{
public:
    void CompressRotationCurve(const QuaternionCurve& curve);
    /// Rebuilds the curve's keys, wrap modes and path.
    void DecompressRotationCurve(QuaternionCurve& curve) const;

    /// Makes a record read from a file safe to decompress: values that do not match the key count empty the
    /// whole curve, a slope count that is neither 4 nor 8 per key drops the slopes (they decompress as zero).
    /// Each problem is logged. True when nothing had to change.
    bool ValidateAfterRead();

    const PackedIntegerVector& GetTimes() const { return m_Times; }
    const PackedRotationVector& GetValues() const { return m_Values; }
    const PackedFloatVector& GetSlopes() const { return m_Slopes; }
    const std::string& GetPath() const { return m_Path; }

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
        if (transfer.IsReading())
            ValidateAfterRead();
    }

private:
    PackedIntegerVector m_Times;
    PackedRotationVector m_Values;
    PackedFloatVector m_Slopes;
    CurveWrapMode m_PreInfinity = kDefaultCurveWrapMode;
    CurveWrapMode m_PostInfinity = kDefaultCurveWrapMode;
    std::string m_Path;
};
