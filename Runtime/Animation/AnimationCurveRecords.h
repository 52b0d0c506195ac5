#pragma once
// The per-transform curve records of an animation clip: a curve and the path of the transform it animates.
// In memory the path comes first; both are stored curve first.

#include "Runtime/Animation/AnimationCurve.h"

#include <string>

struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;

    static const char* GetTypeString() { return "QuaternionCurve"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;

    static const char* GetTypeString() { return "Vector3Curve"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};
