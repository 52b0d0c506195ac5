/*
 * Adds the Pipeline class to the object system's class registration.
 */
#include "Runtime/Filters/Pipeline.h"

FENRA_IMPLEMENT_CLASS(Pipeline)
