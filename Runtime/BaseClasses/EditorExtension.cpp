/*
 * Expands the class implementation macro for EditorExtension, which needs nothing else here.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

FENRA_IMPLEMENT_CLASS(EditorExtension)
