#pragma once
// The two ways an animation component learns whether it is seen. Culling type 1: it claims the renderers of its
// hierarchy and animates while any of them was seen by the last culling (AnimationRendererCulling.cpp). Types 2
// and 3: it stands in the culling scene's list as a box that a camera sees or not (AnimationBoundsCulling.cpp).

class Animation;

/// Claims the renderers of the hierarchy; false when another component claimed one already.
bool ClaimCullingRenderers(Animation& animation);
void ReleaseCullingRenderers(Animation& animation);
/// Whether any claimed renderer was seen by the last culling.
bool AnyCullingRendererVisible(Animation& animation);

/// Joins or leaves the scene's list of components culled by their local bounds.
void AddToBoundsCulling(Animation& animation);
void RemoveFromBoundsCulling(Animation& animation);
