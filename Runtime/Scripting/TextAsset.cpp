#include "Runtime/Scripting/TextAsset.h"

FENRA_IMPLEMENT_CLASS(TextAsset)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
