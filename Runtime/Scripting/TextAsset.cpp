#include "Runtime/Scripting/TextAsset.h"

FENRA_IMPLEMENT_CLASS(TextAsset)
