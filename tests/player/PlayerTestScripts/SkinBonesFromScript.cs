using FenraEngine;

namespace FenraPlayerTests
{
    // Gives its game object's skinned mesh renderer its bones (the child "Root Bone" and its child "Tip Bone") and
    // fixed local bounds around the bar in either pose, at start.
    public class SkinBonesFromScript : MonoBehaviour
    {
        private void Start()
        {
            SkinnedMeshRenderer skinned = GetComponent<SkinnedMeshRenderer>();
            skinned.bones = new[] { transform.Find("Root Bone"), transform.Find("Root Bone/Tip Bone") };
            skinned.localBounds = new Bounds(new Vector3(0, 0.375f, 0), new Vector3(1.25f, 1.0f, 0.5f));
        }
    }
}
