/*
 * Expands the macros that define PreloadData's class registration and serialization code.
 */
#include "Runtime/Misc/PreloadData.h"

FENRA_IMPLEMENT_CLASS(PreloadData)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
