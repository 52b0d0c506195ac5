#pragma once
// The native hook behind FenraEngineTests.NativeHooks.MathReference: reference results of the managed math members.

void RegisterMathReferenceHooks();
