using FenraEngine;

// The part of a board piece that its board intro handles: the solid and visible flags and the size it is shown at.
// A piece says how it pops and what being solid does on the board; it stays in the intro's list once full size.
public abstract class PoppablePiece : MonoBehaviour, IPoppable
{
    public bool solid = false;
    public bool visible;
    /// The local scale at start.
    public Vector3 baseScale;

    public abstract int GetPopStyle();

    public abstract int GetPopGroup();

    public abstract void SetSolid(bool value);

    public abstract void SetVisible(bool value);

    public GameObject GetGameObject()
    {
        return gameObject;
    }

    public bool IsSolid()
    {
        return solid;
    }

    public bool IsVisible()
    {
        return visible;
    }

    public bool GetPopFlag()
    {
        return true;
    }

    public Vector3 GetBaseScale()
    {
        return baseScale;
    }
}
